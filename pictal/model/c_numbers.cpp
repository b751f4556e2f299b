// Decimal numbers written and read the same way whatever locale the process runs in (a process with a
// user interface runs in the user's, whose decimal separator may be a comma).
#include "pictal/model/c_numbers.h"

#include <charconv>
#include <cstring>

namespace pictal {

std::string FixedText(double value, int decimals)
{
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

std::optional<double> ParseDouble(const char*& p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        ++p;
    // from_chars takes no leading '+'.
    const char* start = *p == '+' ? p + 1 : p;
    double value = 0;
    const auto r = std::from_chars(start, start + std::strlen(start), value);
    if (r.ec != std::errc())
        return std::nullopt;
    p = r.ptr;
    return value;
}

}  // namespace pictal
