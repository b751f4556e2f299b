// VectorPlot: the vectorscope's geometry: chroma of a pixel on the graticule, the chart targets,
// the samples of the analysis line and the calibration-point marks, computed without a window.
#pragma once

#include <array>
#include <optional>

#include "lumera/analysis/plot_geometry.h"

namespace lumera {

struct FrameSnapshot;

class VectorPlot {
public:
    static constexpr int kGraphLeft = 200;
    static constexpr int kLeft = 40, kTop = 20;
    static int right(int W) { return W - 40; }
    static int bottom(int H) { return H - 40; }

    struct Target {
        PlotColour colour; // drawn in
        int r, g, b;       // the chart colour whose chroma it marks
    };
    static const std::array<Target, 6>& targets();

    // Where a pixel of that colour lands on a W x H graph.
    static PlotPoint chromaPoint(int r, int g, int b, int W, int H);
    // The dots of the analysis line (mode, column word 193, stored-row word 194) of the frame.
    static Polyline samples(const FrameSnapshot& frame, int mode, int column, int row, int W, int H);

    // The mark of one calibration position with rec size s, in a client of cw x ch pixels;
    // none when its square holds no pixel.
    static std::optional<PlotPoint> calibrationMark(const FrameSnapshot& frame, int x, int y, int s, int cw, int ch);
};

} // namespace lumera
