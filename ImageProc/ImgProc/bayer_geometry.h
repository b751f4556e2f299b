// Moves of samples and pixels without changing their values: swaps, turns, flips, quadrant splits,
// windows, Bayer-preserving thumbnails and the magnifier inset.
#pragma once

#include <cstdint>

namespace imgproc {

// Swaps, in place.
void SwapRowPairs(std::uint8_t* buf, int w, int h, int bpp);
void SwapRowPairs16(std::uint8_t* buf, int w, int h, int bpp);
void SwapAdjacentBytes(std::uint8_t* buf, int w, int h);
void SwapAdjacentSamples16(std::uint8_t* buf, int w, int h);
void SwapBayerCellSamples(std::uint8_t* buf, int w, int h, int mode);

// Quarter turn and transposition: src filled rows of width w, dst filled rows of width h.
void RotateRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void TransposeRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Vertical flip of a filled-row image in place.
void FlipRgb24VerticalMmx(std::uint8_t* buf, int w, int h);

// Regroups the 2x2 cell positions into four half-size quadrants (packed rows). Odd trailing
// columns and rows of the destination are left untouched.
void SplitBayerQuadrants(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void SplitBayerQuadrants2(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void SplitBayerQuadrantsToGrey(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Moves the cw x ch window centred on (cx, cy) of a packed image into out (stride 3 * cw) and blackens
// it there. Parts of the window outside the image are skipped; out must hold 3 * cw * ch bytes.
void CutRegionToBuffer(std::uint8_t* img, std::uint8_t* out, int w, int h, int cx, int cy, int cw, int ch);

// Copies a window of at most cw x ch pixels near (x, y) into dst with stride 3 * cw' + fill(cw); the
// fill bytes are set to 0. Returns the number of rows copied (the top edge when none is).
int CropWindowToBuffer(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int x, int y, int cw, int ch);

// Copy of the packed image with a half-size thumbnail that keeps the 2x2 cells in the lower-left quarter.
void ThumbnailBayerCells(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void ThumbnailBayerFiltered(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
void ThumbnailBayerAverage(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// Nearest-neighbour enlargement by zw / w of the square of radius r around (cx, cy); save keeps the
// original square. Both images have filled rows.
void MagnifyAroundPoint(std::uint8_t* img, std::uint8_t* save, int w, int h, int zw, int zh, int cx, int cy, int r);

} // namespace imgproc
