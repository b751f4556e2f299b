// Reading register values of 8-bit sensors from plain register files ("id reg value" lines).
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// values arrays are indexed by register number and hold 256 entries; register numbers above 0xFF
// and lines of the driver device 0x88 are ignored.

// regList[0] counts the entries (at most 255), regList[1..] the registers in first-seen order. A line
// writing 0x80 to register 0x12 (a soft reset) is skipped. 1, or -1 when the file cannot be opened.
int ReadRegTableFile(const std::string& path, std::uint8_t* regList, std::uint8_t* values);
int ReadRegValues(const std::string& path, int* values);
int ReadRegValueBytes(const std::string& path, std::uint8_t* values);

}  // namespace tessel
