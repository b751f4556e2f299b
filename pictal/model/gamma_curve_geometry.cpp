// The gamma curve control's arithmetic: where each point lies in the plot box, its marker square,
// and the grey of each column of the ramp strip.
#include "pictal/model/gamma_curve_geometry.h"

#include <algorithm>

namespace pictal {

namespace {

// Levels and points come from files; far beyond the plot a coordinate only has to stay drawable.
int saturate(long long v)
{
    constexpr long long kFar = 1 << 20;
    return int(std::clamp<long long>(v, -kFar, kFar));
}

}  // namespace

PlotBox CurvePlotBox(int clientWidth, int clientHeight)
{
    return {7, 7, clientWidth - 7, clientHeight - 7};
}

std::array<CurvePoint, 15> CurvePoints(const PlotBox& box, const std::array<std::uint32_t, 16>& y,
                                       const std::array<int, 15>& levels, bool sixteenBit)
{
    long long m = 256;
    for (int k = 0; k < 15; ++k)
        m = std::max<long long>(m, y[std::size_t(k)] >> 6);
    std::array<CurvePoint, 15> points{};
    for (std::size_t k = 0; k < 15; ++k) {
        const long long value = y[k] >> 6;
        const long long px = box.left + (long long)box.width() * levels[k] / 256;
        const long long py = sixteenBit ? box.bottom - (long long)box.height() * value / (m * 2)
                                        : box.bottom - (((long long)box.height() * value) >> 8);
        points[k] = {saturate(px), saturate(py)};
    }
    return points;
}

std::vector<int> ToneStrip(const PlotBox& box, const std::array<std::uint32_t, 16>& y,
                           const std::array<int, 15>& levels)
{
    std::vector<int> greys;
    const int width = box.width();
    if (width <= 0)
        return greys;
    const auto out = [&](std::size_t k) { return (long long)(y[k] >> 6); };
    for (int px = box.left; px < box.right; ++px) {
        const long long level = (long long)(px - box.left) * 255 / width;
        std::size_t s = 0;
        while (s < 15 && level > levels[s])
            ++s;
        long long x0, a, x1, b;
        if (s == 0) {
            x0 = 0, a = 0, x1 = levels[0], b = out(0);
        } else if (s < 15) {
            x0 = levels[s - 1], a = out(s - 1), x1 = levels[s], b = out(s);
        } else {
            x0 = levels[14], a = out(14), x1 = 255, b = 255;
        }
        const long long dx = x1 - x0, t = level - x0;
        const long long value = dx > 0 ? (a * (dx - t) + b * t) / dx : b;
        greys.push_back(int(value & 255));
    }
    return greys;
}

}  // namespace pictal
