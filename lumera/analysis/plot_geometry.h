// Plain plot geometry shared by the analysis viewers: points, colours and the dotted graticule grid.
#pragma once

#include <cstdint>
#include <vector>

namespace lumera {

struct PlotPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlotPoint&) const = default;
};

struct PlotColour {
    int r = 0, g = 0, b = 0;
    bool operator==(const PlotColour&) const = default;
};

using Polyline = std::vector<PlotPoint>;

// Truncates toward zero and saturates: a plot coordinate from any double stays an int.
int TruncateToInt(double v);

} // namespace lumera
