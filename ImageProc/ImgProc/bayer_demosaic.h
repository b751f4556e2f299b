// Bayer demosaic: cell replication, bilinear, edge-directed, nearest and denoising demosaics,
// and the grey views of raw samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgproc {

// Cell replication and mosaic: raw with stride w, dst RGB24 with filled rows, phase p.
void BayerToRgb24Replicate(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int p);
void BayerToRgb24ReplicateAlt(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int p);
// The wide form of the replication: the same bytes; rows that need fill go to the plain form.
void BayerToRgb24ReplicateMmx(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int p);
void BayerToRgb24Mosaic(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int p);

// Bilinear interpolation; rp and cp are the row and column parity of the B samples.
void BayerToRgb24Bilinear(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int rp, int cp);
// The same with rows `dstStride` bytes apart from dst (row 0); a negative stride writes bottom-up.
void BayerToRgb24BilinearRows(const std::uint8_t* raw, std::uint8_t* dst, std::ptrdiff_t dstStride, int w, int h,
                              int rp, int cp);
void BayerToRgb24BilinearFilled(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int rp, int cp);
void MosaicToRgb24Bilinear(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int rp, int cp);
void MosaicToRgb24BilinearPacked(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int rp, int cp);
void Rgb24ToGreyMosaic(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int rp, int cp);

// Edge-directed interpolation.
int DirectionalAverage(int a, int b, int c, int d);
void MosaicToRgb24EdgeDirected(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int rp, int cp);

// Nearest neighbour: raw rows of stride w + fill(w).
void BayerToRgb24Nearest(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int rp, int cp);

// Grey views: every pixel gets its raw sample in all three bytes; the fill bytes are not written.
void GreyToRgb24(const std::uint8_t* raw, std::uint8_t* dst, int w, int h);
void GreyToRgb24Indexed(const std::uint8_t* raw, std::uint8_t* dst, int w, int h);
void RawCellsToGreyRgb24(const std::uint8_t* raw, std::uint8_t* dst, int w, int h);
void GreyToRgb24Mmx(const std::uint8_t* raw, std::uint8_t* dst, int w, int h);

// Denoising demosaic.
int HaarCoringInterpolate(const std::uint8_t* s, int threshold, int k);
void HaarCoringSample(const std::uint8_t* s, int threshold, int k, int& outValue, int& outDetail);
void DemosaicHaarCoring(const std::uint8_t* raw, std::uint8_t* dst, int w, int h, int a, int b, int c, int d,
                        int e, int f);

} // namespace imgproc
