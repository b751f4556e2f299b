// VectorPlot: the vectorscope's geometry.
#include "lumera/analysis/vector_plot.h"

#include <algorithm>
#include <cstdint>

#include "ImageProc/ImgProc/yuv444.h"
#include "lumera/analysis/analysis_line.h"
#include "lumera/analysis/frame_snapshot.h"

namespace lumera {

// Converts colours to chroma positions on the vectorscope, with U running right and V running up
// from the plot's centre. The samples take this path pixel by pixel, while a calibration mark
// averages a square first and has its own integer arithmetic, giving client coordinates instead of
// graph coordinates. Frame pixels hold blue first, so p[2] is read as red.
const std::array<VectorPlot::Target, 6>& VectorPlot::targets()
{
    static const std::array<Target, 6> chart = { {
        { { 255, 0, 0 }, 178, 47, 58 },
        { { 0, 255, 0 }, 68, 150, 72 },
        { { 0, 0, 255 }, 48, 59, 151 },
        { { 0, 255, 255 }, 0, 136, 168 },
        { { 255, 0, 255 }, 190, 84, 151 },
        { { 255, 255, 0 }, 235, 201, 28 },
    } };
    return chart;
}

PlotPoint VectorPlot::chromaPoint(int r, int g, int b, int W, int H)
{
    const imgproc::YvuPixel yvu = imgproc::RgbToYuvPixel(r, g, b);
    // Half the plot stands for 128 chroma steps. With W = 590, hw is 255 and u = 64 gives 40 + 255
    // + 127.5, truncated to 422.
    const double hw = (right(W) - kLeft) / 2.0;
    const double hh = (bottom(H) - kTop) / 2.0;
    return { TruncateToInt(kLeft + hw + hw * yvu.u / 128.0), TruncateToInt(kTop + hh - hh * yvu.v / 128.0) };
}

Polyline VectorPlot::samples(const FrameSnapshot& frame, int mode, int column, int row, int W, int H)
{
    Polyline dots;
    if (frame.empty())
        return dots;
    for (const LinePixel& at : AnalysisLine::pixels(mode, column, row, frame.width, frame.height)) {
        const std::uint8_t* p = frame.pixel(at.x, at.storedRow);
        dots.push_back(chromaPoint(p[2], p[1], p[0], W, H));
    }
    return dots;
}

std::optional<PlotPoint> VectorPlot::calibrationMark(
    const FrameSnapshot& frame, int x, int y, int s, int cw, int ch)
{
    if (frame.empty())
        return std::nullopt;
    // The square is clipped to the frame and its upper bounds are exclusive: x = 10 with s = 3
    // reads columns 7 to 12, and s = 0 reads none.
    const int x0 = std::max(x - s, 0), x1 = std::min(x + s, frame.width - 1);
    const int y0 = std::max(y - s, 0), y1 = std::min(y + s, frame.height - 1);
    std::int64_t sum[3] = {}, count = 0;
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c) {
            const std::uint8_t* p = frame.pixel(c, r);
            sum[0] += p[2];
            sum[1] += p[1];
            sum[2] += p[0];
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    const int R = static_cast<int>(sum[0] / count), G = static_cast<int>(sum[1] / count);
    const int B = static_cast<int>(sum[2] / count);
    // Each division truncates: R = 200, G = 100, B = 50 gives Y = 124, V = 54 and U = -41.
    const int Y = (30 * R + 59 * G + 11 * B) / 100;
    const int V = (R - Y) * 714 / 1000;
    const int U = (B - Y) * 561 / 1000;
    // The left edge is kGraphLeft plus kLeft, which shifts the mark past the control panel.
    const int left = 240, top = 20, right = cw - 40, bottom = ch - 40;
    const int hw = (right - left) / 2, hh = (bottom - top) / 2;
    return PlotPoint{ left + hw + hw * U / 128, top + hh - hh * V / 128 };
}

} // namespace lumera
