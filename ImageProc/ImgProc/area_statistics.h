// Measurements of frames: white-pixel classification, means of a rectangle, sharpness and histograms.
#pragma once

#include <cstdint>

namespace imgproc {

// params: the 16-byte parameter block followed by the 256 x 256 white-pixel map; img has filled rows.
void DetectWhitePixels(std::uint8_t* img, std::uint8_t* params, int w, int h);

// Means of a rectangle (upper bounds excluded, clamped into the image), scaled by 10^clamp(n, 0, 6).
void AverageRgbInArea(const std::uint8_t* img, int w, int h, int x0, int y0, int x1, int y1, int* outR, int* outG,
                      int* outB, int n);
void AverageYuvInArea(const std::uint8_t* buf, int w, int h, int x0, int y0, int x1, int y1, int* outY, int* outC1,
                      int* outC2, int o);
int AverageYuvBytesInArea(const std::uint8_t* buf, int w, int h, int x0, int y0, int x1, int y1, int* out1,
                          int* out2, int* out3, int o);
void AverageBayerCellsInArea(const std::uint8_t* raw, int w, int h, int x0, int y0, int x1, int y1, int* out0,
                             int* out1, int* out2, int* out3, int p, int n);
int* AverageBayerCells(int* out, const std::uint8_t* raw, int w, int h);
int* AverageGreenCellsRgb24(int* out, const std::uint8_t* img, int w, int h);

void MeasureSharpnessInArea(const std::uint8_t* img, int w, int h, int x0, int y0, int x1, int y1, int* outEdge,
                            int* outDetail, int* out3, int* out4);

// Histograms into the histogram buffer (working tables at its start, results after them).
void AccumulateRawHistograms(const std::uint8_t* raw, std::uint8_t* hist, int w, int h, int x0, int y0, int x1,
                             int y1, int p);
void AccumulateRgb24Histograms(const std::uint8_t* img, std::uint8_t* hist, int w, int h, int x0, int y0, int x1,
                               int y1);
void AccumulateRgb24HistogramsWhole(const std::uint8_t* img, std::uint8_t* hist, int w, int h);

} // namespace imgproc
