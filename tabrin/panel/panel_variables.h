// Panel variables and arrays: the tables a panel's Var sections declare and its controls and scripts use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin {

struct VariableRecord {
    std::string name;
    std::int32_t value = 0;
};

struct ArrayRecord {
    std::string name;
    bool isFloat = false;
    std::vector<std::int32_t> ints;  // integer arrays
    std::vector<float> floats;       // float arrays
};

// Elements a panel may declare, per array and in all: the count comes from the file.
constexpr std::size_t MaxArrayElements = 1u << 20;
constexpr std::size_t MaxPanelArrayElements = 1u << 22;

class PanelVariables {
public:
    // One line of a Var section; an error text for the line, or empty.
    std::string declare(std::string_view line);

    int ReadVariable(int n) const;
    void WriteVariable(int n, int value);
    std::int32_t* GetVariablePtr(int n);
    int FindVariable(const std::string& name) const;

    int ReadArrayInt(int a, int i) const;
    void WriteArrayInt(int a, int i, int value);
    float ReadArrayFloat(int a, int i) const;
    void WriteArrayFloat(int a, int i, float value);

    const std::vector<VariableRecord>& variables() const { return variables_; }
    const std::vector<ArrayRecord>& arrays() const { return arrays_; }

private:
    std::string declareArray(std::string_view text, bool isFloat);
    const ArrayRecord* array(int a) const;
    ArrayRecord* array(int a);

    std::vector<VariableRecord> variables_;
    std::vector<ArrayRecord> arrays_;
    std::size_t elements_ = 0;
};

}  // namespace tabrin
