// FormatNumber, FormatCurrency and FormatPercent.
#include "tabrin/vbscript/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tabrin::vbscript {

// Turns a double into text by working on a string of its decimal digits and the position of the
// point, so that rounding, grouping and zero filling act on characters and not on binary
// fractions. The digits are cut to length first, then split into whole and fraction, and the sign
// is decided last from the digits that are left.
std::string formatNumber(double value, const NumberStyle& style, std::string_view prefix, std::string_view suffix)
{
    // 15 significant digits, as a Double converts to decimal; a digit string with the point after
    // `point` digits (which may lie outside the string: zeros fill in).
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = scientific;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    // The digit before the printed point counts too, hence the + 1: 1234.5 prints as
    // 1.23450000000000e+03 and gives 4, while 0.004 gives -2.
    long point = (*p == 'e' ? std::strtol(p + 1, nullptr, 10) : 0) + 1;

    // Keep `point + style.digits` digits, rounding half away from zero.
    const long keep = point + style.digits;
    if (keep < 0) {
        digits.clear();
    } else if (static_cast<std::size_t>(keep) < digits.size()) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            long i = keep - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
                digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // The carry ran off the front: 9.995 to 2 digits goes from 999 to 000 and here to
                // 1000 with point 2, which reads 10.00. With keep at 0 the loop does not run, and
                // 0.005 gets its 1 here and reads 0.01.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    const auto digitAt = [&](long i) {
        return i >= 0 && static_cast<std::size_t>(i) < digits.size() ? digits[static_cast<std::size_t>(i)] : '0';
    };

    std::string whole;
    for (long i = 0; i < point; ++i) {
        if (style.groupDigits && i > 0 && (point - i) % 3 == 0)
            whole += ',';
        whole += digitAt(i);
    }
    if (whole.empty() && style.leadingDigit)
        whole += '0';
    std::string fraction;
    for (long i = point; i < point + style.digits; ++i)
        fraction += digitAt(i);

    const bool negative = value < 0 && digits.find_first_not_of('0') != std::string::npos;
    std::string out;
    if (negative)
        out += style.parentheses ? "(" : "-";
    out += prefix;
    out += whole;
    if (!fraction.empty())
        out += "." + fraction;
    out += suffix;
    if (negative && style.parentheses)
        out += ")";
    return out;
}

}  // namespace tabrin::vbscript
