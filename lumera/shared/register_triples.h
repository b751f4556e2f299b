// Readers of register text files of "device register value" lines (hexadecimal).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumera {

// The camera driver's own registers; its lines are skipped.
constexpr int kDriverDeviceId = 0x88;

// Each reader gives -1 when the file cannot be opened, else 1. A line whose register does not fit
// the value table is refused (skipped), so no register indexes past the caller's table.

// table[register] = low byte of the value; list[0] = count, list[1..count] = registers in the order
// they first appear (a register above 255 or beyond the list's room is not listed). The soft reset
// (register 0x12, value 0x80) is skipped.
int ReadRegisterTriplesWithList(std::string path, std::span<std::uint8_t> list, std::span<std::uint8_t> table);
int ReadRegisterTriplesWords(std::string path, std::span<std::uint32_t> table);
int ReadRegisterTriplesBytes(std::string path, std::span<std::uint8_t> table);

} // namespace lumera
