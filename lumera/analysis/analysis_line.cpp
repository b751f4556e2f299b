// The analysis line of the vector and wave viewers.
#include "lumera/analysis/analysis_line.h"

#include <algorithm>
#include <cstdint>

namespace lumera {

namespace {

// Converts the analysis line's mode and position words into pixels to plot, and writes scroll
// steps and mode changes back to those words. Positions pass through clampInto, which gives 0 for
// an empty frame, so pixels() rejects such sizes before it builds a list.
int clampInto(std::int64_t v, int size)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::max(size - 1, 0)));
}

} // namespace

std::vector<LinePixel> AnalysisLine::pixels(int mode, int column, int row, int w, int h)
{
    std::vector<LinePixel> out;
    if (w <= 0 || h <= 0)
        return out;
    const int c = clampInto(column, w);
    const int r = clampInto(row, h);
    const std::int64_t W = w, H = h;
    switch (mode) {
    case kLineHorizontal:
        for (int i = 0; i < w; ++i)
            out.push_back({ i, r });
        break;
    case kLineVertical:
        // Stored rows run bottom-up, so counting down plots from the image's top: h = 4 gives rows
        // 3, 2, 1, 0.
        for (int i = 0; i < h; ++i)
            out.push_back({ c, h - 1 - i });
        break;
    case kLineDiagonalDown:
        for (int i = 0; i < w; ++i)
            out.push_back({ i, static_cast<int>((W - 1 - i) * H / W) });
        break;
    case kLineDiagonalUp:
        for (int i = 0; i < w; ++i)
            out.push_back({ i, static_cast<int>(i * H / W) });
        break;
    default:
        break;
    }
    return out;
}

std::vector<LinePixel> AnalysisLine::pixels(const ViewerState& s, int w, int h)
{
    return pixels(mode(s), s.get(vs::kPointX), s.get(vs::kPointY), w, h);
}

int AnalysisLine::position(const ViewerState& s, int mode, int w, int h)
{
    return mode == kLineHorizontal ? clampInto(s.get(vs::kPointY), h) : clampInto(s.get(vs::kPointX), w);
}

int AnalysisLine::step(const ViewerState& s, int position, int delta, int w, int h)
{
    // Widened before adding, so a large delta cannot overflow; position 5 with delta -10 becomes
    // -5 and is stored as 0.
    const std::int64_t moved = static_cast<std::int64_t>(position) + delta;
    if (mode(s) == kLineHorizontal) {
        const int v = clampInto(moved, h);
        s.set(vs::kPointY, v);
        return v;
    }
    const int v = clampInto(moved, w);
    s.set(vs::kPointX, v);
    return v;
}

int AnalysisLine::selectMode(const ViewerState& s, int index, int w, int h)
{
    // List index 0 selects mode 1, whose position is the row; later indexes return the column.
    s.set(vs::kAnalysisLineShape, index + 1);
    return position(s, index + 1, w, h);
}

} // namespace lumera
