// Mirror and flip of display images, and the drawing aids of frame analysis: analysis line, waveforms,
// the CIF box, mask painting, binarising and gains on two sites of the 2 x 2 cell.
#pragma once

#include <cstdint>

namespace imgproc {

// Packed rows.
void MirrorRgb24Copy(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
// Filled rows; fill bytes stay where they are.
void FlipRgb24VerticalCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void MirrorRgb24Rows(std::uint8_t* image, int w, int h);
// Return 1, or 0 when the image is null or a row buffer cannot be had.
int FlipRgb24Vertical(std::uint8_t* image, int w, int h);
int FlipRgb24VerticalTwoBuffers(std::uint8_t* image, int w, int h);

// Drawing aids on packed rows; pixels outside the image are not drawn.
void DrawAnalysisLine(std::uint8_t* image, int w, int h, int mode, int c, int r);
void PlotCentreRowWaveform(std::uint8_t* image, int w, int h);
void PlotCentreGreenWaveform(std::uint8_t* dst, const std::uint8_t* src, int w, int h);
// 8-bit Bayer frame; gains in 1/128 units.
void ScaleBayerSites(std::uint8_t* frame, int w, int h, int gainA, int gainB);
void ScaleBayerSitesPhased(std::uint8_t* frame, int w, int h, int gainA, int gainB, int phase);
// The mask must be at least 497 pixels wide and 385 rows high; narrower masks are left alone.
void MarkCifBoxInVga(std::uint8_t* mask, int w);
void PaintMaskWhite(std::uint8_t* image, const std::uint8_t* mask, int w, int h);
void BinariseGreenAt128(std::uint8_t* dst, const std::uint8_t* src, int w, int h);

} // namespace imgproc
