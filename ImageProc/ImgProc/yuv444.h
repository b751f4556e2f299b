// YUV 4:4:4 images in the RGB24 layout, 4:2:2 <-> 4:4:4 layouts and single-pixel colour conversions.
#pragma once

#include <cstdint>

namespace imgproc {

struct RgbPixel {
    int r, g, b;
};
struct YvuPixel {
    int y, v, u;
};
struct LumaDifference {
    int y, rMinusY, bMinusY;
};

// Whole images in the same filled layout: bytes 0, 1, 2 = Y, U, V (chroma centred on 128).
void Rgb24ToYuv444(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void Yuv444ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Layout converters between packed 4:4:4 (Y, U, V, rows of 3w) and 4:2:2 pairs in a component order.
// An order outside 0..3 or an odd width leaves dst untouched.
void Yuv444ToYuv422(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToYuv444(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ExpandSites(std::uint8_t* dst, const std::uint8_t* src, int w, int h, int order);

// Single pixels; U and V signed around 0.
RgbPixel YuvToRgbPixel(int y, int u, int v);
YvuPixel RgbToYuvPixel(int r, int g, int b);
void RgbToYuvPixelRefs(int r, int g, int b, int& outY, int& outU, int& outV);
LumaDifference RgbToLumaDifference(int r, int g, int b);

} // namespace imgproc
