// Panel variables and arrays as Var sections declare them.
#include <gtest/gtest.h>

#include "tabrin/panel/panel_variables.h"

namespace tabrin {
namespace {

// Declares panel variables and arrays from single script lines, then reads and writes them by
// number. A declaration returns an empty string on success and an error text otherwise, and
// numbers follow the order of declaration, with variables and arrays counted apart. Access outside
// the declared range reads as zero and writes nothing, so callers need no bounds check of their
// own.
TEST(PanelVariables, IntegerDeclarations)
{
    PanelVariables v;
    for (const char* line : {"int gain = 12", "INT offset = -3", "int mask = 0x10", "int tight=5", "int gain = 7"})
        EXPECT_EQ(v.declare(line), "");
    ASSERT_EQ(v.variables().size(), 5u);
    EXPECT_EQ(v.ReadVariable(0), 12);
    EXPECT_EQ(v.ReadVariable(1), -3);
    EXPECT_EQ(v.ReadVariable(2), 0);
    EXPECT_EQ(v.variables()[3].name, "tight=5");
    EXPECT_EQ(v.ReadVariable(3), 0);
    EXPECT_EQ(v.FindVariable("gain"), 0);  // the first of two
    EXPECT_EQ(v.FindVariable("Gain"), -1);
    v.WriteVariable(4, 9);
    EXPECT_EQ(v.ReadVariable(4), 9);
    v.WriteVariable(5, 1);
    EXPECT_EQ(v.ReadVariable(5), 0);
    EXPECT_EQ(v.ReadVariable(-1), 0);
    EXPECT_EQ(v.GetVariablePtr(7), nullptr);
}

// Elements are floats for both array kinds, so one comparison serves integer and float arrays; the
// small integers used here are exact as floats.
struct ArrayCase {
    const char* line;
    std::vector<float> elements;
};

class ArrayDeclarations : public testing::TestWithParam<ArrayCase> {};

TEST_P(ArrayDeclarations, FillTheirElements)
{
    PanelVariables v;
    EXPECT_EQ(v.declare(GetParam().line), "");
    ASSERT_EQ(v.arrays().size(), 1u);
    const ArrayRecord& a = v.arrays()[0];
    std::vector<float> got;
    if (a.isFloat)
        got = a.floats;
    else
        got.assign(a.ints.begin(), a.ints.end());
    EXPECT_EQ(got, GetParam().elements) << GetParam().line;
}

// A hexadecimal integer counts only directly after the comma: with a blank before it, 0x10 reads
// as 0. In a float array 0x2 yields no element, so 2.5 moves up and the last element stays 0.
// Surplus values are dropped, a semicolon ends the list, and size 0 is a valid empty array.
INSTANTIATE_TEST_SUITE_P(Values, ArrayDeclarations,
    testing::Values(ArrayCase{"irr = table[4] = {1,0x10,3}", {1, 16, 3, 0}},
        ArrayCase{"irr = table[4] = {1, 0x10, 3}", {1, 0, 3, 0}},
        ArrayCase{"frr = gains[3] = {1.5,0x2,2.5,3.5}", {1.5f, 2.5f, 0}},
        ArrayCase{"irr = table[2] = {7,8,9}", {7, 8}}, ArrayCase{"irr = table[3] = {7;8}", {7, 0, 0}},
        ArrayCase{"irr = t[3]", {0, 0, 0}}, ArrayCase{"irr = t[0] = {1}", {}}));

TEST(PanelVariables, ArrayAccessStaysInsideItsArray)
{
    PanelVariables v;
    v.declare("irr = t[4] = {1,2,3,4}");
    v.declare("frr = f[2] = {0.5}");
    EXPECT_EQ(v.ReadArrayInt(0, 3), 4);
    EXPECT_EQ(v.ReadArrayInt(0, 5), 0);
    v.WriteArrayInt(0, 5, 9);
    v.WriteArrayInt(0, -1, 9);
    // Element 0 holds 1, so the zero shows that the wrong kind is refused, not converted.
    EXPECT_EQ(v.ReadArrayFloat(0, 0), 0.0f);  // an integer array read as float
    EXPECT_EQ(v.ReadArrayFloat(1, 0), 0.5f);
    v.WriteArrayInt(1, 0, 7);                 // ignored for a float array
    EXPECT_EQ(v.ReadArrayFloat(1, 0), 0.5f);
    v.WriteArrayFloat(1, 1, 2.25f);
    EXPECT_EQ(v.ReadArrayFloat(1, 1), 2.25f);
    // Only arrays 0 and 1 were declared.
    EXPECT_EQ(v.ReadArrayInt(2, 0), 0);
}

TEST(PanelVariables, ArraySizesAreCapped)
{
    PanelVariables v;
    EXPECT_EQ(v.declare("irr = big[99999999]"), "Bad Array Size");
    EXPECT_EQ(v.declare("irr = neg[-4] = {1}"), "Bad Array Size");
    EXPECT_EQ(v.declare("frr = none"), "Bad Array Size");
    EXPECT_EQ(v.declare("irr = ok[2] = {5,6}"), "");
    // Bad declarations still take their number, so later arrays keep theirs.
    ASSERT_EQ(v.arrays().size(), 4u);
    EXPECT_TRUE(v.arrays()[0].ints.empty());
    // The three refused declarations hold numbers 0 to 2, which makes "ok" number 3.
    EXPECT_EQ(v.ReadArrayInt(3, 1), 6);
}

}  // namespace
}  // namespace tabrin
