// The eight remembered register files of a file list panel, kept in the library's profile.
#pragma once

#include <array>
#include <memory>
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

    // The table every panel of the process on `listName` works on, loaded by the first of them and
    // kept while one holds it: an entry added in one shows in the others, and none is lost to the
    // save of another. List names compare ignoring case, as the profile's sections do.
    static std::shared_ptr<RegFileSlots> shared(const std::string& listName);

    // Sections "<list name>-RBUSList-<i>" with the keys Type, FileName, Status and Info.
    void load();
    // Another process may have saved the same list since this table last read or wrote it: the
    // entries it added that this table does not hold are taken in first, as if added here (oldest
    // first), so a save never drops what another panel stored. True when it took in any.
    bool save();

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
    using Table = std::array<RegFileSlot, kSlots>;
    Table read() const;
    // Puts the entry at the top; the entries that are not kept move down around the kept ones.
    bool insertTop(const RegFileSlot& entry);

    std::string listName_;
    Table slots_;
    Table stored_;  // the profile's table as this one last read or wrote it
};

}  // namespace tessel::funcdlg
