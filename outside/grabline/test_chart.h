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

// The chart as its few distinct rows: outside the moving mark every row is one of two (or the one
// of a pattern), and the mark's rows are one of two on each of them.
struct ChartRows {
    ArrayGeometry geometry;
    std::vector<std::vector<std::uint8_t>> rows; // packed R, G, B, width pixels, brightness applied
    std::vector<int> rowOf; // per output row, its row in `rows`
};

ChartRows chartRows(const ChartParams& params);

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

// A picture given row by row.
class PictureRows {
public:
    virtual ~PictureRows() = default;
    // Rows of the same id (0 or more) are alike, so that they are made and encoded once; -1 is a row
    // of its own.
    virtual int id(int) { return -1; }
    // Packed R, G, B of row y, valid until the next call.
    virtual const std::uint8_t* row(int y) = 0;
    // The same as R | G << 8 | B << 16 per pixel, where the rows are made so (nullptr: they are not).
    virtual const std::uint32_t* packedRow(int) { return nullptr; }
    // For YUV 4:2:2 output, the same as yuvOfPixel gives per pixel, where the rows are made so.
    virtual const std::uint32_t* yuvRow(int) { return nullptr; }
};

// A pixel's luma and colour differences as the YUV 4:2:2 output takes them before a pair shares its
// colour differences: Y | U << 8 | V << 16 of R | G << 8 | B << 16.
std::uint32_t yuvOfPixel(std::uint32_t rgb);

// As encodeFrame, into `out` (its storage reused); false, `out` empty, when encodeFrame gives nothing.
bool encodeFrameRows(
    PictureRows& rows, int width, int height, const FrameEncoding& encoding, std::vector<std::uint8_t>& out);

} // namespace grabline
