// Plain plot geometry shared by the analysis viewers.
#include "lumera/analysis/plot_geometry.h"

#include <cmath>
#include <limits>

namespace lumera {

int TruncateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace lumera
