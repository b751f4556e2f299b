// The define tables of a register script: flags and groups, with the nesting of conditional blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillet {

// Plain message boxes of the script tool (OK button, not logged).
using MessageSink = std::function<void(const std::string& text)>;

// AddDefine, AddGroup and AddMultiGroup create kinds 0, 4 and 5; another value gets into an entry
// through SetKind, which does not check it.
enum DefineEntryKind : std::int32_t {
    DefineFlag = 0,
    DefineCheckItem = 1,
    DefineChoiceItem = 2,
    DefineGroup = 4,
    DefineMultiGroup = 5,
};

// One row of the table. The numeric fields share a single type so that field and setField can
// reach them through a member pointer.
struct DefineEntry {
    std::int32_t parentId = 0;
    std::int32_t id = 0;
    std::int32_t enabled = 0;
    std::int32_t kind = DefineFlag;
    std::int32_t visibility = 2;
    std::int32_t placed = 0;
    // Counts the entries accepted since the last RemoveAll; unlike the position, it stays the same
    // when an earlier entry is removed.
    std::int32_t serial = 0;
    std::string name;
};

struct ConditionRecord {
    std::int32_t active = 0;
    std::string text;
};

// Callers address entries by position, which Remove shifts for all later ones, so a kept index
// goes stale. The Add methods give 1 when stored, 0 when the admission mode or an inactive
// condition refuses, and -1 for a flag whose name an enabled entry holds.
class CDefineTable {
public:
    static constexpr int ConditionalStackSize = 512;

    explicit CDefineTable(int admissionMode, MessageSink messages = {});
    virtual ~CDefineTable() = default;

    int AddDefine(int parentId, int id, bool enabled, const std::string& name);
    int AddGroup(int parentId, int id, bool enabled, const std::string& title);
    int AddMultiGroup(int parentId, int id, bool enabled, const std::string& title);
    int Find(const std::string& name) const;
    int FindById(int id) const;
    int Remove(const std::string& name);
    int RemoveAll();
    // Follows the id added last, not the highest one: after ids 7 and then 3 it gives 4.
    int GetNextId() const { return lastId_ + 1; }
    int GetCount() const { return static_cast<int>(entries_.size()); }

    int GetParentId(int index) const { return field(index, &DefineEntry::parentId); }
    int GetId(int index) const { return field(index, &DefineEntry::id); }
    int GetEnabled(int index) const { return field(index, &DefineEntry::enabled); }
    int GetKind(int index) const { return field(index, &DefineEntry::kind); }
    int GetVisibility(int index) const { return field(index, &DefineEntry::visibility); }
    int GetPlaced(int index) const { return field(index, &DefineEntry::placed); }
    int GetSerial(int index) const { return field(index, &DefineEntry::serial); }
    std::string GetName(int index) const;
    void SetParentId(int index, int value) { setField(index, &DefineEntry::parentId, value); }
    // Find tests this field at lookup time, so switching an entry needs no change to the name
    // lists.
    void SetEnabled(int index, int value) { setField(index, &DefineEntry::enabled, value); }
    void SetKind(int index, int value) { setField(index, &DefineEntry::kind, value); }
    void SetVisibility(int index, int value) { setField(index, &DefineEntry::visibility, value); }
    void SetPlaced(int index, int value) { setField(index, &DefineEntry::placed, value); }

    int PushCondition(bool active, const std::string& text);
    int PopCondition();
    // The old records stay in the array, out of reach until a push overwrites them.
    void ResetConditions() { depth_ = 0; }
    int AllConditionsActive() const;
    int GetConditionDepth() const { return depth_; }
    std::string GetConditionText() const;

private:
    int add(int parentId, int id, bool enabled, int kind, const std::string& name);
    bool valid(int index) const { return index >= 0 && index < GetCount(); }
    // A position outside the table reads as -1 and setField ignores it, so the result of a failed
    // Find may be passed on.
    int field(int index, std::int32_t DefineEntry::*member) const { return valid(index) ? entries_[index].*member : -1; }
    void setField(int index, std::int32_t DefineEntry::*member, int value)
    {
        if (valid(index))
            entries_[index].*member = value;
    }
    void message(const std::string& text) const
    {
        if (messages_)
            messages_(text);
    }

    std::vector<DefineEntry> entries_;
    // Each name's and each id's entries in table order: a script's every token and every closed group
    // is looked up, so a scan of the table per lookup would make compiling quadratic in its defines.
    std::unordered_map<std::string, std::vector<int>> byName_;
    std::unordered_map<int, std::vector<int>> byId_;
    int admissionMode_;
    int serialCounter_ = 0;
    int lastId_ = 1;
    // Only the first depth_ records count; PushCondition refuses a level beyond the array.
    ConditionRecord conditions_[ConditionalStackSize];
    int depth_ = 0;
    MessageSink messages_;
};

}  // namespace quillet
