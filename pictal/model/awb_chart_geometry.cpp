// The white-balance chart's arithmetic: plot geometry, value and ratio mappings, the AWB window's
// shapes and the white-pixel marks, as the chart draws them.
#include "pictal/model/awb_chart_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace pictal {

namespace {

// Turns white-balance values and colour ratios into pixels of the chart's plot area. The
// constructor fixes the plot rectangle; the four mappings then scale by its size and clamp into
// it, so an out-of-range value lands on an edge. ComputeAwbWindow takes slopes and half-widths
// from DeriveAwb and maps the box, cross and bands; WhitePixelMarks uses the ratio mappings alone.
// Nothing is kept between calls.
int clampSpan(long long v, int span)
{
    return int(std::min<long long>(std::max<long long>(v, 0), span - 1LL));
}

// The last branch restarts from 0 at 8: 7 gives 28, 8 gives 0 and 15 gives 56.
long long halfWidth(long long v, const AwbChartParams& p)
{
    if (p.eightBit)
        return v;
    if (p.windowScale == 4)
        return 4 * v;
    return v < 8 ? 4 * v : 8 * v - 64;
}

// Sign and magnitude, not two's complement: 5 stays 5, 133 (0x85) becomes -5.
long long signedSlope(long long k)
{
    return k < 128 ? k : 128 - k;
}

}  // namespace

// The absolute value keeps the plot size from going negative when the rectangle is narrower than
// its two 7-pixel margins.
AwbChartGeometry::AwbChartGeometry(int left, int top, int right, int bottom)
    : innerLeft(left + 2),
      innerTop(top + 2),
      innerRight(right - 2),
      innerBottom(bottom - 2),
      plotLeft(left + 7),
      plotTop(top + 7),
      plotWidth(std::abs((right - 7) - (left + 7))),
      plotHeight(std::abs((bottom - 7) - (top + 7))),
      plotRight(right - 7),
      plotBottom(bottom - 7)
{
}

int AwbChartGeometry::valueToX(long long v) const
{
    return plotLeft + clampSpan((plotWidth * v) >> 8, plotWidth);
}

// Screen y grows downward, hence 255 - v: 255 lands on the top row.
int AwbChartGeometry::valueToY(long long v) const
{
    return plotTop + clampSpan((plotHeight * (255 - v)) >> 8, plotHeight);
}

// The shift sets the ratio that would fill the axis: 256 for 8, 512 for 9.
int AwbChartGeometry::ratioToX(long long r, int shift) const
{
    return plotLeft + clampSpan((plotWidth * r) >> shift, plotWidth);
}

int AwbChartGeometry::ratioToY(long long r, int shift) const
{
    return plotTop + (plotHeight - 1) - clampSpan((plotHeight * r) >> shift, plotHeight);
}

// The initialisers follow the field order of AwbDerived; swapping two of equal type would still
// compile. A smaller divisor makes the bands steeper.
AwbDerived DeriveAwb(const AwbChartParams& p)
{
    return {p.slopeMode == 2 ? 32 : (p.slopeMode == 1 ? 64 : 128),
            signedSlope(p.ky),
            signedSlope(p.kx),
            halfWidth(p.ec, p),
            halfWidth(p.fc, p),
            (long long)p.ss * p.windowScale};
}

AwbWindowShape ComputeAwbWindow(const AwbChartGeometry& g, const AwbChartParams& typed)
{
    // The edits hand on what was typed; beyond this range every value lands on the plot's edge anyway,
    // and the products below stay far inside 64 bits.
    AwbChartParams p = typed;
    for (int* v : {&p.dayLmt, &p.daySpt, &p.ky, &p.kx, &p.aLmt, &p.aSpt, &p.ec, &p.fc, &p.xct, &p.yct, &p.ss,
                   &p.windowScale})
        *v = std::clamp(*v, -0xFFFF, 0xFFFF);
    const AwbDerived d = DeriveAwb(p);
    AwbWindowShape s;
    // As valueToY flips the axis, boxFrom is the lower left corner and boxTo the upper right for a
    // positive box.
    s.boxFrom = {g.valueToX(p.xct - d.box), g.valueToY(p.yct - d.box)};
    s.boxTo = {g.valueToX(p.xct + d.box), g.valueToY(p.yct + d.box)};
    s.crossX = g.valueToX(p.xct);
    s.crossY = g.valueToY(p.yct);

    // Yields the band's lower edge; the upper one is 2 * fc higher. With yct 100, fc 4, ky 32,
    // divisor 128 and u 40 away from xct: 100 - 4 - 10 = 86, upper edge 94.
    const auto dayCentre = [&](long long u) {
        return p.yct - d.fc - (std::llabs(u - p.xct) * d.ky) / d.slopeDivisor;
    };
    const int x1 = g.valueToX(p.dayLmt);
    // Stops the band at the box's left side.
    const int x2 = std::min(g.valueToX(p.daySpt), g.valueToX(p.xct - d.box));
    const long long cLo = dayCentre(std::min(p.dayLmt, p.daySpt));
    const long long cHi = dayCentre(std::max(p.dayLmt, p.daySpt));
    s.day = {ChartPoint{x1, g.valueToY(cLo + 2LL * d.fc)}, ChartPoint{x1, g.valueToY(cLo)},
             ChartPoint{x2, g.valueToY(cHi)}, ChartPoint{x2, g.valueToY(cHi + 2LL * d.fc)}};

    // The same construction with the axes exchanged: this is the right edge, and the left one lies
    // 2 * ec below it.
    const auto aEdge = [&](long long u) {
        return p.xct + d.ec - (std::llabs(u - p.yct) * d.kx) / d.slopeDivisor;
    };
    const int y1 = g.valueToY(p.aLmt);
    const int y2 = g.valueToY(p.aSpt);
    const long long eLo = aEdge(std::min(p.aLmt, p.aSpt));
    const long long eHi = aEdge(std::max(p.aLmt, p.aSpt));
    s.incandescent = {ChartPoint{g.valueToX(eLo - 2LL * d.ec), y1}, ChartPoint{g.valueToX(eLo), y1},
                      ChartPoint{g.valueToX(eHi), y2}, ChartPoint{g.valueToX(eHi - 2LL * d.ec), y2}};
    return s;
}

std::vector<ChartPoint> WhitePixelMarks(const AwbChartGeometry& g, const AwbChartParams& p,
                                        const std::uint8_t* region, std::size_t regionBytes)
{
    std::vector<ChartPoint> marks;
    if (!region || p.radius <= 0)
        return marks;
    const int shift = p.awb4x ? 9 : 8;
    const int cap = p.awb4x ? 1023 : 255;
    const std::size_t radius = std::size_t(std::min(p.radius, AwbControl::kMaxRadius));
    // A region too small for the whole square gives no marks at all, not a partial set.
    if (radius * radius * 3 > regionBytes)
        return marks;
    for (std::size_t i = 0; i < radius * radius; ++i) {
        const std::uint8_t* px = region + i * 3;
        const int b = px[0], gr = px[1], r = px[2];
        if (gr < p.bot || gr > p.top)
            continue;
        // Equal channels give 128, the middle of the axis at shift 8 and a quarter of it at shift
        // 9. The floor of 1 avoids division by zero.
        marks.push_back({g.ratioToX(std::min(cap, gr * 128 / std::max(b, 1)), shift),
                         g.ratioToY(std::min(cap, gr * 128 / std::max(r, 1)), shift)});
    }
    return marks;
}

}  // namespace pictal
