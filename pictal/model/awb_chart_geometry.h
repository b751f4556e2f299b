// The white-balance chart's arithmetic: plot geometry, value and ratio mappings, the AWB window's
// shapes and the white-pixel marks, as the chart draws them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pictal/model/awb_control.h"

namespace pictal {

struct ChartPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPoint&) const = default;
};

class AwbChartGeometry {
public:
    // From the chart's client rectangle (left, top, right, bottom).
    AwbChartGeometry(int left, int top, int right, int bottom);

    // The inner rectangle the picture fills.
    int innerLeft, innerTop, innerRight, innerBottom;
    int plotLeft, plotTop, plotWidth, plotHeight, plotRight, plotBottom;

    int valueToX(long long v) const;
    int valueToY(long long v) const;
    int ratioToX(long long r, int shift) const;
    int ratioToY(long long r, int shift) const;
};

// Derived quantities of the window (integer, divisions truncate toward zero).
struct AwbDerived {
    int slopeDivisor;
    long long ky, kx;  // signed slopes (bit 7 is the sign)
    long long ec, fc;  // band half-widths
    long long box;  // SS x k
};
AwbDerived DeriveAwb(const AwbChartParams& p);

// The AWB window in chart coordinates: the SS box (two corners), its cross lines and the two bands.
struct AwbWindowShape {
    ChartPoint boxFrom, boxTo;
    int crossX, crossY;
    std::array<ChartPoint, 4> day;
    std::array<ChartPoint, 4> incandescent;
};
AwbWindowShape ComputeAwbWindow(const AwbChartGeometry& g, const AwbChartParams& p);

// Centres of the white-pixel marks of the region (radius x radius pixels B, G, R at the block's start).
// The region is read only within regionBytes.
std::vector<ChartPoint> WhitePixelMarks(const AwbChartGeometry& g, const AwbChartParams& p,
                                        const std::uint8_t* region, std::size_t regionBytes);

}  // namespace pictal
