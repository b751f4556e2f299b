// Reading numbers from script text.
#include "quillet/hex_text.h"

#include <limits>

namespace quillet {

// Character tests and number readers that work on fixed ASCII ranges. Both readers skip white
// space and a sign through skipLead, take digits up to the first character that is none, and
// ignore the rest. They differ on overflow: scanHex keeps the low 32 bits, scanDecimal clamps.
bool isScriptLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isScriptSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isScriptAlnum(char c)
{
    return isScriptLetter(c) || (c >= '0' && c <= '9');
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Skips white space and a sign; returns whether the number is negative.
bool skipLead(std::string_view text, std::size_t& i)
{
    while (i < text.size() && isScriptSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return negative;
}

}  // namespace

std::optional<std::int32_t> scanHex(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = skipLead(text, i);
    // The prefix is skipped only when a hexadecimal digit follows; "0x" alone therefore reads its
    // 0 and stops at the x, giving 0 and not nullopt.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')
        && hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    std::uint32_t value = 0;
    bool any = false;
    for (; i < text.size() && hexDigitValue(text[i]) >= 0; ++i) {
        value = value * 16u + static_cast<std::uint32_t>(hexDigitValue(text[i]));
        any = true;
    }
    if (!any)
        return std::nullopt;
    // Negation is done unsigned, where it cannot overflow; "-1" becomes 0xFFFFFFFF, which converts
    // to -1.
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> scanDecimal(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = skipLead(text, i);
    std::int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The value stops growing once it is past the int32 maximum, so a text of any length fits
        // in 64 bits. 2147483648 is still held exactly, which lets "-2147483648" through
        // unclamped.
        if (value <= std::numeric_limits<std::int32_t>::max())
            value = value * 10 + (text[i] - '0');
        any = true;
    }
    if (!any)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        value = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace quillet
