// YUV 4:4:4 images, 4:2:2 <-> 4:4:4 layouts and single-pixel colour conversions.
#include "ImageProc/ImgProc/yuv444.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

using std::int64_t;
using std::size_t;
using std::uint8_t;

inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline int clampByte64(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, 255));
}

bool valid(const void* a, const void* b, int w, int h)
{
    return a && b && w > 0 && h > 0;
}

bool validPairs(const void* a, const void* b, int w, int h, int order)
{
    return valid(a, b, w, h) && (w % 2) == 0 && order >= 0 && order <= 3;
}

// Byte offsets of Y0, first chroma, Y1, second chroma in a pair, and which chroma is U.
struct PairLayout {
    int y0, first, y1, second;
    bool firstIsU;
};

PairLayout pairLayout(int order)
{
    switch (order) {
    case 0: return {0, 1, 2, 3, true};
    case 1: return {0, 1, 2, 3, false};
    case 2: return {1, 0, 3, 2, false};
    default: return {1, 0, 3, 2, true};
    }
}

// Walks a 4:2:2 frame pixel by pixel: an even pixel loads the first chroma of its pair, an odd
// pixel the second; both start at 0 and carry on across rows.
template <class Emit>
void walkLoadingRule(const uint8_t* src, int w, int h, int order, Emit emit)
{
    const PairLayout l = pairLayout(order);
    int first = 0, second = 0;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* pair = src + 4 * (i / 2);
        int luma;
        if ((i % static_cast<size_t>(w)) % 2 == 0) {
            first = pair[l.first];
            luma = pair[l.y0];
        } else {
            second = pair[l.second];
            luma = pair[l.y1];
        }
        emit(i, luma, first, second, l.firstIsU);
    }
}

} // namespace

void Rgb24ToYuv444(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    // (B - Y) and (R - Y) lie in -255..255: tabulate the double arithmetic once per call.
    uint8_t uOf[511], vOf[511];
    for (int d = -255; d <= 255; ++d) {
        const double u = std::clamp(d / 1.78 + 128.0, 0.0, 255.0);
        const double v = std::clamp(d / 1.4 + 128.0, 0.0, 255.0);
        uOf[d + 255] = static_cast<uint8_t>(u);
        vOf[d + 255] = static_cast<uint8_t>(v);
    }
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + stride * static_cast<size_t>(y);
        uint8_t* d = dst + stride * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const int b = s[0], g = s[1], r = s[2];
            const int luma = static_cast<int>(static_cast<unsigned>(77 * r + 151 * g + 28 * b) >> 8);
            d[0] = static_cast<uint8_t>(luma);
            d[1] = uOf[b - luma + 255];
            d[2] = vOf[r - luma + 255];
        }
    }
}

void Yuv444ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    int bTerm[256], rTerm[256];
    for (int i = 0; i < 256; ++i) {
        bTerm[i] = static_cast<int>((i - 128) * 1.78);
        rTerm[i] = static_cast<int>((i - 128) * 1.4);
    }
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + stride * static_cast<size_t>(y);
        uint8_t* d = dst + stride * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const int luma = s[0];
            const int b = clampInt(luma + bTerm[s[1]], 0, 255);
            const int r = clampInt(luma + rTerm[s[2]], 0, 255);
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(clampInt((100 * luma - 30 * r - 11 * b) / 59, 0, 255));
            d[2] = static_cast<uint8_t>(r);
        }
    }
}

void Yuv444ToYuv422(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (!validPairs(src, dst, w, h, order))
        return;
    const PairLayout l = pairLayout(order);
    const size_t pairs = static_cast<size_t>(w / 2) * static_cast<size_t>(h);
    for (size_t k = 0; k < pairs; ++k) {
        const uint8_t* p0 = src + 6 * k;
        const uint8_t* p1 = p0 + 3;
        uint8_t* d = dst + 4 * k;
        d[l.y0] = p0[0];
        d[l.y1] = p1[0];
        // Each pixel keeps its own chroma sample: U is byte 1, V byte 2 of a 4:4:4 pixel.
        d[l.first] = l.firstIsU ? p0[1] : p0[2];
        d[l.second] = l.firstIsU ? p1[2] : p1[1];
    }
}

void Yuv422ToYuv444(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (!validPairs(src, dst, w, h, order))
        return;
    walkLoadingRule(src, w, h, order, [&](size_t i, int luma, int first, int second, bool firstIsU) {
        uint8_t* d = dst + 3 * i;
        d[0] = static_cast<uint8_t>(luma);
        d[1] = static_cast<uint8_t>(firstIsU ? first : second);
        d[2] = static_cast<uint8_t>(firstIsU ? second : first);
    });
}

void Yuv422ExpandSites(uint8_t* dst, const uint8_t* src, int w, int h, int order)
{
    if (!validPairs(src, dst, w, h, order))
        return;
    walkLoadingRule(src, w, h, order, [&](size_t i, int luma, int first, int second, bool) {
        uint8_t* d = dst + 3 * i;
        d[0] = static_cast<uint8_t>(second);
        d[1] = static_cast<uint8_t>(luma);
        d[2] = static_cast<uint8_t>(first);
    });
}

// The pixel routines take any int; their sums are formed in 64 bits so that no value overflows.
RgbPixel YuvToRgbPixel(int y, int u, int v)
{
    const int64_t r = (1000 * int64_t{y} + 1402 * int64_t{v}) / 1000;
    const int64_t b = (1000 * int64_t{y} + 1772 * int64_t{u}) / 1000;
    const int64_t g = (1000 * int64_t{y} - 300 * r - 110 * b) / 590;
    return {clampByte64(r), clampByte64(g), clampByte64(b)};
}

YvuPixel RgbToYuvPixel(int r, int g, int b)
{
    const int64_t s = 300 * int64_t{r} + 590 * int64_t{g} + 110 * int64_t{b};
    const int64_t v = std::clamp<int64_t>((1000 * int64_t{r} - s) / 1402, -128, 128);
    const int64_t u = std::clamp<int64_t>((1000 * int64_t{b} - s) / 1772, -128, 128);
    return {clampByte64(s / 1000), static_cast<int>(v), static_cast<int>(u)};
}

void RgbToYuvPixelRefs(int r, int g, int b, int& outY, int& outU, int& outV)
{
    const YvuPixel p = RgbToYuvPixel(r, g, b);
    outY = p.y;
    outU = p.u;
    outV = p.v;
}

LumaDifference RgbToLumaDifference(int r, int g, int b)
{
    const int y = clampByte64((30 * int64_t{r} + 59 * int64_t{g} + 11 * int64_t{b}) / 100);
    return {y, r - y, b - y};
}

} // namespace imgproc
