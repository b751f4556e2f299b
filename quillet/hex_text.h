// Reading numbers from script text the way the C library's "%x" and "%d" conversions read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillet {

// Character classes of the C locale: scripts read alike in whatever locale the process runs.
bool isScriptLetter(char c);
bool isScriptSpace(char c);
bool isScriptAlnum(char c);

// The value of one hexadecimal digit, -1 for any other character.
int hexDigitValue(char c);

// Leading white space, an optional sign, an optional 0x/0X prefix, then hexadecimal digits up to the
// first other character. The value wraps to 32 bits (no overflow is possible). nullopt without digits.
std::optional<std::int32_t> scanHex(std::string_view text);

// Leading decimal digits (after white space and an optional sign), clamped to the int32 range.
std::optional<std::int32_t> scanDecimal(std::string_view text);

}  // namespace quillet
