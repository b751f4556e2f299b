// Case folding of file and section names: ASCII only, so the result never depends on the locale.
#pragma once

#include <string>

namespace platform {

inline char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

}  // namespace platform
