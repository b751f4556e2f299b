// The define tables (admission, lookup, nesting) and the variable table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/define_table.h"
#include "quillet/variable_table.h"

namespace quillet {
namespace {

// Exercises the define table and the variable table through their return values: an add gives 1
// when it is taken, and the lookups give a position or -1. The define tests go from admission,
// which depends on the table's mode and its stack of conditions, to lookups by name and id while
// entries are ticked and removed. Positions are not stable, since a removal moves the later
// entries up, so the order of the calls within a test decides each expected number. The variable
// tests cover hexadecimal reading and the pair of current and first value.
TEST(CDefineTable, AdmissionDependsOnModeAndNesting)
{
    struct Case {
        int mode;
        std::vector<bool> levels;
        int expected;
    };
    // Mode 1 takes entries only while no condition is open. Mode 0 needs at least one open
    // condition and all of them active, so {true, false} is refused.
    for (const Case& c : {Case{1, {}, 1}, Case{1, {true}, 0}, Case{0, {}, 0}, Case{0, {true}, 1},
                          Case{0, {true, false}, 0}, Case{0, {true, true}, 1}}) {
        CDefineTable table(c.mode);
        for (bool active : c.levels)
            table.PushCondition(active, "L");
        EXPECT_EQ(table.AddDefine(0, 2, true, "F"), c.expected);
        EXPECT_EQ(table.AddGroup(0, 3, false, " G"), c.expected);
        EXPECT_EQ(table.AddMultiGroup(0, 4, false, " M"), c.expected);
        // A refused entry must leave nothing behind, so the count is either 3 or 0.
        EXPECT_EQ(table.GetCount(), 3 * c.expected);
    }
}

TEST(CDefineTable, EntriesTakeKindVisibilityIdAndSerial)
{
    CDefineTable table(1);
    ASSERT_EQ(table.AddGroup(0, 1, false, " Init"), 1);
    ASSERT_EQ(table.AddDefine(1, 3, true, "VGA"), 1);
    ASSERT_EQ(table.AddDefine(0, 4, false, "QVGA"), 1);
    ASSERT_EQ(table.AddMultiGroup(0, 5, false, " Multi"), 1);
    const int kinds[] = {DefineGroup, DefineFlag, DefineFlag, DefineMultiGroup};
    // VGA has parent 1 and gets visibility 1; the three entries with parent 0 get 2.
    const int visibility[] = {2, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.GetKind(i), kinds[i]);
        EXPECT_EQ(table.GetVisibility(i), visibility[i]);
        EXPECT_EQ(table.GetSerial(i), i);
    }
    // The next id is one above the highest in use, here 5. After RemoveAll it starts at 2 again,
    // and the serials start at 0.
    EXPECT_EQ(table.GetNextId(), 6);
    EXPECT_EQ(table.GetId(-1), -1);
    EXPECT_EQ(table.GetName(4), "NULL");
    table.SetVisibility(9, 1);  // a bad index changes nothing
    table.RemoveAll();
    EXPECT_EQ(table.GetNextId(), 2);
    ASSERT_EQ(table.AddDefine(0, 7, true, "X"), 1);
    EXPECT_EQ(table.GetSerial(0), 0);
}

TEST(CDefineTable, FindSkipsUntickedEntriesAndRemoveTakesTheExactName)
{
    CDefineTable table(1);
    table.AddDefine(0, 1, false, "FOO");
    EXPECT_EQ(table.Find("FOO"), -1);
    // An unticked FOO does not block a ticked one, but a second ticked FOO is refused and adds
    // nothing.
    EXPECT_EQ(table.AddDefine(0, 2, true, "FOO"), 1);
    EXPECT_EQ(table.AddDefine(0, 3, true, "FOO"), -1);
    EXPECT_EQ(table.GetCount(), 2);
    table.AddDefine(0, 4, true, "ABC");
    table.AddDefine(0, 5, true, "AB");
    // ABC is at 2 and AB at 3, so a match on the beginning of a name would take the wrong entry.
    EXPECT_EQ(table.Remove("AB"), 3);
    EXPECT_EQ(table.Find("ABC"), 2);
    EXPECT_EQ(table.Remove("AB"), -1);
    EXPECT_EQ(table.FindById(4), 2);
    EXPECT_EQ(table.Find("abc"), -1);
}

TEST(CDefineTable, ConditionalStackHolds512LevelsAndReportsBothEnds)
{
    std::vector<std::string> boxes;
    CDefineTable table(0, [&](const std::string& text) { boxes.push_back(text); });
    EXPECT_EQ(table.GetConditionText(), "NULL");
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(table.PushCondition(true, "A"), i);
    // Levels are numbered from 0 to 511. The push that fails leaves the stack as it was, so the
    // pops below still start at 511.
    EXPECT_EQ(table.PushCondition(true, "A"), -1);
    ASSERT_EQ(boxes, std::vector<std::string>{"So many #if/#endif layer"});
    for (int i = 511; i >= 0; --i)
        ASSERT_EQ(table.PopCondition(), i);
    EXPECT_EQ(table.PopCondition(), -1);
    EXPECT_EQ(boxes.back(), " #endif is more than #if");
    EXPECT_EQ(table.GetConditionDepth(), 0);
}

TEST(CDefineTable, ConditionTextAndActivity)
{
    CDefineTable table(0);
    table.PushCondition(true, "A");
    table.PushCondition(true, "B");
    EXPECT_EQ(table.GetConditionText(), "[A][B]");
    EXPECT_EQ(table.AllConditionsActive(), 1);
    table.PushCondition(false, "if MODE==2");
    EXPECT_EQ(table.AllConditionsActive(), 0);
    table.RemoveAll();
    // RemoveAll drops the entries but not the open conditions; those need ResetConditions.
    EXPECT_EQ(table.GetConditionDepth(), 3);
    table.ResetConditions();
    // An empty stack counts as active, although a table in mode 0 admits nothing in that state.
    EXPECT_EQ(table.AllConditionsActive(), 1);
}

TEST(ParseVariableValue, ReadsHexWithoutLowerCaseR)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The r is dropped, so "1r0" reads as hexadecimal 10. Only the low 32 bits stay: FFFFFFFF
    // becomes -1, and the first of nine digits falls out. Text without a hexadecimal digit gives
    // 0.
    for (const Case& c : {Case{"1r0", 0x10}, Case{"0x1F", 31}, Case{"ff", 255}, Case{"FFFFFFFF", -1},
                          Case{"123456789", 0x23456789}, Case{"zz", 0}, Case{"", 0}}) {
        EXPECT_EQ(ParseVariableValue(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ParseVariableValue(std::string(300, '1')), ParseVariableValue(std::string(255, '1')));
}

TEST(CVariableTable, ValuesAndFormatting)
{
    CVariableTable table;
    EXPECT_EQ(table.AddFromText("X", "10"), 1);
    EXPECT_EQ(table.Add("X", 5), -1);
    EXPECT_EQ(table.SetValue("X", 0x2A), 0);
    // The current value comes first and the value given at the add stands in brackets; ResetValues
    // goes back to the latter.
    EXPECT_EQ(table.FormatEntry(0), "X 2a [10]");
    EXPECT_EQ(table.FormatEntry(1), "oUT OF RANGE");
    // 77 shows that a failed lookup leaves the caller's variable alone.
    std::int32_t value = 77;
    EXPECT_EQ(table.GetValue("x", value), -1);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(table.SetValue("Y", 1), -1);
    table.ResetValues();
    EXPECT_EQ(table.GetValue("X", value), 0);
    EXPECT_EQ(value, 0x10);
    table.Add("N", -1);
    EXPECT_EQ(table.FormatEntry(1), "N ffffffff [ffffffff]");
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.Find("X"), -1);
    EXPECT_EQ(table.Add("X", 3), 1) << "a name is free again after RemoveAll";
    EXPECT_EQ(table.Find("X"), 0);
}

// Lookups by name and id stay right as entries are ticked, removed from before and after, and cleared.
TEST(CDefineTable, LookupsFollowTicksRemovalsAndClearing)
{
    CDefineTable table(1);
    table.AddDefine(0, 2, true, "A");
    table.AddDefine(0, 3, false, "B");
    table.AddDefine(0, 4, true, "B");
    table.AddDefine(0, 5, true, "C");
    table.AddGroup(0, 6, true, " G");
    EXPECT_EQ(table.Find("B"), 2);
    table.SetEnabled(1, 1);
    EXPECT_EQ(table.Find("B"), 1) << "the first ticked entry of a name";
    table.SetEnabled(1, 0);

    EXPECT_EQ(table.Remove("A"), 0);
    EXPECT_EQ(table.Find("A"), -1);
    EXPECT_EQ(table.Find("B"), 1) << "entries after a removed one move up";
    EXPECT_EQ(table.Find("C"), 2);
    EXPECT_EQ(table.Find(" G"), 3);
    EXPECT_EQ(table.FindById(2), -1);
    EXPECT_EQ(table.FindById(5), 2);
    EXPECT_EQ(table.FindById(6), 3);
    // The ticked B at 1 goes, not the unticked one before it at 0.
    EXPECT_EQ(table.Remove("B"), 1);
    EXPECT_EQ(table.Find("B"), -1) << "the unticked B is left, and it is not found";
    EXPECT_EQ(table.GetName(0), "B");
    EXPECT_EQ(table.AddDefine(0, 3, true, "B"), 1);
    EXPECT_EQ(table.Find("B"), 3);
    EXPECT_EQ(table.FindById(3), 0) << "the first entry of an id";
    // Ticking can give two ticked entries of one name, which AddDefine would refuse. The first of
    // them is then the one that Find and Remove take.
    table.SetEnabled(0, 1);
    EXPECT_EQ(table.Find("B"), 0);

    EXPECT_EQ(table.Remove("B"), 0);
    // After the removal the order is C, G and the later B, so id 3 moves from position 0 to 2.
    EXPECT_EQ(table.FindById(3), 2) << "the id's next entry, moved up";
    table.RemoveAll();
    for (const char* name : {"A", "B", "C", " G"})
        EXPECT_EQ(table.Find(name), -1) << name;
    EXPECT_EQ(table.FindById(5), -1);
    EXPECT_EQ(table.AddDefine(0, 2, true, "C"), 1);
    EXPECT_EQ(table.Find("C"), 0);
}

}  // namespace
}  // namespace quillet
