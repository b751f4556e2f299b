// The table model: function subtrees, register lists, bit masks, compaction and sorting.
#include "tessel/regcontrol/reg_db_tables.h"

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the functions that search, list, compact and sort the register tables. Those functions
// take no table argument but work on the model bound last, so a Tables object binds its own data
// while it lives and unbinds it when destroyed. Tests fill rows through function() and reg(), then
// query through subtree() and rows(), which turn the filled part of a fixed array into a vector.
// The last test needs the earlier objects to have unbound themselves.
struct Tables {
    Tables()
    {
        // Both tables get their full size before binding. The destructor unbinds by the address of
        // the function array, so the vector must not reallocate afterwards.
        functions.resize(tessel::kRegDBTableCapacity);
        registers.resize(tessel::kRegDBTableCapacity);
        tessel::BindRegDBTables(data);
    }
    ~Tables() { tessel::UnbindRegDBTables(data.functions.data()); }

    void function(int index, int parent, int id)
    {
        functions[index].parentId = parent;
        functions[index].id = id;
        // The count follows the highest row used, not the number of calls: filling row 1 after row
        // 2 leaves it at 3.
        fcount() = std::max(fcount(), index + 1);
    }
    void reg(int index, int address, std::vector<std::pair<int, std::uint8_t>> usage)
    {
        auto& r = registers[index];
        r.address = address;
        // -1 marks a usage slot as unused, so stale ids cannot match when a row is filled again.
        r.usageIds.fill(-1);
        for (std::size_t k = 0; k < usage.size(); ++k) {
            r.usageIds[k] = usage[k].first;
            r.usageMasks[k] = usage[k].second;
        }
        rcount() = std::max(rcount(), index + 1);
    }
    int& fcount() { return data.functionCount; }
    int& rcount() { return data.registerCount; }

    tessel::RegDBData data;
    // These are references into data, so writing through them changes the bound model itself.
    std::vector<tessel::RegDBFunctionRecord>& functions = data.functions;
    std::vector<tessel::RegDBRegisterRecord>& registers = data.registers;
};

std::vector<int> subtree(int id)
{
    std::array<int, tessel::kSubtreeCapacity> out{};
    const int n = tessel::CollectFunctionSubtree(out, id);
    return {out.begin(), out.begin() + n};
}

std::vector<int> rows(int id)
{
    std::array<int, 1024> out{};
    const int n = tessel::ListFunctionRegisters(out, id);
    return {out.begin(), out.begin() + n};
}

TEST(RegDBTables, FindFunctionIndex)
{
    Tables t;
    t.function(0, 0, 10);
    // Id -1 makes row 1 a free slot inside the counted rows. An unknown id gets that row, and -1
    // once it is taken, although the table has room beyond the count.
    t.function(1, -1, -1);
    t.function(2, 0, 12);
    EXPECT_EQ(tessel::FindFunctionIndex(12), 2);
    EXPECT_EQ(tessel::FindFunctionIndex(99), 1) << "the first free slot";
    t.function(1, 0, 11);
    EXPECT_EQ(tessel::FindFunctionIndex(99), -1);
}

TEST(RegDBTables, SubtreeIsBreadthFirst)
{
    Tables t;
    t.function(0, 0, 1);
    t.function(1, 3, 5);
    t.function(2, 1, 2);
    t.function(3, 1, 3);
    t.function(4, 2, 4);
    t.function(5, 0, 6);
    // Within a level the ids follow the table rows, not their parents: 5 is in row 1 and 4 in row
    // 4, so 5 comes first although its parent 3 follows 2.
    EXPECT_EQ(subtree(1), (std::vector<int>{1, 2, 3, 5, 4}));
    EXPECT_EQ(subtree(6), (std::vector<int>{6}));
}

TEST(RegDBTables, OversizedOrCyclicSubtreeCollectsNothing)
{
    Tables t;
    t.function(0, 0, 1);
    for (int i = 0; i < 256; ++i)
        t.function(1 + i, 1, 100 + i);
    EXPECT_EQ(subtree(1).size(), 0u) << "a level of 256 children";
    // Lowering the count hides the last child without erasing its row: 255 children and the root
    // make 256 ids.
    t.fcount() = 256;  // 255 children: the subtree just fills the room
    EXPECT_EQ(subtree(1).size(), 256u);

    Tables deep;
    deep.function(0, 0, 1);
    for (int i = 0; i < 200; ++i)
        deep.function(1 + i, 1, 100 + i);
    // These hang below id 100, the first child, so the total is 1 + 200 + 100 = 301 ids while the
    // largest level has 200.
    for (int i = 0; i < 100; ++i)
        deep.function(201 + i, 100, 1000 + i);
    EXPECT_EQ(subtree(1).size(), 0u) << "more ids than the room for them, no level reaching 256";

    Tables cyclic;
    // 7 and 8 are each other's parent, so a walk without a limit would not end. The result is
    // empty, not a partial list.
    cyclic.function(0, 8, 7);
    cyclic.function(1, 7, 8);
    EXPECT_EQ(subtree(7).size(), 0u);
    EXPECT_EQ(rows(7).size(), 0u);
}

TEST(RegDBTables, FunctionRegistersAndMasks)
{
    Tables t;
    t.function(0, 0, 1);
    t.function(1, 1, 2);
    t.function(2, 0, 3);
    t.reg(0, 0x3500, {{2, 0x0F}});
    t.reg(1, -1, {{1, 0xFF}});
    t.reg(2, 0x3000, {{9, 0x01}, {1, 0xF0}});
    t.reg(3, 0x3100, {});
    // Row 0 matches through child function 2, and row 2 through its second usage entry. Row 1 is
    // listed too, as the lookup by function does not skip address -1.
    EXPECT_EQ(rows(1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rows(2), (std::vector<int>{0}));
    EXPECT_EQ(rows(3), (std::vector<int>{}));
    EXPECT_EQ(tessel::GetFunctionBitMask(t.registers[2], 1), 0xF0);
    EXPECT_EQ(tessel::GetFunctionBitMask(t.registers[2], 9), 0x01);
    // Function 3 is not among the register's usages, so the full mask comes back.
    EXPECT_EQ(tessel::GetFunctionBitMask(t.registers[2], 3), 0xFF);

    // All registers: the free slot is compacted away first.
    EXPECT_EQ(rows(tessel::kRegDBAllRegistersId), (std::vector<int>{0, 1, 2}));
    // Listing all registers changed the bound table: 0x3000 moved from row 2 to row 1, so row
    // numbers taken earlier no longer hold.
    EXPECT_EQ(t.rcount(), 3);
    EXPECT_EQ(t.registers[1].address, 0x3000);
    EXPECT_EQ(t.registers[2].address, 0x3100);
    // A row list shorter than the match list is filled, not overrun.
    std::array<int, 2> two{};
    EXPECT_EQ(tessel::ListFunctionRegisters(two, tessel::kRegDBAllRegistersId), 2);
}

TEST(RegDBTables, RowsSortByAddress)
{
    Tables t;
    t.reg(0, 0x3808, {});
    t.reg(1, 0x300A, {});
    t.reg(2, 0x5000, {});
    t.reg(3, 0x3500, {});
    int rowList[] = {0, 1, 2, 3};
    int addresses[4];
    tessel::GetRowAddresses(rowList, addresses, 4);
    EXPECT_EQ(addresses[0], 0x3808);
    // Both arrays are reordered together, so each address stays beside its row number.
    tessel::SortRowsByAddress(rowList, addresses, 4);
    EXPECT_EQ((std::vector<int>(rowList, rowList + 4)), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ((std::vector<int>(addresses, addresses + 4)), (std::vector<int>{0x300A, 0x3500, 0x3808, 0x5000}));
}

TEST(RegDBTables, UnboundModelAnswersEmpty)
{
    ASSERT_FALSE(tessel::RegDBTablesBound());
    EXPECT_EQ(tessel::FindFunctionIndex(1), -1);
    EXPECT_EQ(rows(tessel::kRegDBAllRegistersId).size(), 0u);
    // The root id is collected without being looked up, so it appears even with no table bound.
    EXPECT_EQ(subtree(1), (std::vector<int>{1}));
}

}  // namespace
