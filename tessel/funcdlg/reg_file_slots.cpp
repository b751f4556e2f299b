// The eight remembered register files of a file list panel, kept in the library's profile.
#include "tessel/funcdlg/reg_file_slots.h"

#include <cstdio>
#include <vector>

#include "platform/core/settings.h"
#include "plinth/register_files.h"

namespace tessel::funcdlg {

std::string RegFileSlots::sectionName(const std::string& listName, int index)
{
    return listName + "-RBUSList-" + std::to_string(index);
}

std::string RegFileSlots::typeText(int type)
{
    switch (type) {
    case 0:
        return "YUV";
    case 1:
        return "RGBRAW";
    case 2:
        return "RGB565";
    case 3:
        return "RGB422";
    case 4:
        return "RGB555";
    case 5:
        return "RGB444";
    case 6:
        return "JPEG";
    case 80:
        return "Func";
    case 119:
        return "Send";
    default:
        return "None";
    }
}

void RegFileSlots::load()
{
    const platform::AppProfile profile(kProfileApp);
    for (int i = 0; i < kSlots; ++i) {
        const std::string section = sectionName(listName_, i);
        RegFileSlot& s = slots_[std::size_t(i)];
        s.type = profile.getInt(section, "Type", RegFileSlot::kEmpty);
        s.fileName = profile.getString(section, "FileName", "");
        s.status = profile.getInt(section, "Status", 0);
        s.info = profile.getString(section, "Info", "");
    }
}

void RegFileSlots::save() const
{
    platform::AppProfile profile(kProfileApp);
    for (int i = 0; i < kSlots; ++i) {
        const std::string section = sectionName(listName_, i);
        const RegFileSlot& s = slots_[std::size_t(i)];
        profile.writeInt(section, "Type", s.type);
        profile.writeString(section, "FileName", s.fileName);
        profile.writeInt(section, "Status", s.status);
        profile.writeString(section, "Info", s.info);
    }
}

bool RegFileSlots::add(const std::string& path)
{
    const int check = InternalCheckRegFile(path);
    // A file that cannot be opened (-2) or is not a register file name (-1) is not added.
    if (check < 0)
        return false;
    // Slot 0 and every slot not kept make room, in order; kept slots other than 0 stay in place.
    std::vector<int> listed{0};
    for (int i = 1; i < kSlots; ++i)
        if (!slots_[std::size_t(i)].kept())
            listed.push_back(i);
    if (listed.size() < 2 && slots_[0].kept())
        return false;  // every slot is kept: none is overwritten
    for (std::size_t k = listed.size() - 1; k > 0; --k)
        slots_[std::size_t(listed[k])] = slots_[std::size_t(listed[k - 1])];
    char info[16];
    std::snprintf(info, sizeof info, "%x", unsigned(check >> 8));
    slots_[0] = RegFileSlot{check & 0xFF, path, info, 0};
    return true;
}

void RegFileSlots::remove(int index)
{
    if (index < 0 || index >= kSlots)
        return;
    slots_[std::size_t(index)].type = RegFileSlot::kEmpty;
    slots_[std::size_t(index)].status = 0;
}

void RegFileSlots::removeAll()
{
    for (int i = 0; i < kSlots; ++i)
        remove(i);
}

void RegFileSlots::toggleKeep(int index)
{
    if (index < 0 || index >= kSlots)
        return;
    RegFileSlot& s = slots_[std::size_t(index)];
    s.status = s.status == 0 ? 1 : 0;
}

void RegFileSlots::forget(int index, bool clearStatus)
{
    if (index < 0 || index >= kSlots)
        return;
    slots_[std::size_t(index)].type = RegFileSlot::kEmpty;
    if (clearStatus)
        slots_[std::size_t(index)].status = 0;
}

}  // namespace tessel::funcdlg
