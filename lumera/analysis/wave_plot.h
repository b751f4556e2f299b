// WavePlot: the waveform monitor's profile of the analysis line (or of row and column means) and
// its curves, computed without a window.
#pragma once

#include <array>
#include <vector>

#include "lumera/analysis/plot_geometry.h"

namespace lumera {

struct FrameSnapshot;

class WavePlot {
public:
    static constexpr int kGraphLeft = 160;
    static constexpr int kLeft = 38, kTop = 20;
    static int right(int W) { return W - 20; }
    static int bottom(int H) { return H - 40; }

    // Values of channels B, G, R at each point of the line for a mode 0..63 (column word 193,
    // stored-row word 194); modes other than 1..6 give w points of 200.
    static std::array<std::vector<int>, 3> profile(const FrameSnapshot& frame, int mode, int column, int row);
    // One channel's polyline on a W x H graph.
    static Polyline curve(const std::vector<int>& values, int W, int H);
};

} // namespace lumera
