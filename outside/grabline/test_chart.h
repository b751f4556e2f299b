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
};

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
