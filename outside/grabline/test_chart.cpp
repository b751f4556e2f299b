// The simulated sensor's picture and its output formats.
#include "outside/grabline/test_chart.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace grabline {

namespace {

// White, yellow, cyan, green, magenta, red, blue, black.
constexpr std::uint8_t kBars[8][3] = { { 255, 255, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 0, 255, 0 },
    { 255, 0, 255 }, { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };

} // namespace

namespace {

// Output positions spread evenly over [start, start + size), the ends on the ends.
std::vector<int> arrayAxis(int out, int start, int size, bool reverse)
{
    std::vector<int> axis(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        // Five outputs over nine positions give 0, 2, 4, 6, 8. With more outputs than positions
        // some repeat: four over two give 0, 0, 0, 1. The product is taken in 64 bits, and a
        // single output skips the division by out - 1 = 0.
        const int along = out > 1 ? static_cast<int>(static_cast<std::int64_t>(i) * (size - 1) / (out - 1)) : 0;
        // Mirroring counts from the far end, so the same five outputs become 8, 6, 4, 2, 0.
        axis[static_cast<std::size_t>(i)] = start + (reverse ? size - 1 - along : along);
    }
    return axis;
}

} // namespace

// Maps each output column and row to an array position. A size of zero or less gives empty axes;
// an array size not set takes the output size, and a window size not set takes the rest of the
// array.
ArrayGeometry chartGeometry(const ChartParams& p)
{
    ArrayGeometry g;
    if (p.width <= 0 || p.height <= 0)
        return g;
    g.arrayWidth = p.arrayWidth > 0 ? p.arrayWidth : p.width;
    g.arrayHeight = p.arrayHeight > 0 ? p.arrayHeight : p.height;
    // The start is held inside the array so that at least one position is left for the window.
    const int x = std::clamp(p.windowX, 0, g.arrayWidth - 1);
    const int y = std::clamp(p.windowY, 0, g.arrayHeight - 1);
    const int w = p.windowWidth > 0 ? std::min(p.windowWidth, g.arrayWidth - x) : g.arrayWidth - x;
    const int h = p.windowHeight > 0 ? std::min(p.windowHeight, g.arrayHeight - y) : g.arrayHeight - y;
    g.columns = arrayAxis(p.width, x, w, p.mirror);
    g.rows = arrayAxis(p.height, y, h, false);
    return g;
}

// Builds each distinct row once and lets rowOf name the one every output row uses. Patterns are
// worked out in array positions, so the window, scaling and mirroring come from the geometry
// alone.
ChartRows chartRows(const ChartParams& p)
{
    ChartRows c;
    if (p.width <= 0 || p.height <= 0)
        return c;
    c.geometry = chartGeometry(p);
    const ArrayGeometry& g = c.geometry;
    const std::size_t w = static_cast<std::size_t>(p.width);
    const std::size_t h = static_cast<std::size_t>(p.height);
    const int aw = g.arrayWidth;
    const int ah = g.arrayHeight;
    // Every row of the patterns is one of these, by output column.
    std::vector<std::uint8_t> flatRow(w * 3, 128);
    std::vector<std::uint8_t> barRow(w * 3);
    std::vector<std::uint8_t> rampRow(w * 3);
    for (std::size_t x = 0; x < w; ++x) {
        const int ax = g.columns[x];
        // Each bar covers an eighth of the array's width: with 640 columns, position 79 is still
        // in the first bar and 80 starts the second.
        const std::uint8_t* bar = kBars[std::min(ax * 8 / aw, 7)];
        std::copy_n(bar, 3, &barRow[x * 3]);
        // The ramp runs from 0 at the first array column to 255 at the last; an array one column
        // wide would divide by zero, so it gets 0.
        const auto grey = static_cast<std::uint8_t>(aw > 1 ? ax * 255 / (aw - 1) : 0);
        rampRow[x * 3] = rampRow[x * 3 + 1] = rampRow[x * 3 + 2] = grey;
    }
    // A mark on the border of the two halves that moves by four array pixels a frame: a square of
    // side `side` at (x0, y0), its top left and bottom right quarters white, the others black.
    const int side = std::max(std::min(aw, ah) / 16, 2);
    // The mark must be smaller than the array both ways, which also keeps the divisor aw - side
    // below above zero.
    const bool marked = p.pattern == Pattern::Chart && side < aw && side < ah;
    // With a 640 x 480 array the side is 30 and the start wraps at 610, so frame 153 puts the mark
    // at 612 % 610 = 2. Multiplying in 64 bits keeps large frame indices from wrapping early.
    const int x0
        = marked ? static_cast<int>((static_cast<std::uint64_t>(p.frameIndex) * 4) % (aw - side)) : 0;
    // For 480 rows this is 240 - 15 = 225, so the mark covers rows 225 to 254 and its own halves
    // meet at row 240, where bars change to ramp.
    const int y0 = std::min(ah / 2 - std::min(ah / 2, side / 2), ah - side);
    // Brightness follows exposure (512 nominal) and gain (16 per unit).
    const std::int64_t num = static_cast<std::int64_t>(std::max(p.exposure, 0)) * std::max(p.gain, 0);
    // Exposure 512 with gain 16 makes num equal to den and changes nothing. Exposure 256 turns
    // level 200 into 100, and exposure 1024 turns 128 into 256, which is held at 255.
    constexpr std::int64_t den = 512 * 16;
    std::array<std::uint8_t, 256> level{};
    for (int v = 0; v < 256; ++v)
        level[static_cast<std::size_t>(v)]
            = static_cast<std::uint8_t>(std::min<std::int64_t>(v * num / den, 255));

    // Rows by their base (flat, bars, ramp) and the part of the mark they cross (none, top, bottom).
    std::array<int, 9> made;
    // A place stays at -1 until a row of that kind is first met, so kinds the window doesn't show
    // are never built.
    made.fill(-1);
    c.rowOf.resize(h);
    for (std::size_t y = 0; y < h; ++y) {
        const int ay = g.rows[y];
        int base = 0;
        switch (p.pattern) {
        case Pattern::FlatGrey:
            base = 0;
            break;
        case Pattern::ColourBars:
            base = 1;
            break;
        case Pattern::GreyRamp:
            base = 2;
            break;
        case Pattern::Chart:
            base = ay < ah / 2 ? 1 : 2;
            break;
        }
        // The part is 1 in the upper half of the mark, 2 in the lower half and 0 outside it or
        // when there is no mark.
        const int part = marked && ay >= y0 && ay < y0 + side ? ((ay - y0) < side / 2 ? 1 : 2) : 0;
        int& index = made[static_cast<std::size_t>(base * 3 + part)];
        if (index < 0) {
            std::vector<std::uint8_t> row = base == 0 ? flatRow : base == 1 ? barRow : rampRow;
            if (part != 0)
                for (std::size_t x = 0; x < w; ++x) {
                    const int ax = g.columns[x];
                    // The upper part is white on the left and black on the right, the lower part
                    // the other way round. The test uses the array column, so a mirrored picture
                    // mirrors the mark too.
                    if (ax >= x0 && ax < x0 + side)
                        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2]
                            = ((ax - x0) < side / 2) == (part == 1) ? 255 : 0;
                }
            // Brightness comes last so that it acts on the mark as well as on the pattern.
            if (num != den)
                for (std::uint8_t& v : row)
                    v = level[v];
            // The index is taken before the row is added, and being a reference it also fills the
            // place in made for later rows.
            index = static_cast<int>(c.rows.size());
            c.rows.push_back(std::move(row));
        }
        c.rowOf[y] = index;
    }
    return c;
}

// Expands the shared rows into one whole picture. For a size of zero or less chartRows gives no
// rows, so the result is empty.
std::vector<std::uint8_t> renderChart(const ChartParams& p)
{
    const ChartRows c = chartRows(p);
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(p.width, 0)) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * c.rowOf.size());
    for (std::size_t y = 0; y < c.rowOf.size(); ++y) {
        const std::vector<std::uint8_t>& row = c.rows[static_cast<std::size_t>(c.rowOf[y])];
        std::copy(row.begin(), row.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
    }
    return rgb;
}

namespace {

// A row's pixels, packed R, G, B bytes or R | G << 8 | B << 16 words, read as R, G, B.
struct Rgb {
    int r, g, b;
    int operator[](int c) const { return c == 0 ? r : c == 1 ? g : b; }
};

// BytePixels and PackedPixels offer the same two calls, so the row encoders below are written once
// as templates for both layouts.
struct BytePixels {
    const std::uint8_t* p;
    Rgb operator()(std::size_t x) const { return { p[x * 3], p[x * 3 + 1], p[x * 3 + 2] }; }
    int channel(std::size_t x, int c) const { return p[x * 3 + static_cast<std::size_t>(c)]; }
};

struct PackedPixels {
    const std::uint32_t* p;
    Rgb operator()(std::size_t x) const
    {
        const std::uint32_t v = p[x];
        // Blue is taken without a mask, so the word's top byte has to be zero.
        return { int(v & 0xFF), int((v >> 8) & 0xFF), int(v >> 16) };
    }
    int channel(std::size_t x, int c) const { return int((p[x] >> (8 * c)) & 0xFF); }
};

// The weights add up to 256, so grey keeps its level: 255 * 256 >> 8 = 255.
int luma(Rgb px)
{
    return std::clamp((77 * px.r + 150 * px.g + 29 * px.b) >> 8, 0, 255);
}

// The weights add up to zero, so every grey gives 128. Pure blue gives 127 + 128 = 255, and yellow
// gives -128 + 128 = 0, as the shift rounds down.
int blueDifference(Rgb px)
{
    return std::clamp(((-43 * px.r - 85 * px.g + 128 * px.b) >> 8) + 128, 0, 255);
}

// Weights adding up to zero again put greys at 128; pure red reaches 255 and cyan 0.
int redDifference(Rgb px)
{
    return std::clamp(((128 * px.r - 107 * px.g - 21 * px.b) >> 8) + 128, 0, 255);
}

// Pairs of pixels share their colour differences; a last odd pixel is left out (zero).
template <typename Pixels> void encodeYuvRow(Pixels pixels, std::size_t w, int order, std::uint8_t* out)
{
    std::size_t x = 0;
    for (; x + 1 < w; x += 2) {
        const Rgb a = pixels(x);
        const Rgb b = pixels(x + 1);
        // Both pixels are converted first and their differences averaged after, rounding down. The
        // packed version below averages the same way, so both give the same bytes.
        const auto u = static_cast<std::uint8_t>((blueDifference(a) + blueDifference(b)) / 2);
        const auto v = static_cast<std::uint8_t>((redDifference(a) + redDifference(b)) / 2);
        const auto y0 = static_cast<std::uint8_t>(luma(a)), y1 = static_cast<std::uint8_t>(luma(b));
        std::uint8_t* q = out + x * 2;
        // The byte orders are Y U Y V for 0, Y V Y U for 1, V Y U Y for 2 and U Y V Y for 3.
        switch (order & 3) {
        case 0:
            q[0] = y0, q[1] = u, q[2] = y1, q[3] = v;
            break;
        case 1:
            q[0] = y0, q[1] = v, q[2] = y1, q[3] = u;
            break;
        case 2:
            q[0] = v, q[1] = y0, q[2] = u, q[3] = y1;
            break;
        default:
            q[0] = u, q[1] = y0, q[2] = v, q[3] = y1;
            break;
        }
    }
    if (x < w)
        out[x * 2] = out[x * 2 + 1] = 0;
}

// The same from Y | U << 8 | V << 16 per pixel.
void encodeYuvRow(const std::uint32_t* yuv, std::size_t w, int order, std::uint8_t* out)
{
    // Where Y0, U, Y1 and V go in each pair's four bytes.
    static constexpr std::uint8_t kPlace[4][4]
        = { { 0, 1, 2, 3 }, { 0, 3, 2, 1 }, { 1, 2, 3, 0 }, { 1, 0, 3, 2 } };
    // The table states the same four orders as the switch above: for order 2, Y0 goes to byte 1, U
    // to 2, Y1 to 3 and V to 0. A change to one has to be made in the other.
    const std::uint8_t* place = kPlace[order & 3];
    std::size_t x = 0;
    for (; x + 1 < w; x += 2) {
        const std::uint32_t a = yuv[x];
        const std::uint32_t b = yuv[x + 1];
        std::uint8_t* q = out + x * 2;
        q[place[0]] = static_cast<std::uint8_t>(a);
        q[place[1]] = static_cast<std::uint8_t>((((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) / 2);
        q[place[2]] = static_cast<std::uint8_t>(b);
        // V is shifted down without a mask, which relies on the top byte being zero, as yuvOfPixel
        // leaves it.
        q[place[3]] = static_cast<std::uint8_t>(((a >> 16) + (b >> 16)) / 2);
    }
    if (x < w)
        out[x * 2] = out[x * 2 + 1] = 0;
}

// Colour of a Bayer site: canonical cell B G / G R, moved by the phase.
int bayerChannel(std::size_t x, std::size_t y, int phase)
{
    // Bit 1 of the phase shifts the cell by a row and bit 0 by a column. The top row therefore
    // starts B G for phase 0, G B for 1, G R for 2 and R G for 3.
    const std::size_t r = (y ^ static_cast<std::size_t>((phase >> 1) & 1)) & 1;
    const std::size_t c = (x ^ static_cast<std::size_t>(phase & 1)) & 1;
    if (r == 0 && c == 0)
        return 2; // B (RGB index)
    if (r == 1 && c == 1)
        return 0; // R
    return 1;
}

// The samples of a Bayer row scaled to 0 ... maxValue.
template <typename Pixels, typename T>
void bayerRow(Pixels pixels, std::size_t w, std::size_t y, int phase, int maxValue, T* out)
{
    // A Bayer row alternates between just two channels, so they are looked up once per row instead
    // of per pixel.
    const int site[2] = { bayerChannel(0, y, phase), bayerChannel(1, y, phase) };
    std::size_t x = 0;
    // At 8 bits the samples are the channel values themselves, so no scaling is done.
    if (maxValue == 255) {
        for (; x + 1 < w; x += 2) {
            out[x] = static_cast<T>(pixels.channel(x, site[0]));
            out[x + 1] = static_cast<T>(pixels.channel(x + 1, site[1]));
        }
        if (x < w)
            out[x] = static_cast<T>(pixels.channel(x, site[0]));
        return;
    }
    // Scales with rounding: for 10 bits, 128 becomes (128 * 1023 + 127) / 255 = 514, and 255
    // becomes exactly 1023.
    for (; x < w; ++x)
        out[x] = static_cast<T>((pixels.channel(x, site[x & 1]) * maxValue + 127) / 255);
}

// Walks the row and hands the callback each pixel, the place of its two bytes and its column,
// which only the format with alternating colours needs.
template <typename Pixels, typename F>
void twoByteRow(Pixels pixels, std::size_t w, std::uint8_t* out, F&& pixel)
{
    for (std::size_t x = 0; x < w; ++x)
        pixel(pixels(x), out + x * 2, x);
}

// One row of the formats of whole bytes per pixel (8-bit Bayer included).
template <typename Pixels>
void encodeRow(Pixels pixels, std::size_t w, std::size_t y, int format, int order, std::uint8_t* out)
{
    switch (format) {
    case 0:
        encodeYuvRow(pixels, w, order, out);
        break;
    case 1:
        // For this format the order serves as the Bayer phase.
        bayerRow(pixels, w, y, order, 255, out);
        break;
    case 2:
        twoByteRow(pixels, w, out, [order](Rgb px, std::uint8_t* q, std::size_t) {
            // Orders 0 and 1 put red in the top five bits, 2 and 3 blue; even orders send the high
            // byte first. Red 255, green 156 and blue 0 in order 0 give 0xFC, 0xE0: green's upper
            // six bits are split three and three.
            const int first = order < 2 ? px.r : px.b;
            const int third = order < 2 ? px.b : px.r;
            const auto hi = static_cast<std::uint8_t>((first & 0xF8) | (px.g >> 5));
            const auto lo = static_cast<std::uint8_t>(((px.g << 3) & 0xE0) | (third >> 3));
            const bool highFirst = order == 0 || order == 2;
            q[0] = highFirst ? hi : lo;
            q[1] = highFirst ? lo : hi;
        });
        break;
    case 3:
        twoByteRow(pixels, w, out, [order](Rgb px, std::uint8_t* q, std::size_t x) {
            // Each pixel carries its green and, in turn by column, its red or its blue. Orders 0
            // and 2 start with red, and orders 0 and 1 put green first.
            const bool evenIsRed = order == 0 || order == 2;
            const bool red = (x % 2 == 0) == evenIsRed;
            const auto chroma = static_cast<std::uint8_t>(red ? px.r : px.b);
            const auto green = static_cast<std::uint8_t>(px.g);
            const bool gFirst = order < 2;
            q[0] = gFirst ? green : chroma;
            q[1] = gFirst ? chroma : green;
        });
        break;
    case 4:
        twoByteRow(pixels, w, out, [order](Rgb px, std::uint8_t* q, std::size_t) {
            // Five bits per colour with the top bit zero, so white is 0x7F, 0xFF. Green is split
            // into two bits above and three below. Only order 0 sends the high byte first.
            const auto hi = static_cast<std::uint8_t>(((px.r >> 3) << 2) | (px.g >> 6));
            const auto lo = static_cast<std::uint8_t>((((px.g >> 3) & 7) << 5) | (px.b >> 3));
            q[0] = order == 0 ? hi : lo;
            q[1] = order == 0 ? lo : hi;
        });
        break;
    default:
        twoByteRow(pixels, w, out, [order](Rgb px, std::uint8_t* q, std::size_t) {
            // Four bits per colour are kept. Red 0xA0, green 0xB0 and blue 0xC0 give 0x0A 0xBC for
            // order 0, 0xCB 0x0A for 1, 0xC0 0xAB for 2 and 0xA0 0xCB for 3.
            const int r = px.r & 0xF0, g = px.g & 0xF0, b = px.b & 0xF0;
            switch (order) {
            case 0:
                q[0] = static_cast<std::uint8_t>(r >> 4);
                q[1] = static_cast<std::uint8_t>(g | (b >> 4));
                break;
            case 1:
                q[0] = static_cast<std::uint8_t>(b | (g >> 4));
                q[1] = static_cast<std::uint8_t>(r >> 4);
                break;
            case 2:
                q[0] = static_cast<std::uint8_t>(b);
                q[1] = static_cast<std::uint8_t>(r | (g >> 4));
                break;
            default:
                q[0] = static_cast<std::uint8_t>(r);
                q[1] = static_cast<std::uint8_t>(b | (g >> 4));
                break;
            }
        });
        break;
    }
}

// Rows alike are made once: a later row of the same id (and Bayer row parity) copies the first.
class RowReuse {
public:
    // The earlier row like row y, or -1 (then y is remembered for its id).
    std::ptrdiff_t earlier(int id, std::size_t y, bool byParity)
    {
        // A negative id means the row isn't known to match another, so it is always made.
        if (id < 0)
            return -1;
        // Bayer rows of one picture row still differ between even and odd lines, as they sample
        // other colours. Id 3 thus uses place 6 on even rows and 7 on odd ones; formats without
        // parity use place 6 for both.
        const std::size_t key = static_cast<std::size_t>(id) * 2 + (byParity ? (y & 1) : 0);
        if (key >= first_.size())
            first_.resize(key + 1, -1);
        if (first_[key] >= 0)
            return first_[key];
        first_[key] = static_cast<std::ptrdiff_t>(y);
        return -1;
    }

private:
    // By id and parity, the first row made, or -1 while there is none.
    std::vector<std::ptrdiff_t> first_;
};

void packRaw(const std::vector<std::uint16_t>& samples, RawPacking raw, std::vector<std::uint8_t>& out)
{
    const std::size_t n = samples.size();
    if (raw == RawPacking::Packed10) {
        // Four samples make five bytes, counted through the whole picture and not row by row; up
        // to three samples left at the end are not written.
        out.resize(n / 4 * 5);
        for (std::size_t g = 0; g < n / 4; ++g) {
            std::uint8_t low = 0;
            for (int k = 0; k < 4; ++k) {
                const int s = samples[g * 4 + static_cast<std::size_t>(k)];
                // The upper eight bits get a byte of their own and the lower two go to the fifth
                // byte, the first sample's at the top. A first sample of 514 gives 128 and adds
                // 0x80 to that byte.
                out[g * 5 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(s >> 2);
                low |= static_cast<std::uint8_t>((s & 3) << (6 - 2 * k));
            }
            out[g * 5 + 4] = low;
        }
        return;
    }
    out.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // The upper eight of twelve bits come first, then the lower four in a byte of their own:
        // 2056 (0x808) gives 0x80, 0x08.
        out[i * 2] = static_cast<std::uint8_t>(samples[i] >> 4);
        out[i * 2 + 1] = static_cast<std::uint8_t>(samples[i] & 0x0F);
    }
}

std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgb, int w, int h, int quality)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // Starting from a null pointer makes the library allocate the buffer and grow it as needed.
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library takes a non-const row but only reads it. Writing a line advances
        // next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * w * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // The buffer's address and size are final only after this call, so the copy is made below it.
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    // Destroying the compressor doesn't release the output buffer; it belongs to the caller.
    std::free(mem);
    return out;
}

// Presents a finished R, G, B picture as rows. It borrows the pixels, so they must stay in place
// while it is used.
class WholePicture : public PictureRows {
public:
    WholePicture(const std::uint8_t* rgb, std::size_t width)
        : rgb_(rgb)
        , rowBytes_(width * 3)
    {
    }
    const std::uint8_t* row(int y) override { return rgb_ + static_cast<std::size_t>(y) * rowBytes_; }

private:
    const std::uint8_t* rgb_;
    std::size_t rowBytes_;
};

} // namespace

// Uses the same conversions as the row encoder, so a picture whose rows come as Y, U, V encodes to
// the same bytes as one converted there. It depends on the pixel alone, as prepareRows asks of a
// form.
std::uint32_t yuvOfPixel(std::uint32_t rgb)
{
    const Rgb px{ int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF) };
    return std::uint32_t(luma(px)) | std::uint32_t(blueDifference(px)) << 8
        | std::uint32_t(redDifference(px)) << 16;
}

// Encodes row by row, reusing rows that are alike. On a bad size or format the output is cleared,
// so a caller can tell failure from the bytes alone.
bool encodeFrameRows(
    PictureRows& rows, int width, int height, const FrameEncoding& e, std::vector<std::uint8_t>& out)
{
    if (width <= 0 || height <= 0 || e.format < 0 || e.format > 6) {
        out.clear();
        return false;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const int order = e.order & 3;
    RowReuse reuse;
    if (e.format == 6) {
        // JPEG is made from the whole picture as bytes, so the rows are gathered first and none
        // are reused.
        std::vector<std::uint8_t> rgb(w * h * 3);
        for (std::size_t y = 0; y < h; ++y)
            std::copy_n(rows.row(static_cast<int>(y)), w * 3, rgb.data() + y * w * 3);
        out = encodeJpeg(rgb.data(), width, height, std::clamp(e.jpegQuality, 1, 100));
        return !out.empty();
    }
    if (e.format == 1 && e.raw != RawPacking::None) {
        const int maxValue = e.raw == RawPacking::Packed10 ? 1023 : 4095;
        // Samples are gathered unpacked because a group of four may run over the end of a row;
        // packRaw then packs them all at once.
        std::vector<std::uint16_t> samples(w * h);
        for (std::size_t y = 0; y < h; ++y) {
            std::uint16_t* row = samples.data() + y * w;
            // Parity counts here, as the two kinds of Bayer row take different channels from the
            // same pixels.
            const std::ptrdiff_t like = reuse.earlier(rows.id(static_cast<int>(y)), y, true);
            if (like >= 0)
                std::copy_n(samples.data() + static_cast<std::size_t>(like) * w, w, row);
            else if (const std::uint32_t* packed = rows.packedRow(static_cast<int>(y)))
                bayerRow(PackedPixels{ packed }, w, y, order, maxValue, row);
            else
                bayerRow(BytePixels{ rows.row(static_cast<int>(y)) }, w, y, order, maxValue, row);
        }
        packRaw(samples, e.raw, out);
        return !out.empty();
    }
    // 8-bit Bayer has one byte per pixel, the other formats that get here have two.
    const std::size_t rowBytes = w * (e.format == 1 ? 1 : 2);
    // Kept storage is written over, not cleared first.
    out.resize(rowBytes * h);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* row = out.data() + y * rowBytes;
        const std::ptrdiff_t like = reuse.earlier(rows.id(static_cast<int>(y)), y, e.format == 1);
        // For format 0 yuvRow is asked first, since rows already in Y, U, V are given by it alone.
        // Null there leads to the packed words, and null again to plain bytes.
        const std::uint32_t* yuv = nullptr;
        if (like >= 0)
            std::memcpy(row, out.data() + static_cast<std::size_t>(like) * rowBytes, rowBytes);
        else if (e.format == 0 && (yuv = rows.yuvRow(static_cast<int>(y))) != nullptr)
            encodeYuvRow(yuv, w, order, row);
        else if (const std::uint32_t* packed = rows.packedRow(static_cast<int>(y)))
            encodeRow(PackedPixels{ packed }, w, y, e.format, order, row);
        else
            encodeRow(BytePixels{ rows.row(static_cast<int>(y)) }, w, y, e.format, order, row);
    }
    return true;
}

std::vector<std::uint8_t> encodeFrame(
    const std::vector<std::uint8_t>& rgb, int width, int height, const FrameEncoding& e)
{
    // The needed size is worked out in size_t, so a large picture doesn't overflow int; a buffer
    // too short gives an empty result.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3)
        return {};
    std::vector<std::uint8_t> out;
    // The picture is already whole here, so JPEG takes it directly and spares the copy
    // encodeFrameRows would make.
    if (e.format == 6) {
        out = encodeJpeg(rgb.data(), width, height, std::clamp(e.jpegQuality, 1, 100));
        return out;
    }
    WholePicture rows(rgb.data(), static_cast<std::size_t>(width));
    encodeFrameRows(rows, width, height, e, out);
    return out;
}

} // namespace grabline
