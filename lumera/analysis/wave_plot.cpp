// WavePlot: the waveform monitor's profile and curves.
#include "lumera/analysis/wave_plot.h"

#include <algorithm>
#include <cstdint>

#include "lumera/analysis/analysis_line.h"
#include "lumera/analysis/frame_snapshot.h"

namespace lumera {

// Extracts blue, green and red value profiles from a frame and scales each to a polyline on the
// graph. A profile comes either from averaging whole rows or columns or from reading the analysis
// line pixel by pixel; curve then spreads one channel over the width. An empty frame gives empty
// channels, and an empty channel gives no points.
std::array<std::vector<int>, 3> WavePlot::profile(const FrameSnapshot& frame, int mode, int column, int row)
{
    std::array<std::vector<int>, 3> out;
    if (frame.empty())
        return out;
    const int w = frame.width, h = frame.height;
    if (mode == kLineRowMeans || mode == kLineColumnMeans) {
        const bool rows = mode == kLineRowMeans;
        const int n = rows ? h : w, across = rows ? w : h;
        for (int i = 0; i < n; ++i) {
            std::int64_t sum[3] = {};
            for (int j = 0; j < across; ++j) {
                // Row means run from the last stored row to the first: with h = 480, i = 0
                // averages stored row 479.
                const std::uint8_t* p = rows ? frame.pixel(j, h - 1 - i) : frame.pixel(i, j);
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c];
            }
            for (int c = 0; c < 3; ++c)
                out[static_cast<std::size_t>(c)].push_back(
                    static_cast<int>(std::clamp<std::int64_t>(sum[c] / std::max(across, 1), 0, 255)));
        }
        return out;
    }
    const std::vector<LinePixel> line = AnalysisLine::pixels(mode, column, row, w, h);
    // A mode that yields no pixels gives three flat lines at 200 instead of empty curves.
    if (line.empty()) {
        for (auto& channel : out)
            channel.assign(static_cast<std::size_t>(w), 200);
        return out;
    }
    for (const LinePixel& at : line) {
        const std::uint8_t* p = frame.pixel(at.x, at.storedRow);
        for (int c = 0; c < 3; ++c)
            out[static_cast<std::size_t>(c)].push_back(p[c]);
    }
    return out;
}

Polyline WavePlot::curve(const std::vector<int>& values, int W, int H)
{
    Polyline points;
    if (values.empty())
        return points;
    // The width is divided by the number of values: W = 630 with 100 values gives a step of 5.7,
    // and the last point lands at x = 604. With H = 400, a value of 128 lands at y = 190.
    const double step = static_cast<double>(W - 60) / static_cast<double>(values.size());
    const double scale = static_cast<double>(H - 60) / 256.0;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back(
            { TruncateToInt(40 + static_cast<double>(i) * step), TruncateToInt((H - 40) - values[i] * scale) });
    return points;
}

} // namespace lumera
