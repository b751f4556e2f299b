// The table model over the register database loaded last.
#include "tessel/regcontrol/reg_db_tables.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessel {

namespace {

// Keeps one set of raw pointers to a loader's function and register tables and answers queries
// over them. The counts are read through their pointers on each query, so a change in the loader's
// data shows at once. To list registers, the ids of a function's subtree are collected first and
// then matched against each register's usage ids; the resulting rows can be turned into addresses
// and sorted. Compacting moves register records, so row indexes taken before it may name other
// registers afterwards.
struct Model {
    RegDBFunctionRecord* functions = nullptr;
    int* functionCount = nullptr;
    RegDBRegisterRecord* registers = nullptr;
    int* registerCount = nullptr;
};
Model model;

int functionCount()
{
    // A negative count reads as 0, so it cannot become a huge span size.
    return model.functionCount ? std::max(*model.functionCount, 0) : 0;
}

int registerCount()
{
    return model.registerCount ? std::max(*model.registerCount, 0) : 0;
}

}  // namespace

void BindRegDBTables(RegDBFunctionRecord* functions, int* fCount, RegDBRegisterRecord* registers, int* rCount)
{
    model = {functions, fCount, registers, rCount};
}

void UnbindRegDBTables(const RegDBFunctionRecord* functions)
{
    // If another loader has bound its tables since, the pointers differ and its binding stays.
    if (model.functions == functions)
        model = {};
}

bool RegDBTablesBound()
{
    return model.functions != nullptr;
}

std::span<RegDBFunctionRecord> BoundFunctions()
{
    return model.functions ? std::span(model.functions, functionCount()) : std::span<RegDBFunctionRecord>();
}

std::span<RegDBRegisterRecord> BoundRegisters()
{
    return model.registers ? std::span(model.registers, registerCount()) : std::span<RegDBRegisterRecord>();
}

int FindFunctionIndex(int id)
{
    const auto functions = BoundFunctions();
    // Two passes, so a match anywhere wins over an earlier free slot: with ids 5, -1, 7, asking
    // for 7 gives 2 and asking for 9 gives 1.
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (functions[i].id == id)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (functions[i].id == -1)
            return static_cast<int>(i);
    return -1;
}

int CollectFunctionSubtree(std::span<int> out, int id)
{
    if (out.empty())
        return 0;
    const auto functions = BoundFunctions();
    const std::size_t capacity = std::min<std::size_t>(out.size(), kSubtreeCapacity);
    std::vector<int> level{id};
    // The starting id is not looked up, so an id that no record has still gives a total of 1.
    out[0] = id;
    std::size_t total = 1;
    // Each pass scans the whole table for children of the ids in level. With 1 the parent of 2 and
    // 3, and 2 the parent of 4, id 1 gives 1, 2, 3, 4.
    while (!level.empty()) {
        std::vector<int> next;
        for (const auto& record : functions) {
            for (const int parent : level) {
                if (record.parentId != parent)
                    continue;
                // out already holds some ids at this point; only the returned 0 says to ignore
                // them.
                if (total >= capacity || next.size() + 1 >= kSubtreeCapacity)
                    return 0;
                next.push_back(record.id);
                out[total++] = record.id;
            }
        }
        level = std::move(next);
    }
    return static_cast<int>(total);
}

void CompactRegisterTable()
{
    if (!model.registers)
        return;
    const int count = registerCount();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (model.registers[i].address == -1)
            continue;
        // Kept records slide down in their old order: addresses 10, -1, 20 become 10, 20 with a
        // count of 2.
        if (kept != i)
            model.registers[kept] = model.registers[i];
        ++kept;
    }
    *model.registerCount = kept;
}

int ListFunctionRegisters(std::span<int> out, int functionId)
{
    int rows = 0;
    if (functionId == kRegDBAllRegistersId) {
        CompactRegisterTable();
        // Read after compacting, which may have lowered it.
        const int count = registerCount();
        for (int i = 0; i < count && static_cast<std::size_t>(rows) < out.size(); ++i)
            out[rows++] = i;
        return rows;
    }
    int ids[kSubtreeCapacity];
    // For a subtree that is too large n is 0, so no register matches and no rows come back.
    const int n = CollectFunctionSubtree(ids, functionId);
    const auto registers = BoundRegisters();
    for (std::size_t i = 0; i < registers.size() && static_cast<std::size_t>(rows) < out.size(); ++i) {
        const bool used = std::any_of(registers[i].usageIds.begin(), registers[i].usageIds.end(),
                                      [&](int u) { return std::find(ids, ids + n, u) != ids + n; });
        if (used)
            out[rows++] = static_cast<int>(i);
    }
    return rows;
}

int GetFunctionBitMask(const RegDBRegisterRecord& record, int functionId)
{
    for (int k = 0; k < 6; ++k)
        if (record.usageIds[k] == functionId)
            return record.usageMasks[k];
    return 0xFF;
}

void GetRowAddresses(const int* rows, int* addresses, int count)
{
    const auto registers = BoundRegisters();
    for (int i = 0; i < count; ++i) {
        const int r = rows[i];
        // A row outside the bound table gets -1, the same address a free slot has.
        addresses[i] = r >= 0 && static_cast<std::size_t>(r) < registers.size() ? registers[r].address : -1;
    }
}

void SortRowsByAddress(int* rows, int* addresses, int count)
{
    if (count <= 1)
        return;
    std::vector<std::pair<int, int>> pairs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pairs[i] = {addresses[i], rows[i]};
    // Stable, so equal addresses keep their row order: addresses 5, 3, 5 with rows 0, 1, 2 become
    // 3, 5, 5 with rows 1, 0, 2.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < count; ++i) {
        addresses[i] = pairs[i].first;
        rows[i] = pairs[i].second;
    }
}

}  // namespace tessel
