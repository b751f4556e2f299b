// Per-pixel value adjustments: colour matrices, the knot tone curve and lookup tables, chroma gains,
// YUV 4:4:4 rank filters and gains, and two small generators.
#pragma once

#include <cstdint>

namespace imgproc {

// Coefficients in 1/128 units (packed rows); negative sums give 0.
void ApplyColorMatrix128(const std::uint8_t* src, std::uint8_t* dst, const int* m, int w, int h);
void ApplyColorMatrix128InPlace(std::uint8_t* img, const int* m, int w, int h);
// Coefficients as doubles (filled rows); sums truncated toward zero.
void ApplyColorMatrixDouble(const std::uint8_t* src, std::uint8_t* dst, const double* m, int w, int h);

// 256 entries from 17 knots. A segment of zero width is taken as flat.
void BuildKnotCurveLut(int* lut, const int* x, const int* y);
void ApplyLutRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, const int* lut); // filled rows
void ApplyLutRgb24InPlace(std::uint8_t* img, int w, int h, const int* lut);                   // filled rows
// The first 3wh bytes as one run; entries are taken into 0..255.
void ApplyByteLut(std::uint8_t* img, int w, int h, const int* lut);

// Chroma bytes of w x h two-byte elements: sel 1 or 2 selects byte 0, else byte 1; gain in 1/256.
void ScaleChromaBytes(std::uint8_t* buf, int w, int h, int gain, int sel);

// Filled rows; work is an image of the same size.
void RankFilter3x3Rgb(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* reserved, int w, int h,
                      int mode);
void RankFilter3x3Luma(const std::uint8_t* src, std::uint8_t* work, std::uint8_t* out, int w, int h, int mode);
void ScaleLuma(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, double factor);
void CoreChroma(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, int tV, int tU,
                double gV, double gU);
void ScaleChroma(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, double g);

int RadialFalloff(int x, int y, int w, int h, int k);
void DrawRadialShading(std::uint8_t* img, int w, int h, int off, int k); // packed rows
int FoldedLevelWeight(int v, int n, int s, int lim);

} // namespace imgproc
