// Two-byte RGB frame formats, packed RGB444, panel depth emulation and grey conversions.
#include "ImageProc/ImgProc/pixel_formats.h"

#include <cstddef>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

using std::size_t;
using std::uint8_t;

bool valid(const void* a, const void* b, int w, int h)
{
    return a && b && w > 0 && h > 0;
}

inline size_t rowStart(int y, int stride)
{
    return static_cast<size_t>(y) * static_cast<size_t>(stride);
}

// Walks two-byte pixels (rows of 2w bytes) into RGB24 rows of the given stride.
template <class Unpack>
void unpackTwoByte(const uint8_t* src, uint8_t* dst, int w, int h, int dstStride, Unpack unpack)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, 2 * w);
        uint8_t* d = dst + rowStart(y, dstStride);
        for (int x = 0; x < w; ++x, s += 2, d += 3)
            unpack(s, d);
    }
}

void rgb565(const uint8_t* src, uint8_t* dst, int w, int h, int order, int dstStride)
{
    if (order < 0 || order > 3)
        order = 3;
    const bool lowFirst = order == 1 || order == 3;
    const bool firstIsRed = order < 2;
    unpackTwoByte(src, dst, w, h, dstStride, [&](const uint8_t* s, uint8_t* d) {
        const int hi = lowFirst ? s[1] : s[0];
        const int lo = lowFirst ? s[0] : s[1];
        const uint8_t first = static_cast<uint8_t>(hi & 0xF8);
        const uint8_t third = static_cast<uint8_t>((lo << 3) & 0xFF);
        d[0] = firstIsRed ? third : first;
        d[1] = static_cast<uint8_t>(((hi << 5) & 0xFF) + ((lo & 0xE0) >> 3));
        d[2] = firstIsRed ? first : third;
    });
}

template <int MaskB, int MaskG, int MaskR>
void maskImage(const uint8_t* src, uint8_t* dst, int w, int h)
{
    const int stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, stride);
        uint8_t* d = dst + rowStart(y, stride);
        for (int x = 0; x < 3 * w; x += 3) {
            d[x] = static_cast<uint8_t>(s[x] & MaskB);
            d[x + 1] = static_cast<uint8_t>(s[x + 1] & MaskG);
            d[x + 2] = static_cast<uint8_t>(s[x + 2] & MaskR);
        }
    }
}

} // namespace

void Rgb565ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (valid(src, dst, w, h))
        rgb565(src, dst, w, h, order, filledStride(w));
}

void Rgb565BeToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Rgb565ToRgb24(src, dst, w, h, 0);
}

void Rgb565BeToRgb24Tight(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (valid(src, dst, w, h))
        rgb565(src, dst, w, h, 0, packedStride(w));
}

void Rgb555ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (!valid(src, dst, w, h))
        return;
    const bool lowFirst = order != 0;
    unpackTwoByte(src, dst, w, h, filledStride(w), [&](const uint8_t* s, uint8_t* d) {
        const int hi = lowFirst ? s[1] : s[0];
        const int lo = lowFirst ? s[0] : s[1];
        d[0] = static_cast<uint8_t>((lo << 3) & 0xFF);
        d[1] = static_cast<uint8_t>(((hi << 6) & 0xFF) + ((lo & 0xE0) >> 2));
        d[2] = static_cast<uint8_t>((hi & 0x7C) << 1);
    });
}

void Rgb555BeToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Rgb555ToRgb24(src, dst, w, h, 0);
}

void Rgb24ToRgb565(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const int stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, stride);
        uint8_t* d = dst + rowStart(y, 2 * w);
        for (int x = 0; x < w; ++x, s += 3, d += 2) {
            d[0] = static_cast<uint8_t>((s[2] & 0xF8) + (s[1] >> 5));
            d[1] = static_cast<uint8_t>(((s[1] << 3) & 0xE0) + (s[0] >> 3));
        }
    }
}

void Rgb24ToRgb444Packed(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const int stride = filledStride(w);
    const int pairs = w / 2;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, stride);
        uint8_t* d = dst + rowStart(y, 3 * pairs);
        for (int i = 0; i < pairs; ++i, s += 6, d += 3) {
            // Pixel bytes are B, G, R: the nibbles go out as R0 G0 B0 R1 G1 B1.
            d[0] = static_cast<uint8_t>((s[2] & 0xF0) | (s[1] >> 4));
            d[1] = static_cast<uint8_t>((s[0] & 0xF0) | (s[5] >> 4));
            d[2] = static_cast<uint8_t>((s[4] & 0xF0) | (s[3] >> 4));
        }
    }
}

void Rgb444PackedToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const int stride = filledStride(w);
    const int pairs = w / 2;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, 3 * pairs);
        uint8_t* d = dst + rowStart(y, stride);
        for (int i = 0; i < pairs; ++i, s += 3, d += 6) {
            d[2] = static_cast<uint8_t>(s[0] & 0xF0);
            d[1] = static_cast<uint8_t>(s[0] << 4);
            d[0] = static_cast<uint8_t>(s[1] & 0xF0);
            d[5] = static_cast<uint8_t>(s[1] << 4);
            d[4] = static_cast<uint8_t>(s[2] & 0xF0);
            d[3] = static_cast<uint8_t>(s[2] << 4);
        }
    }
}

void EmulateRgb565Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xF8, 0xFC, 0xF8>(image, image, w, h);
}

void EmulateRgb565DepthCopy(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (valid(src, dst, w, h))
        maskImage<0xF8, 0xFC, 0xF8>(src, dst, w, h);
}

void EmulateRgb555Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xF8, 0xF8, 0xF8>(image, image, w, h);
}

void EmulateRgb666Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xFC, 0xFC, 0xFC>(image, image, w, h);
}

void EmulateRgb444Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xF0, 0xF0, 0xF0>(image, image, w, h);
}

void Rgb24ToGreyInPlace(uint8_t* image, int w, int h)
{
    if (!valid(image, image, w, h))
        return;
    const int stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = image + rowStart(y, stride);
        for (int x = 0; x < w; ++x, p += 3) {
            const uint8_t grey = static_cast<uint8_t>((3 * p[2] + 6 * p[1] + p[0]) / 10);
            p[0] = p[1] = p[2] = grey;
        }
    }
}

void Grey8ToRgb24Tight(uint8_t* dst, const uint8_t* src, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < n; ++i)
        dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
}

} // namespace imgproc
