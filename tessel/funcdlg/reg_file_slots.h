// The eight remembered register files of a file list panel, kept in the library's profile.
#pragma once

#include <array>
#include <string>

namespace tessel::funcdlg {

struct RegFileSlot {
    static constexpr int kEmpty = 255;
    int type = kEmpty;
    std::string fileName;
    std::string info;  // line count in lower-case hexadecimal
    int status = 0;    // 1: kept
    bool empty() const { return type == kEmpty; }
    bool kept() const { return status == 1; }
};

class RegFileSlots {
public:
    static constexpr int kSlots = 8;
    // The profile of the register control library.
    static constexpr char kProfileApp[] = "tessel";

    explicit RegFileSlots(std::string listName) : listName_(std::move(listName)) {}

    // Sections "<list name>-RBUSList-<i>" with the keys Type, FileName, Status and Info.
    void load();
    void save() const;

    // Adds the file at the top after its check; the entries that are not kept move down around the
    // kept ones. false (nothing changes) when the check fails, or when every slot is kept.
    bool add(const std::string& path);
    // The slot becomes empty and free.
    void remove(int index);
    void removeAll();
    void toggleKeep(int index);
    // Marks a slot whose file has vanished as empty ("Keep this file" also frees it).
    void forget(int index, bool clearStatus);

    const RegFileSlot& slot(int index) const { return slots_.at(std::size_t(index)); }
    const std::string& listName() const { return listName_; }

    static std::string typeText(int type);
    // The type's image in the list's image strip.
    static int typeImage(int type);
    static std::string sectionName(const std::string& listName, int index);

private:
    std::string listName_;
    std::array<RegFileSlot, kSlots> slots_;
};

}  // namespace tessel::funcdlg
