// Filters and frame statistics: sorts, luma noise filters in YUV 4:4:4, medians, box and difference
// filters, frame averaging, luma statistics and small mask operations.
#pragma once

#include <cstdint>
#include <string>

namespace imgproc {

void SortInts(int* values, int count);
void SortBytes(std::uint8_t* values, int count);
void SortStrings(std::string* values, int count);
void ReverseStrings(std::string* values, int count);

// Filled rows. The RGB result lands in work; image keeps the filtered YUV 4:4:4.
void FilterNoiseInYuv(std::uint8_t* image, std::uint8_t* work, int w, int h, int mode);
void FilterNoiseInYuvCopy(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, int mode);
void MedianFilterInYuv(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, int mode);

void MedianFilter(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int mode); // filled rows
void MedianStride2Grey(const std::uint8_t* src, std::uint8_t* dst, int w, int h);      // packed rows
void BoxFilter(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r);       // packed rows

void AbsDifferenceImage(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, int w, int h, int unused1,
                        int unused2, int gain);
void SignedDifferenceImage(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, int w, int h, int gain,
                           int offset);

// Running average over every byte of two filled-row images, stored into both.
void BlendFrameAverage(std::uint8_t* current, std::uint8_t* accumulated, int w, int h, int n);

// Luma statistics of packed images; the rectangle is clipped to the image.
int MeanLuma(const std::uint8_t* image, int w, int h);
int MeanLumaInRect(const std::uint8_t* image, int w, int h, int x0, int x1, int y0, int y1);
double MeanLumaExact(const std::uint8_t* image, int w, int h);
double LumaStdDev(const std::uint8_t* image, int w, int h);

// Mask operations on packed images (the mask value is the G byte).
void CountMaskedNeighbours(std::uint8_t* dst, const std::uint8_t* mask, const std::uint8_t* kernel, int w, int h,
                           int rx, int ry);
void BinariseAgainstReference(std::uint8_t* image, const std::uint8_t* reference, int w, int h);

} // namespace imgproc
