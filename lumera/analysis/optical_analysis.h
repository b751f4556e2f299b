// OpticalAnalysis: the optical centre finder without a window: level map and level counts of one
// channel, the box of the pixels at or above the threshold, its smoothing over time, the centre,
// the auto threshold and the texts of the results panel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lumera/analysis/plot_geometry.h"

namespace lumera {

struct FrameSnapshot;

// ViewerState words of the optical centre, for other processes.
constexpr int kOpticalCentreXWord = 352;
constexpr int kOpticalCentreYWord = 353;

struct OpticalBox {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool operator==(const OpticalBox&) const = default;
};

class OpticalAnalysis {
public:
    // The smoothed box starts at the middle of a w x h display.
    OpticalAnalysis(int w, int h);

    // Band colour of level v (red within 9 of the threshold).
    static PlotColour bandColour(int v, int threshold);
    // Legend rows 0..9: representative level and text.
    static int legendLevel(int row);
    static const char* legendText(int row);

    // One level-map step on a map of mw x mh pixels: the map pixels (row by row from the top, when
    // `map` is given), the level counts, this frame's box, the smoothed box, the centre and, with the
    // auto flag set, the auto level. A frame without pixels does nothing.
    void levelMap(const FrameSnapshot& frame, int mw, int mh, std::vector<PlotColour>* map);
    // Map coordinates of a frame position for the last map step.
    PlotPoint toMap(int x, int y) const;

    // Results panel lines for a w x h frame, from the centre of the previous step.
    std::string centreText() const;
    static int offsetPercent(int centre, int size);
    std::string horizontalText(int w) const;
    std::string verticalText(int h) const;

    // Slider position 0 (top) .. 100 and threshold.
    static int sliderForLevel(int level) { return (255 - level) * 100 / 255; }
    static int thresholdForSlider(int position) { return (100 - position) * 255 / 100; }

    int channel = 1; // byte offset inside a pixel: 2 R, 1 G, 0 B
    int threshold = 0;
    int centreX = 0, centreY = 0;
    int autoLevel = 0;
    bool autoFlag = true;
    std::array<std::uint32_t, 256> counts{};
    OpticalBox current;
    OpticalBox smoothed;

private:
    int sx_ = 256, sy_ = 256;
};

} // namespace lumera
