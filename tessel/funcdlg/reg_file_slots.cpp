// The eight remembered register files of a file list panel, kept in the library's profile.
#include "tessel/funcdlg/reg_file_slots.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/core/ascii_case.h"
#include "platform/core/settings.h"
#include "plinth/register_files.h"

namespace tessel::funcdlg {

std::string RegFileSlots::sectionName(const std::string& listName, int index)
{
    return listName + "-RBUSList-" + std::to_string(index);
}

namespace {

struct TypeShown {
    int type;
    const char* text;
    int image;
};

// Anything else shows as "None" with image 1.
constexpr TypeShown kTypesShown[] = {
    {0, "YUV", 2},    {1, "RGBRAW", 3}, {2, "RGB565", 4}, {3, "RGB422", 5}, {4, "RGB555", 6},
    {5, "RGB444", 7}, {6, "JPEG", 8},   {80, "Func", 9},  {119, "Send", 0},
};

TypeShown typeShown(int type)
{
    for (const TypeShown& shown : kTypesShown) {
        if (shown.type == type)
            return shown;
    }
    return {type, "None", 1};
}

}  // namespace

std::string RegFileSlots::typeText(int type)
{
    return typeShown(type).text;
}

int RegFileSlots::typeImage(int type)
{
    return typeShown(type).image;
}

std::shared_ptr<RegFileSlots> RegFileSlots::shared(const std::string& listName)
{
    // Freed when the library is unloaded, with the panels gone before it.
    static std::map<std::string, std::weak_ptr<RegFileSlots>> tables;
    std::erase_if(tables, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<RegFileSlots>& known = tables[platform::lowerAscii(listName)];
    if (std::shared_ptr<RegFileSlots> table = known.lock())
        return table;
    auto table = std::make_shared<RegFileSlots>(listName);
    table->load();
    known = table;
    return table;
}

RegFileSlots::Table RegFileSlots::read() const
{
    const platform::AppProfile profile(kProfileApp);
    Table table;
    for (int i = 0; i < kSlots; ++i) {
        const std::string section = sectionName(listName_, i);
        RegFileSlot& s = table[std::size_t(i)];
        s.type = profile.getInt(section, "Type", RegFileSlot::kEmpty);
        s.fileName = profile.getString(section, "FileName", "");
        s.status = profile.getInt(section, "Status", 0);
        s.info = profile.getString(section, "Info", "");
    }
    return table;
}

void RegFileSlots::load()
{
    slots_ = read();
    stored_ = slots_;
}

namespace {

bool holds(const std::array<RegFileSlot, RegFileSlots::kSlots>& table, const std::string& fileName)
{
    return std::any_of(table.begin(), table.end(),
                       [&](const RegFileSlot& s) { return !s.empty() && s.fileName == fileName; });
}

}  // namespace

bool RegFileSlots::save()
{
    const Table theirs = read();
    std::vector<RegFileSlot> added;
    for (const RegFileSlot& s : theirs)
        if (!s.empty() && !holds(stored_, s.fileName) && !holds(slots_, s.fileName))
            added.push_back(s);
    // Their top entry is their newest: it is taken in last, so it ends on top.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        insertTop(*it);

    platform::AppProfile profile(kProfileApp);
    for (int i = 0; i < kSlots; ++i) {
        const std::string section = sectionName(listName_, i);
        const RegFileSlot& s = slots_[std::size_t(i)];
        profile.writeInt(section, "Type", s.type);
        profile.writeString(section, "FileName", s.fileName);
        profile.writeInt(section, "Status", s.status);
        profile.writeString(section, "Info", s.info);
    }
    stored_ = slots_;
    return !added.empty();
}

bool RegFileSlots::add(const std::string& path)
{
    const int check = InternalCheckRegFile(path);
    // A file that cannot be opened (-2) or is not a register file name (-1) is not added.
    if (check < 0)
        return false;
    char info[16];
    std::snprintf(info, sizeof info, "%x", unsigned(check >> 8));
    return insertTop(RegFileSlot{check & 0xFF, path, info, 0});
}

bool RegFileSlots::insertTop(const RegFileSlot& entry)
{
    // Slot 0 and every slot not kept make room, in order; kept slots other than 0 stay in place.
    std::vector<int> listed{0};
    for (int i = 1; i < kSlots; ++i)
        if (!slots_[std::size_t(i)].kept())
            listed.push_back(i);
    if (listed.size() < 2 && slots_[0].kept())
        return false;  // every slot is kept: none is overwritten
    for (std::size_t k = listed.size() - 1; k > 0; --k)
        slots_[std::size_t(listed[k])] = slots_[std::size_t(listed[k - 1])];
    slots_[0] = entry;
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
