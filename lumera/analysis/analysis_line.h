// The analysis line the vector and wave viewers share with the preview: which pixels it crosses in
// each mode, and the mode and position words (202, 193, 194) as both viewers change them.
#pragma once

#include <vector>

#include "lumera/viewer_state.h"

namespace lumera {

struct FrameSnapshot;

// Line modes of word 202 (read AND 63).
enum LineMode : int {
    kLineHorizontal = 1,
    kLineVertical = 2,
    kLineDiagonalDown = 3, // top-left to bottom-right
    kLineDiagonalUp = 4,   // top-right to bottom-left
    kLineRowMeans = 5,
    kLineColumnMeans = 6,
};

struct LinePixel {
    int x = 0;
    int storedRow = 0;
    bool operator==(const LinePixel&) const = default;
};

class AnalysisLine {
public:
    static int mode(const ViewerState& s) { return s.get(vs::kAnalysisLineShape) & 63; }
    // The pixels of a line mode 1..4 on a w x h frame, in plotting order; the column (word 193) and
    // stored row (word 194) are kept inside the frame first, since any process may write them.
    // Other modes give no pixels.
    static std::vector<LinePixel> pixels(int mode, int column, int row, int w, int h);
    static std::vector<LinePixel> pixels(const ViewerState& s, int w, int h);

    // The position shown for a mode: word 194 within 0..h-1 for mode 1, else word 193 within 0..w-1.
    static int position(const ViewerState& s, int mode, int w, int h);
    // A scroll step: the position plus delta, kept inside the frame and stored in word 194 (mode 1)
    // or word 193 (every other mode). Returns the stored value.
    static int step(const ViewerState& s, int position, int delta, int w, int h);
    // The list selection change: word 202 = index + 1; returns the position to show.
    static int selectMode(const ViewerState& s, int index, int w, int h);
};

} // namespace lumera
