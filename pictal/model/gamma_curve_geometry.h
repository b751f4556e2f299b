// The gamma curve control's arithmetic: where each point lies in the plot box, its marker square,
// and the grey of each column of the ramp strip.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pictal {

struct PlotBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The control's client size inset by 7: the box the curve is drawn in.
PlotBox CurvePlotBox(int clientWidth, int clientHeight);

struct CurvePoint {
    int x = 0;
    int y = 0;
    bool operator==(const CurvePoint&) const = default;
};

// Points 1..15 of y (register values x 64) at the input levels; sixteenBit scales the height to twice
// the largest point (at least 256), else to 256 register steps.
std::array<CurvePoint, 15> CurvePoints(const PlotBox& box, const std::array<std::uint32_t, 16>& y,
                                       const std::array<int, 15>& levels, bool sixteenBit);

// The grey (0..255) of every column of the strip from box.left to box.right - 1: the curve's output
// for the column's level, interpolated between the neighbouring points. Two points at one level give
// the later point's value rather than a division by their zero distance.
std::vector<int> ToneStrip(const PlotBox& box, const std::array<std::uint32_t, 16>& y,
                           const std::array<int, 15>& levels);

}  // namespace pictal
