// The small 8-bit palette bitmap of the shaded button and the shading patterns drawn into it.
#include "tessel/ui/shade_dib.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <QImage>
#include <QPainter>

#include "platform/core/file_replace.h"

namespace tessel {
namespace {

// Keeps a bitmap as one memory block: a 40-byte header, the palette of four-byte entries, then the
// pixel rows from the bottom up. Create must succeed before there is anything to fill. drawShading
// writes only palette indices and the palette functions decide their colours, so pattern and tint
// can be set in either order. Draw hands the block to Qt, and SaveBmp puts a file header before
// it.
constexpr int kHeaderSize = 40;

void put32(std::uint8_t* p, std::uint32_t v)
{
    // Writes the low byte first whatever the machine's byte order, as the BMP format requires.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

bool CShadeDib::Create(int width, int height, int bits)
{
    // Freed before the checks, so a refused size or depth leaves the bitmap empty rather than with
    // its old picture.
    Free();
    if (width < 0 || height < 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return false;
    // Rows are padded to a multiple of four bytes: 10 pixels of 8 bits take 12.
    const long long stride = (static_cast<long long>(width) * bits + 31) / 32 * 4;
    const int entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    const long long size = kHeaderSize + 4LL * entries + stride * height;
    if (size > std::numeric_limits<int>::max())
        return false;
    // The zero fill also sets the header fields not written below, among them compression, where 0
    // means uncompressed.
    block_.assign(static_cast<std::size_t>(size), 0);
    width_ = width;
    height_ = height;
    bits_ = bits;
    stride_ = static_cast<int>(stride);
    entries_ = entries;
    std::uint8_t* h = block_.data();
    put32(h, kHeaderSize);
    put32(h + 4, static_cast<std::uint32_t>(width));
    put32(h + 8, static_cast<std::uint32_t>(height));
    put16(h + 12, 1);
    put16(h + 14, static_cast<std::uint16_t>(bits));
    put32(h + 20, static_cast<std::uint32_t>(stride * height));
    return true;
}

void CShadeDib::Free()
{
    block_.clear();
    width_ = height_ = bits_ = stride_ = entries_ = 0;
}

void CShadeDib::Clone(const CShadeDib& other)
{
    if (this != &other)
        *this = other;
}

std::uint8_t* CShadeDib::palette()
{
    return block_.data() + kHeaderSize;
}

const std::uint8_t* CShadeDib::palette() const
{
    return block_.data() + kHeaderSize;
}

void CShadeDib::SetPaletteEntry(int index, int red, int green, int blue)
{
    if (empty() || index < 0 || index >= entries_)
        return;
    std::uint8_t* e = palette() + 4 * index;
    // Palette entries are stored blue, green, red, then a zero byte.
    e[0] = static_cast<std::uint8_t>(blue);
    e[1] = static_cast<std::uint8_t>(green);
    e[2] = static_cast<std::uint8_t>(red);
    e[3] = 0;
}

void CShadeDib::SetTintPalette(std::uint32_t colour, int shift)
{
    // Brightness rises by one for every two indices, and index 12 * shift shows the colour itself:
    // with shift 10, index 120 adds 60 and takes off 60. Red is in the low byte of the colour.
    const auto channel = [&](int c, int i) { return std::clamp(c + i / 2 - 6 * shift, 0, 255); };
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int i = 0; i < entries_; ++i)
        SetPaletteEntry(i, channel(r, i), channel(g, i), channel(b, i));
}

void CShadeDib::SetGreyPalette()
{
    for (int i = 0; i < entries_; ++i) {
        // Spreads the greys over the full range whatever the palette size: 16 entries go up in
        // steps of 17.
        const int grey = entries_ > 1 ? i * 255 / (entries_ - 1) : 0;
        SetPaletteEntry(i, grey, grey, grey);
    }
}

void CShadeDib::Fill(std::uint8_t value)
{
    if (!empty())
        std::fill(block_.begin() + kHeaderSize + 4 * entries_, block_.end(), value);
}

std::uint8_t* CShadeDib::row(int yFromBottom)
{
    // There is no bounds check, so the caller must keep yFromBottom within 0..height-1.
    return block_.data() + kHeaderSize + 4 * entries_ + static_cast<std::size_t>(stride_) * yFromBottom;
}

const std::uint8_t* CShadeDib::row(int yFromBottom) const
{
    return block_.data() + kHeaderSize + 4 * entries_ + static_cast<std::size_t>(stride_) * yFromBottom;
}

void CShadeDib::SetPixelIndex(int x, int y, std::uint8_t value)
{
    if (bits_ != 8 || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // Callers count y from the top but rows are stored from the bottom, so y 0 is row height-1.
    row(height_ - 1 - y)[x] = value;
}

std::uint8_t CShadeDib::pixelIndex(int x, int yFromTop) const
{
    if (bits_ != 8 || x < 0 || yFromTop < 0 || x >= width_ || yFromTop >= height_)
        return 0;
    return row(height_ - 1 - yFromTop)[x];
}

QColor CShadeDib::paletteColour(int index) const
{
    if (empty() || index < 0 || index >= entries_)
        return {};
    const std::uint8_t* e = palette() + 4 * index;
    return QColor(e[2], e[1], e[0]);
}

void CShadeDib::Draw(QPainter& painter, int x, int y) const
{
    if (bits_ != 8 || width_ == 0 || height_ == 0)
        return;
    // QImage uses the block's memory here without copying it, so the block must stay unchanged
    // until drawing is done. Its first row is the bottom one, hence the vertical mirroring below.
    QImage image(row(0), width_, height_, stride_, QImage::Format_Indexed8);
    QList<QRgb> colours(entries_);
    for (int i = 0; i < entries_; ++i)
        colours[i] = paletteColour(i).rgb();
    image.setColorTable(colours);
    painter.drawImage(x, y, image.mirrored(false, true));
}

int CShadeDib::SaveBmp(const std::string& path, int* error) const
{
    if (path.empty() || empty()) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    std::uint8_t header[14] = {'B', 'M'};
    put32(header + 2, static_cast<std::uint32_t>(block_.size() + 14));
    // Offset of the pixels in the file: 14 + 40 + 1024 = 1078 for an 8-bit bitmap.
    put32(header + 10, static_cast<std::uint32_t>(kHeaderSize + 4 * entries_ + 14));
    platform::ReplacingFile out(path);
    out.write(header, sizeof header);
    out.write(block_.data(), block_.size());
    const int failed = out.commit();
    if (error)
        *error = failed;
    return failed == 0 ? 1 : 0;
}

void drawShading(CShadeDib& dib, int kind, int granularity, const ShadeRandom& random)
{
    if (dib.bits() != 8)
        return;
    const int W = dib.width();
    const int H = dib.height();
    const int g = granularity & 0xFF;
    const int lo = g;
    const int hi = 255 - g;
    // Scales random numbers of 0..32767 so that grain falls within -g..g. With g 10, d is 1638 and
    // random() / d is 0..20.
    const int d = g == 0 ? 32767 : 32767 / (2 * g);
    const auto grain = [&] { return random() / d - g; };
    // Rows from the bottom, columns from the left; values wrap in a byte.
    const auto forEach = [&](auto value) {
        // An empty picture never reaches the value function, so its divisions by W and H need no
        // check of their own. The old index is passed along, which lets a second pass build on the
        // first.
        for (int y = 0; y < H; ++y) {
            std::uint8_t* row = dib.row(y);
            for (int x = 0; x < W; ++x)
                row[x] = static_cast<std::uint8_t>(value(x, y, row[x]));
        }
    };
    // The cube is flat around the middle and steep near both ends, which gives a broad even band
    // between a dark and a bright edge.
    const auto cube = [](int t) { return t * t * t / 16384; };
    const auto metal = [&](int factor) {
        forEach([&](int, int y, int) { return cube(y * 255 / H - 127) * factor / 128 + 128 + grain(); });
    };
    switch (kind) {
    case 1: {
        const int k = (hi - lo) / 2;
        forEach([&](int x, int y, int) { return lo + k * y / H + k * (W - x) / W + grain(); });
        break;
    }
    case 2:
        forEach([&](int, int y, int) { return lo + (hi - lo) * y / H + grain(); });
        break;
    case 3:
        forEach([&](int x, int, int) { return lo + (hi - lo) * (W - x) / W + grain(); });
        break;
    case 4:
        metal(128 - g);
        break;
    case 5:
        forEach([&](int x, int, int) { return cube((W - x) * 255 / W - 127) * (128 - g) / 128 + 128 + grain(); });
        break;
    case 6:
        forEach([&](int x, int y, int) {
            const int v = (cube(y * 255 / H - 127) + cube((W - x) * 255 / W - 127)) * (128 - g) / 128 + 128;
            // Two cubes together can leave the byte range, so the sum is limited before the grain
            // is added; otherwise it would wrap from dark to bright.
            return std::clamp(v, lo, hi) + grain();
        });
        break;
    case 7: {
        // The factor leaves room for grain twice, because the rim pass below adds it again.
        metal(128 - 2 * g);
        const int s = std::min(W / 6, 16);
        const long long q = static_cast<long long>(H) * H / 4;
        // Narrower than 6 or lower than 2 pixels: the rim formula has no room, so no rim.
        if (s > 0 && q > 0) {
            forEach([&](int x, int y, int v) {
                const long long dy = y - H / 2;
                const long long dx = x - W / 2;
                // The rim's inner edge is a parabola: s pixels wide at mid-height, narrowing to
                // nothing at top and bottom. With W 96 and H 40, s is 16 and e runs from 32 in the
                // middle to 48 at the bottom row. The right rim darkens towards the border, the
                // left one brightens.
                const long long e = (W / 2 - s) + dy * dy * s / q;
                if (dx > e)
                    v = lo + (W - x) * 128 / s;
                if (dx + e < 0)
                    v = hi - x * 128 / s;
                return v + grain();
            });
        }
        break;
    }
    case 8: {
        // The strokes are drawn on zero because the closing pass adds its gradient and grain to
        // whatever is there.
        dib.Fill(0);
        const int xStep = 32767 / std::max(W, 1);
        const int yStep = 32767 / std::max(H, 1);
        const int lengthStep = std::min(W, H) > 0 ? 32767 / std::min(W, H) : 0;
        // An empty picture (or one wider than the random range) gets no strokes.
        if (xStep > 0 && yStep > 0 && lengthStep > 0) {
            for (int n = 0; n < 200; ++n) {
                const int x0 = random() / xStep;
                const int y0 = random() / yStep;
                const int length = random() / lengthStep / 2;
                // Stroke levels are even numbers from 0 to 80 for random numbers up to 32767.
                const auto level = static_cast<std::uint8_t>(2 * (random() / 819));
                for (int i = 0; i < length; ++i) {
                    if (x0 - i > 0 && y0 + i < H)
                        dib.SetPixelIndex(x0 - i, y0 + i, level);
                    if (x0 + i < W && y0 - i > 0)
                        dib.SetPixelIndex(W - x0 + i, y0 - i, level);
                }
            }
        }
        const int k = (hi - lo - 40) / 2;
        forEach([&](int, int y, int v) { return v + k * y / H + random() / d; });
        break;
    }
    default:
        forEach([&](int, int, int) { return random() / d + 128 - g; });
        break;
    }
}

}  // namespace tessel
