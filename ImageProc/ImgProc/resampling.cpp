// Resampling of RGB24 images, single-channel and single-bit views, and the RGB444 and RGB 4:2:2
// frame formats.
#include "ImageProc/ImgProc/resampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

// Pixel access of a filled-row image with clamped coordinates.
struct FilledImage {
    // Borrowed, not owned: the image must outlive this view.
    const std::uint8_t* base;
    int w, h;
    std::size_t stride;
    FilledImage(const std::uint8_t* b, int width, int height) : base(b), w(width), h(height), stride(filledStride(width)) {}
    // Clamping lets the interpolators ask for the neighbour at x + 1 or y + 1 without an edge
    // test: at the last column or row they get the edge pixel again. It also absorbs zoom
    // positions outside the frame.
    const std::uint8_t* at(long long x, long long y) const
    {
        x = std::clamp<long long>(x, 0, w - 1);
        y = std::clamp<long long>(y, 0, h - 1);
        return base + y * stride + 3 * x;
    }
};

bool sizesValid(const std::uint8_t* src, const std::uint8_t* dst, int sw, int sh, int dw, int dh)
{
    return src && dst && sw > 0 && sh > 0 && dw > 0 && dh > 0;
}

// The 8.8 fixed-point interpolation shared by the fixed resize and the zoom.
inline std::uint8_t fixedBlend(const FilledImage& s, long long ix, long long iy, int fx, int fy, int k)
{
    // The four weights sum to 256 * 256, so the shift by 16 restores the byte range. With fy = 0,
    // fx = 64, left 100 and right 200, the sum is (200 * 64 + 100 * 192) * 256 and the result 125.
    // The fraction is cut off, not rounded.
    const long long v = s.at(ix + 1, iy + 1)[k] * fy * fx + s.at(ix, iy + 1)[k] * fy * (256 - fx)
        + s.at(ix + 1, iy)[k] * (256 - fy) * fx + s.at(ix, iy)[k] * (256 - fy) * (256 - fx);
    return static_cast<std::uint8_t>(std::min<long long>(255, v >> 16));
}

// Calls f with each pixel's address and its index, in ascending order. The index lets copying
// callers find the matching source pixel. A null img results in no calls, so callers need to check
// only their source.
template <typename F>
void forEachPacked(std::uint8_t* img, int w, int h, F f)
{
    const std::size_t n = packedImageBytes(w, h) / 3;
    for (std::size_t i = 0; img && i < n; ++i)
        f(img + 3 * i, i);
}

} // namespace

void ResizeRgb24Bilinear(const std::uint8_t* src, std::uint8_t* dst, int sw, int sh, int dw, int dh)
{
    if (!sizesValid(src, dst, sw, sh, dw, dh))
        return;
    const FilledImage s(src, sw, sh);
    // Source pixels per destination pixel. Doubling a width of 4 to 8 gives sx = 0.5, so x = 3
    // maps to 1.5: x0 = 1 and dx = 0.5, an equal mix of columns 1 and 2.
    const double sx = static_cast<double>(sw) / dw, sy = static_cast<double>(sh) / dh;
    const std::size_t ds = filledStride(dw);
    for (int y = 0; y < dh; ++y) {
        const double fy = y * sy;
        const int y0 = static_cast<int>(std::floor(fy));
        const double dy = fy - y0;
        for (int x = 0; x < dw; ++x) {
            const double fx = x * sx;
            const int x0 = static_cast<int>(std::floor(fx));
            const double dx = fx - x0;
            std::uint8_t* out = dst + y * ds + 3 * static_cast<std::size_t>(x);
            for (int k = 0; k < 3; ++k) {
                const double v = s.at(x0 + 1, y0 + 1)[k] * dy * dx + s.at(x0, y0 + 1)[k] * dy * (1 - dx)
                    + s.at(x0 + 1, y0)[k] * (1 - dy) * dx + s.at(x0, y0)[k] * (1 - dy) * (1 - dx);
                // Adding 0.5 before the floor rounds to nearest, whereas the fixed-point resize
                // truncates; the two can differ by a level on the same input.
                out[k] = static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
            }
        }
    }
}

void ResizeRgb24Nearest(const std::uint8_t* src, std::uint8_t* dst, int sw, int sh, int dw, int dh)
{
    if (!sizesValid(src, dst, sw, sh, dw, dh))
        return;
    const FilledImage s(src, sw, sh);
    const double sx = static_cast<double>(sw) / dw, sy = static_cast<double>(sh) / dh;
    const std::size_t ds = filledStride(dw);
    for (int y = 0; y < dh; ++y) {
        const int y0 = static_cast<int>(std::floor(y * sy));
        for (int x = 0; x < dw; ++x) {
            const int x0 = static_cast<int>(std::floor(x * sx));
            std::memcpy(dst + y * ds + 3 * static_cast<std::size_t>(x), s.at(x0 + 1, y0 + 1), 3);
        }
    }
}

void ResizeRgb24Fixed(const std::uint8_t* src, std::uint8_t* dst, int sw, int sh, int dw, int dh)
{
    if (!sizesValid(src, dst, sw, sh, dw, dh))
        return;
    const FilledImage s(src, sw, sh);
    // Step in 1/256 source pixels, rounded down: 100 to 300 columns gives 85, not 85.33. Positions
    // therefore never run ahead of the exact ones; column 299 maps to 25415 >> 8 = 99. An
    // enlargement beyond 256 times makes the step 0, which repeats the first column. The 64-bit
    // type keeps the products from overflowing an int.
    const long long stepX = (static_cast<long long>(sw) * 256) / dw;
    const long long stepY = (static_cast<long long>(sh) * 256) / dh;
    const std::size_t ds = filledStride(dw);
    for (int Y = 0; Y < dh; ++Y) {
        const long long py = stepY * Y;
        for (int X = 0; X < dw; ++X) {
            const long long px = stepX * X;
            std::uint8_t* out = dst + Y * ds + 3 * static_cast<std::size_t>(X);
            for (int k = 0; k < 3; ++k)
                out[k] = fixedBlend(s, px >> 8, py >> 8, static_cast<int>(px & 255), static_cast<int>(py & 255), k);
        }
    }
}

void ZoomRectRgb24Fixed(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int x0, int y0, int x1, int y1)
{
    if (!sizesValid(src, dst, w, h, w, h))
        return;
    const FilledImage s(src, w, h);
    // First finds the width the whole frame would have once the span fills it, then the step for
    // that width. For size 640 and span 320 that is 1280 and 640 * 256 / 1280 = 128, half a source
    // pixel per output pixel. The two lower limits of 1 prevent division by zero, for an empty
    // span and for a span larger than size squared.
    auto step = [](long long size, long long a, long long b) {
        const long long span = std::max<long long>(std::llabs(b - a), 1);
        return (size * 256) / std::max<long long>((size * size) / span, 1);
    };
    const long long stepX = step(w, x0, x1), stepY = step(h, y0, y1);
    const std::size_t ds = filledStride(w);
    for (int Y = 0; Y < h; ++Y) {
        const long long py = stepY * Y;
        // The origin is a whole number of pixels, so it adds nothing to the fraction and py & 255
        // below remains valid. With y0 = 10 and py = 384, iy is 2944 >> 8 = 11 and the fraction
        // 128.
        const long long iy = (py + static_cast<long long>(y0) * 256) >> 8;
        for (int X = 0; X < w; ++X) {
            const long long px = stepX * X;
            const long long ix = (px + static_cast<long long>(x0) * 256) >> 8;
            std::uint8_t* out = dst + Y * ds + 3 * static_cast<std::size_t>(X);
            for (int k = 0; k < 3; ++k)
                out[k] = fixedBlend(s, ix, iy, static_cast<int>(px & 255), static_cast<int>(py & 255), k);
        }
    }
}

void ChannelToGrey(std::uint8_t* img, int w, int h, int ch)
{
    if (ch < 0 || ch > 2)
        return;
    // The channel value is passed to memset before the pixel is overwritten, so the source channel
    // may be one of the bytes replaced.
    forEachPacked(img, w, h, [ch](std::uint8_t* px, std::size_t) { std::memset(px, px[ch], 3); });
}

void ChannelToGreyCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int ch)
{
    if (!src || ch < 0 || ch > 2)
        return;
    forEachPacked(dst, w, h, [&](std::uint8_t* px, std::size_t i) { std::memset(px, src[3 * i + ch], 3); });
}

void GreenBitPlaneToMask(std::uint8_t* img, int w, int h, int b)
{
    // Wraps b into 0..31, also for negative values: 33 becomes 1 and -1 becomes 31. Positions 8 to
    // 31 lie above the green byte and give a black image.
    const int bit = ((b % 32) + 32) % 32;
    forEachPacked(img, w, h, [bit](std::uint8_t* px, std::size_t) {
        std::memset(px, ((static_cast<unsigned>(px[1]) >> bit) & 1u) ? 255 : 0, 3);
    });
}

void Raw16BitPlaneToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int b)
{
    if (!src)
        return;
    // Out-of-range bits are clamped here rather than wrapped. The sample is taken low byte first,
    // so bit 9 is bit 1 of the second byte.
    const int bit = std::clamp(b, 0, 15);
    const int byte = bit > 7 ? 1 : 0;
    forEachPacked(dst, w, h, [&](std::uint8_t* px, std::size_t i) {
        std::memset(px, ((src[2 * i + byte] >> (bit & 7)) & 1) ? 255 : 0, 3);
    });
}

void Rgb24GreenTo8Bit(std::uint8_t* img, int w, int h)
{
    const std::size_t n = packedImageBytes(w, h) / 3;
    // Works in place because index i never passes 3i + 1, the byte being read. The grey image
    // fills the first n bytes; the rest of the buffer keeps its old contents.
    for (std::size_t i = 0; img && i < n; ++i)
        img[i] = img[3 * i + 1];
}

void Rgb24GreenTo8BitCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    const std::size_t n = packedImageBytes(w, h) / 3;
    for (std::size_t i = 0; src && dst && i < n; ++i)
        dst[i] = src[3 * i + 1];
}

void Rgb444ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order)
{
    if (!src || order < 0 || order > 3)
        return;
    // Both helpers put a 4-bit value into the upper nibble: lo(0x5C) is 0xC0 and hi(0x5C) is 0x50.
    // The low nibble stays 0, so the brightest output is 0xF0.
    auto lo = [](int v) { return static_cast<std::uint8_t>((v & 0x0F) * 16); };
    auto hi = [](int v) { return static_cast<std::uint8_t>(v & 0xF0); };
    forEachPacked(dst, w, h, [&](std::uint8_t* px, std::size_t i) {
        const int b0 = src[2 * i], b1 = src[2 * i + 1];
        std::uint8_t r, g, b;
        // The order picks which nibble feeds which colour. For order 0 the bytes 0x0A, 0x5C give r
        // = 0xA0, g = 0x50, b = 0xC0. The range check above leaves only order 3 for the default
        // branch, so the colours are set in every case.
        switch (order) {
        case 0:
            r = lo(b0), g = hi(b1), b = lo(b1);
            break;
        case 1:
            r = lo(b1), g = lo(b0), b = hi(b0);
            break;
        case 2:
            r = hi(b1), g = lo(b1), b = hi(b0);
            break;
        default:
            r = hi(b0), g = lo(b1), b = hi(b1);
            break;
        }
        px[0] = b;
        px[1] = g;
        px[2] = r;
    });
}

void Rgb422ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order)
{
    if (!src || !dst || order < 0 || order > 3 || w <= 0 || h <= 0)
        return;
    // Orders 0 and 1 have green in the first byte of a pixel, 2 and 3 in the second. Even orders
    // carry red in the even columns, odd orders blue.
    const int gByte = order < 2 ? 0 : 1;
    const int cByte = 1 - gByte;
    const bool evenIsRed = order == 0 || order == 2;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + static_cast<std::size_t>(y) * w * 2;
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * w * 3;
        int evenChroma = 0;
        // Pixel 0 has only its own colour byte, so the missing one is borrowed from pixel 1. A
        // one-column image has no such neighbour and uses 0.
        int oddChroma = w > 1 ? row[2 + cByte] : 0;
        for (int x = 0; x < w; ++x) {
            // Only one of the two values is refreshed per pixel; the other is carried over from
            // the pixel to the left. Pixel 2 thus combines its own byte with that of pixel 1.
            if (x % 2 == 0)
                evenChroma = row[2 * x + cByte];
            else
                oddChroma = row[2 * x + cByte];
            const int r = evenIsRed ? evenChroma : oddChroma;
            const int b = evenIsRed ? oddChroma : evenChroma;
            out[3 * x] = static_cast<std::uint8_t>(b);
            out[3 * x + 1] = row[2 * x + gByte];
            out[3 * x + 2] = static_cast<std::uint8_t>(r);
        }
    }
}

} // namespace imgproc
