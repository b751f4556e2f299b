// The table model over the register database loaded last, and its queries.
#pragma once

#include <cstdint>
#include <span>

#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

constexpr int kSubtreeCapacity = 256;

// Binds the model to a loader's tables; the counts are shared, not copied. The tables must hold at
// least as many records as the counts say for as long as they stay bound.
void BindRegDBTables(RegDBFunctionRecord* functions, int* functionCount, RegDBRegisterRecord* registers,
                     int* registerCount);
inline void BindRegDBTables(RegDBData& data)
{
    BindRegDBTables(data.functions.data(), &data.functionCount, data.registers.data(), &data.registerCount);
}
// Unbinds the model when it is still bound to these tables (their owner is going away).
void UnbindRegDBTables(const RegDBFunctionRecord* functions);
bool RegDBTablesBound();

// Index of the first function with the id; else of the first free slot (id -1); else -1.
int FindFunctionIndex(int id);
// The function and all its descendants, breadth first; 0 (nothing) when the subtree holds more ids
// than out has room for (also what a parent cycle in a damaged database ends in).
int CollectFunctionSubtree(std::span<int> out, int id);
// Row -> register index of every register the function's subtree uses (all registers for the
// id -2, after compacting the table); at most out.size() rows.
int ListFunctionRegisters(std::span<int> out, int functionId);
// The usage mask the register has for the function; 0xFF when it names none.
int GetFunctionBitMask(const RegDBRegisterRecord& record, int functionId);
// Removes the free register slots (address -1).
void CompactRegisterTable();
void GetRowAddresses(const int* rows, int* addresses, int count);
// Sorts rows and addresses together by ascending address.
void SortRowsByAddress(int* rows, int* addresses, int count);

// The bound tables (empty spans when unbound), for readers such as the function tree.
std::span<RegDBFunctionRecord> BoundFunctions();
std::span<RegDBRegisterRecord> BoundRegisters();

}  // namespace tessel
