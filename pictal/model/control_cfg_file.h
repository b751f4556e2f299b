// Reading control configuration files: the configuration section, its hexadecimal lines and chapter copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictal {

// One configuration line "id register mask extra"; register and mask are 32-bit words read as "%x".
struct CfgLine {
    std::uint32_t id = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t extra = 0;
};

// ReadCfgSection for a dialog's configuration: a file that cannot be opened is reported with
// "Can not find CFG file".
std::optional<std::vector<std::string>> ReadDialogCfg(const std::string& path, std::size_t lineLimit);

// Every line of a text file (LF or CRLF), each cut to lineLimit characters: the rest of an over-long line
// is dropped rather than read as a line of its own. nullopt when the file cannot be opened; a file found
// only under another letter case is used.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, std::size_t lineLimit);

// The lines of the configuration section (up to, not including, the first line beginning "@@"), each
// read as ReadTextLines reads them.
std::optional<std::vector<std::string>> ReadCfgSection(const std::string& path, std::size_t lineLimit);

// Reads up to `count` numbers at text the way "%x %x ..." does (blanks skipped, optional sign and "0x");
// returns how many were read. Values beyond 32 bits saturate. `end`, when given, is set just past the
// last number read (text when none was).
int ScanHexNumbers(const char* text, std::uint32_t* out, int count, const char** end = nullptr);
// "%d" numbers likewise, saturated to int.
int ScanDecNumbers(const char* text, std::int32_t* out, int count);

// The fields of a data line "%x %x %x %x"; nullopt when it holds fewer than minFields numbers (such a
// line is skipped rather than bound with fields it does not give). Missing fields beyond minFields are 0.
std::optional<CfgLine> ParseCfgLine(const std::string& line, int minFields = 4);
// The word after the first `numbers` numbers of a line ("%x %x %x %s"), cut to maxLength characters;
// empty when there is none. `end`, when given, is set to the offset just past the characters taken.
std::string ScanLabel(const std::string& line, int numbers, std::size_t maxLength = 255, std::size_t* end = nullptr);

bool IsHexDigit(char c);

// The index of the lowest set bit of mask; 33 when the mask is 0.
int LowestSetBit(std::uint32_t mask);
// The largest value of the field a mask selects (mask shifted down to its lowest set bit); 0 for mask 0.
int FieldMaximum(std::int32_t mask);

// The register lines of one chapter of a register text file, for copying into a saved register file:
// chapter N is the lines after the N-th "@@" line up to the next one (chapter 0: those before the
// first). Comment blocks from "/*" to "*/" and lines whose first character is not a hexadecimal digit,
// '#' or the "sl" of a pause are left out; "sl" lines are kept as they stand (the copy pauses when it is
// sent, not while it is made). Lines are cut to lineLimit characters. nullopt when the file cannot be
// opened.
std::optional<std::vector<std::string>> ReadChapterLines(const std::string& path, int chapter,
                                                         std::size_t lineLimit = 255);

}  // namespace pictal
