// The variable table of a register script: 32-bit variables with an initial and a current value.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillet {

struct VariableEntry {
    std::string name;
    std::int32_t initialValue = 0;
    std::int32_t currentValue = 0;
};

// The value of a "#define NAME value" line: lower-case 'r' letters dropped, the rest read as "%x".
std::int32_t ParseVariableValue(const std::string& text);

class CVariableTable {
public:
    virtual ~CVariableTable() = default;

    int Add(const std::string& name, std::int32_t value);
    int AddFromText(const std::string& name, const std::string& valueText);
    int Find(const std::string& name) const;
    int SetValue(const std::string& name, std::int32_t value);
    int GetValue(const std::string& name, std::int32_t& value) const;
    int ResetValues();
    int RemoveAll();
    std::string FormatEntry(int index) const;
    int GetCount() const { return static_cast<int>(entries_.size()); }
    const VariableEntry& GetEntry(int index) const { return entries_.at(index); }

private:
    std::vector<VariableEntry> entries_;
    std::unordered_map<std::string, int> byName_;  // a running script reads its variables by name
};

}  // namespace quillet
