// FormatNumber, FormatCurrency and FormatPercent. VBScript takes the machine's locale; our host formats
// the same on every machine, the United States way: "1,234.50", "$1,234.50", "($1,234.50)", "12.50%".
#pragma once

#include <string>
#include <string_view>

namespace tabrin::vbscript {

struct NumberStyle {
    int digits = 2;              // after the decimal point
    bool leadingDigit = true;    // "0.5" rather than ".5"
    bool parentheses = false;    // "(1.00)" rather than "-1.00"
    bool groupDigits = true;     // "1,000" rather than "1000"
};

// The value rounded half away from zero to the style's digits (on its 15 significant decimal digits,
// so 2.675 gives 2.68), between the prefix and the suffix. A value that rounds to zero has no sign.
std::string formatNumber(double value, const NumberStyle& style, std::string_view prefix = {},
                         std::string_view suffix = {});

}  // namespace tabrin::vbscript
