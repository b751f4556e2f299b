// Conversions from floating point to int that saturate instead of overflowing.
#pragma once

#include <cmath>
#include <limits>

namespace pictal {

// Truncates towards zero; NaN gives 0, values beyond int's range give its limits.
inline int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// floor(v + 0.5), saturated like TruncToInt.
inline int RoundHalfUpToInt(double v)
{
    return TruncToInt(std::floor(v + 0.5));
}

inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace pictal
