// The simulated sensor's picture: the test chart rendered as RGB and encoded into the sensor's
// output formats.
#pragma once

#include <cstdint>
#include <vector>

namespace grabline {

enum class Pattern { Chart = 0, ColourBars = 1, GreyRamp = 2, FlatGrey = 3 };

// Output formats, numbered as the frame format code; raw packings are selected apart.
enum class RawPacking { None, Packed10, TwoByte12 };

struct ChartParams {
    int width = 640;
    int height = 480;
    Pattern pattern = Pattern::Chart;
    int exposure = 0x200; // lines; 512 is nominal brightness
    int gain = 0x10; // 16 per unit
    std::uint32_t frameIndex = 0; // moves the mark
    // The chart lies on the pixel array (0: as large as the picture); the window [x, x + width) x
    // [y, y + height) of it is scaled to the picture (width or height 0: the whole array), mirrored
    // left to right when asked.
    int arrayWidth = 0;
    int arrayHeight = 0;
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    bool mirror = false;
};

// Where the picture lies on the pixel array: output column x shows array column columns[x], output
// row y array row rows[y].
struct ArrayGeometry {
    int arrayWidth = 0;
    int arrayHeight = 0;
    std::vector<int> columns;
    std::vector<int> rows;
};

ArrayGeometry chartGeometry(const ChartParams& params);

// Packed R, G, B top row first, width x height pixels.
std::vector<std::uint8_t> renderChart(const ChartParams& params);

struct FrameEncoding {
    int format = 0; // 0 YUV 4:2:2, 1 8-bit Bayer, 2 RGB565, 3 RGB422, 4 RGB555, 5 RGB444, 6 JPEG
    int order = 0; // component order or Bayer phase 0..3
    RawPacking raw = RawPacking::None;
    int jpegQuality = 85;
};

// The frame bytes the sensor sends for that picture; empty when the format is unknown or the
// encoder fails.
std::vector<std::uint8_t> encodeFrame(
    const std::vector<std::uint8_t>& rgb, int width, int height, const FrameEncoding& encoding);

} // namespace grabline
