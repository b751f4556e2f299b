// OpticalAnalysis: level map, box, smoothing and centre of the optical analysis.
#include "lumera/analysis/optical_analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lumera/analysis/frame_snapshot.h"

namespace lumera {

namespace {

// Samples a frame into a coloured level map, counts the sampled levels and finds the box of bright
// pixels, whose smoothed middle is the optical centre. levelMap does the whole step and leaves its
// results in the public fields; toMap and the text methods read them afterwards. The smoothed box
// carries over from step to step, so the centre depends on earlier frames as well. Band colours
// and legend rows come from one table.
struct Band {
    int from; // lowest level of the band
    PlotColour colour;
    const char* text;
};

// Ordered from high to low, because bandColour takes the first row whose lower limit is reached:
// 150 fails 153 and matches 139. The -1 row catches what is left.
constexpr Band kBands[] = {
    { 167, { 253, 217, 234 }, "   ~166" },
    { 153, { 249, 181, 246 }, "166~152" },
    { 139, { 204, 149, 241 }, "152~138" },
    { 125, { 133, 120, 230 }, "138~124" },
    { 111, { 94, 138, 216 }, "124~110" },
    { 97, { 71, 178, 199 }, "110~96" },
    { 83, { 63, 167, 137 }, "96~82" },
    { 69, { 60, 130, 77 }, "82~68" },
    { 55, { 63, 97, 53 }, "68~54" },
    { -1, { 66, 67, 43 }, "54~  " },
};

int smooth(int box, int old)
{
    // The new box weighs 20 percent, the old 80: box 100 and old 200 give 180. The 64-bit products
    // cannot overflow, and the division drops the fraction.
    return static_cast<int>((static_cast<std::int64_t>(box) * 20 + static_cast<std::int64_t>(old) * 80) / 100);
}

} // namespace

OpticalAnalysis::OpticalAnalysis(int w, int h)
    : smoothed{ w / 2, w / 2, h / 2, h / 2 }
{
}

PlotColour OpticalAnalysis::bandColour(int v, int threshold)
{
    if (std::abs(v - threshold) < 10)
        return { 255, 40, 40 };
    for (const Band& band : kBands)
        if (v >= band.from)
            return band.colour;
    return kBands[9].colour;
}

int OpticalAnalysis::legendLevel(int row)
{
    // Gives the lower limit of the same table row, such as 125 for row 3; both must change
    // together.
    return 167 - 14 * std::clamp(row, 0, 9);
}

const char* OpticalAnalysis::legendText(int row)
{
    return kBands[std::clamp(row, 0, 9)].text;
}

void OpticalAnalysis::levelMap(const FrameSnapshot& frame, int mw, int mh, std::vector<PlotColour>* map)
{
    if (frame.empty() || mw <= 0 || mh <= 0)
        return;
    const int w = frame.width, h = frame.height;
    // A map wider than the frame would make a scale of 0; it then repeats source pixels.
    sx_ = std::max(static_cast<int>(static_cast<std::int64_t>(w) * 256 / mw), 1);
    // Scales are in 1/256 of a frame pixel per map pixel: 480 rows on a 240 row map give 512.
    sy_ = std::max(static_cast<int>(static_cast<std::int64_t>(h) * 256 / mh), 1);
    const int c = std::clamp(channel, 0, 2);
    counts.fill(0);
    if (map)
        map->assign(static_cast<std::size_t>(mw) * static_cast<std::size_t>(mh), PlotColour{});
    for (int y = 0; y < mh; ++y) {
        // Frame rows are stored bottom up, so map row 0 reads near the last one: with h 480 and mh
        // 240 it reads row 478.
        const int row = std::min(static_cast<int>((static_cast<std::int64_t>(mh - 1 - y) * sy_) >> 8), h - 1);
        for (int x = 0; x < mw; ++x) {
            const int column = std::min(static_cast<int>((static_cast<std::int64_t>(x) * sx_) >> 8), w - 1);
            const int v = frame.pixel(column, row)[c];
            // Counts cover the sampled map pixels, not the whole frame.
            ++counts[static_cast<std::size_t>(v)];
            if (map)
                (*map)[static_cast<std::size_t>(y) * static_cast<std::size_t>(mw) + static_cast<std::size_t>(x)]
                    = bandColour(v, threshold);
        }
    }

    // Starts inside out so that the first hit sets all four sides. Without a hit it stays that way
    // and still enters the smoothing.
    current = { w, 0, h, 0 };
    for (int y = 0; y < h; ++y) {
        // The box uses rows counted from the top, like the map.
        const int stored = h - 1 - y;
        for (int x = 0; x < w; ++x)
            if (frame.pixel(x, stored)[1] >= threshold) {
                current.minX = std::min(current.minX, x);
                current.maxX = std::max(current.maxX, x);
                current.minY = std::min(current.minY, y);
                current.maxY = std::max(current.maxY, y);
            }
    }
    smoothed = { smooth(current.minX, smoothed.minX), smooth(current.maxX, smoothed.maxX),
        smooth(current.minY, smoothed.minY), smooth(current.maxY, smoothed.maxY) };
    centreX = (smoothed.minX + smoothed.maxX) / 2 + 1;
    centreY = (smoothed.minY + smoothed.maxY) / 2 + 1;
    // max_element returns the first maximum, so on a tie the lowest level wins.
    if (autoFlag)
        autoLevel = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

PlotPoint OpticalAnalysis::toMap(int x, int y) const
{
    // Reverses the sampling scale: with sx_ 512, frame column 100 is map column 50. The scales
    // start at 256 and levelMap keeps them at 1 or more, so the division is defined.
    return { static_cast<int>(static_cast<std::int64_t>(x) * 256 / sx_),
        static_cast<int>(static_cast<std::int64_t>(y) * 256 / sy_) };
}

std::string OpticalAnalysis::centreText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "Center x: %d  y: %d", centreX, centreY);
    return text;
}

int OpticalAnalysis::offsetPercent(int centre, int size)
{
    // Offset from the middle in percent of half the size: centre 400 of 640 gives 80 * 100 / 320 =
    // 25, and a centre left of or above the middle is negative. Sizes 0 and 1 have no half and
    // give 0.
    const int half = size / 2;
    return half == 0 ? 0 : static_cast<int>((static_cast<std::int64_t>(centre) - half) * 100 / half);
}

std::string OpticalAnalysis::horizontalText(int w) const
{
    char text[64];
    std::snprintf(text, sizeof text, "Horizontally  : %d%% ", offsetPercent(centreX, w));
    return text;
}

std::string OpticalAnalysis::verticalText(int h) const
{
    char text[64];
    std::snprintf(text, sizeof text, "Vertically    : %d%% ", offsetPercent(centreY, h));
    return text;
}

} // namespace lumera
