// The define tables of a register script.
#include "quillet/define_table.h"

namespace quillet {

namespace {

// Takes the entry at `index` out of the lists of `key` and moves every later entry up one place.
template <typename Key>
void forget(std::unordered_map<Key, std::vector<int>>& lists, const Key& key, int index)
{
    // The key must have a list already: Remove passes the name and id of an entry it has just
    // found, so the lookup is not tested.
    const auto own = lists.find(key);
    std::erase(own->second, index);
    if (own->second.empty())
        lists.erase(own);
    // Positions in the lists of other keys shift too, so the whole map is walked: removing index 2
    // turns a stored 3 into 2 and leaves a 1 alone.
    for (auto& [_, indices] : lists) {
        for (int& i : indices)
            i -= i > index ? 1 : 0;
    }
}

}  // namespace

CDefineTable::CDefineTable(int admissionMode, MessageSink messages)
    : admissionMode_(admissionMode), messages_(std::move(messages))
{
}

int CDefineTable::add(int parentId, int id, bool enabled, int kind, const std::string& name)
{
    // Mode 1 takes entries only outside conditional blocks, mode 0 only inside them, and other
    // values in either place; a refusal gives 0.
    if (admissionMode_ == 1 && depth_ >= 1)
        return 0;
    if (admissionMode_ == 0 && depth_ == 0)
        return 0;
    if (!AllConditionsActive())
        return 0;
    // Only flags are checked for a repeated name. Find passes over disabled entries, so a disabled
    // flag can share its name with a later one.
    if (kind == DefineFlag && Find(name) >= 0)
        return -1;
    DefineEntry entry;
    entry.parentId = parentId;
    entry.id = id;
    entry.enabled = enabled ? 1 : 0;
    entry.kind = kind;
    entry.visibility = kind == DefineFlag && parentId != 0 ? 1 : 2;
    entry.serial = serialCounter_++;
    entry.name = name;
    lastId_ = id;
    // GetCount is the new entry's position only until entries_ grows, so both lists are filled
    // before the push.
    byName_[name].push_back(GetCount());
    byId_[id].push_back(GetCount());
    entries_.push_back(std::move(entry));
    return 1;
}

int CDefineTable::AddDefine(int parentId, int id, bool enabled, const std::string& name)
{
    return add(parentId, id, enabled, DefineFlag, name);
}

int CDefineTable::AddGroup(int parentId, int id, bool enabled, const std::string& title)
{
    return add(parentId, id, enabled, DefineGroup, title);
}

int CDefineTable::AddMultiGroup(int parentId, int id, bool enabled, const std::string& title)
{
    return add(parentId, id, enabled, DefineMultiGroup, title);
}

int CDefineTable::Find(const std::string& name) const
{
    const auto found = byName_.find(name);
    if (found == byName_.end())
        return -1;
    for (const int i : found->second) {
        if (entries_[i].enabled != 0)
            return i;
    }
    return -1;
}

int CDefineTable::FindById(int id) const
{
    const auto found = byId_.find(id);
    // A list that runs empty is erased by forget, so front exists whenever the key does; it is the
    // earliest entry, enabled or not.
    return found == byId_.end() ? -1 : found->second.front();
}

int CDefineTable::Remove(const std::string& name)
{
    const int index = Find(name);
    if (index < 0)
        return index;
    // Both lists are mended while the entry still stands, since its id is read from it.
    forget(byName_, name, index);
    forget(byId_, entries_[index].id, index);
    entries_.erase(entries_.begin() + index);
    return index;
}

int CDefineTable::RemoveAll()
{
    entries_.clear();
    byName_.clear();
    byId_.clear();
    serialCounter_ = 0;
    // The next id after a reset is 2, as in a new table; open conditions are kept.
    lastId_ = 1;
    return 1;
}

std::string CDefineTable::GetName(int index) const
{
    return valid(index) ? entries_[index].name : std::string("NULL");
}

int CDefineTable::PushCondition(bool active, const std::string& text)
{
    if (depth_ >= ConditionalStackSize) {
        message("So many #if/#endif layer");
        return -1;
    }
    conditions_[depth_] = {active ? 1 : 0, text};
    return depth_++;
}

int CDefineTable::PopCondition()
{
    if (depth_ <= 0) {
        message(" #endif is more than #if");
        return -1;
    }
    return --depth_;
}

int CDefineTable::AllConditionsActive() const
{
    // With no open condition the loop does not run and the answer is 1.
    for (int i = 0; i < depth_; ++i) {
        if (conditions_[i].active == 0)
            return 0;
    }
    return 1;
}

std::string CDefineTable::GetConditionText() const
{
    if (depth_ == 0)
        return "NULL";
    std::string text;
    for (int i = 0; i < depth_; ++i)
        text += "[" + conditions_[i].text + "]";
    return text;
}

}  // namespace quillet
