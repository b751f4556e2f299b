// Automatic white balance: Bayer cell gains and grey-world balances of RGB24 and grey-mosaic images.
#pragma once

#include <cstdint>

namespace imgproc {

// Gains in 1/64 units (32 .. 128) from the four cell means in canonical order.
void ComputeAwbGains(int c0, int g1, int g2, int c3, int* out0, int* out1, int* out2, int* out3);
// Multiplies every sample of an 8-bit Bayer image by the gain of its canonical position (1/64 units).
void ApplyBayerCellGains(std::uint8_t* raw, int w, int h, int g0, int g1, int g2, int g3, int p);

// Grey-world balances of packed RGB24 images, in place.
void GrayWorldAwbClamped(std::uint8_t* img, int w, int h);
void GrayWorldAwbMmx(std::uint8_t* img, int w, int h);
void MeanRgb24ChannelsMmx(const std::uint8_t* img, int w, int h, int* outR, int* outG, int* outB);
void MeanRgb24ChannelsMmxBlocks(const std::uint8_t* img, int w, int h, int* outR, int* outG, int* outB);
void ApplyRgbGainsMmx(std::uint8_t* img, int w, int h, double gR, double gG, double gB);
void GrayWorldAwbToGreen(std::uint8_t* img, int w, int h);
void GrayWorldAwbToGreenMmx(std::uint8_t* img, int w, int h);
void GrayWorldAwbToGreenCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Grey-mosaic forms: packed RGB24 images carrying one raw sample per pixel in all three bytes.
void ApplyMosaicOffsetGain(const std::uint8_t* src, std::uint8_t* dst, int w, int h, const double* params, int p);
void GrayWorldAwbMosaic(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int p);

} // namespace imgproc
