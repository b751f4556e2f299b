// The variable table of a register script.
#include "quillet/variable_table.h"

#include <cstdio>

#include "quillet/hex_text.h"

namespace quillet {

// Variables sit in a vector in the order they were added, and a map gives each name its index
// there. Add and RemoveAll change both together, so a mapped index stays valid. Values given as
// text pass through ParseVariableValue into Add, and SetValue and GetValue go through Find,
// handing on its -1 for an unknown name.
std::int32_t ParseVariableValue(const std::string& text)
{
    // At most 255 characters take part, as the work buffer allows.
    std::string kept;
    // Only the lower-case letter is dropped: "1r0" becomes "10" and reads as 16.
    for (char c : text.substr(0, 255)) {
        if (c != 'r')
            kept.push_back(c);
    }
    // Text that does not scan as a number gives 0, so callers cannot tell it from a real zero.
    return scanHex(kept).value_or(0);
}

int CVariableTable::Add(const std::string& name, std::int32_t value)
{
    // The count before the push is the index the new entry will get; a duplicate name changes
    // nothing.
    if (!byName_.emplace(name, GetCount()).second)
        return -1;
    entries_.push_back({name, value, value});
    return 1;
}

int CVariableTable::AddFromText(const std::string& name, const std::string& valueText)
{
    return Add(name, ParseVariableValue(valueText));
}

int CVariableTable::Find(const std::string& name) const
{
    const auto found = byName_.find(name);
    return found == byName_.end() ? -1 : found->second;
}

int CVariableTable::SetValue(const std::string& name, std::int32_t value)
{
    const int index = Find(name);
    if (index >= 0)
        entries_[index].currentValue = value;
    return index;
}

int CVariableTable::GetValue(const std::string& name, std::int32_t& value) const
{
    const int index = Find(name);
    // On a miss the caller's variable keeps its old value.
    if (index >= 0)
        value = entries_[index].currentValue;
    return index;
}

int CVariableTable::ResetValues()
{
    for (auto& entry : entries_)
        entry.currentValue = entry.initialValue;
    return 1;
}

int CVariableTable::RemoveAll()
{
    entries_.clear();
    byName_.clear();
    return 1;
}

std::string CVariableTable::FormatEntry(int index) const
{
    if (index < 0 || index >= GetCount())
        return "oUT OF RANGE";
    const auto& e = entries_[index];
    char buffer[64];
    // Negative values print as their 32-bit pattern, -1 as ffffffff.
    std::snprintf(buffer, sizeof buffer, " %x [%x]", static_cast<unsigned>(e.currentValue),
                  static_cast<unsigned>(e.initialValue));
    return e.name + buffer;
}

}  // namespace quillet
