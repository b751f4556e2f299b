// Row and colour-order routines around the JPEG coder: row copies, flips, red/blue exchange, grey.
#pragma once

#include <cstdint>
#include <memory>

namespace imgproc {

// Row n of a packed-row image (3w bytes a row) from one decoded row.
void CopyRgbRowToImage(const std::uint8_t* row, int w, std::uint8_t* image, int n);
void ExpandGreyRowToImage(const std::uint8_t* row, int w, std::uint8_t* image, int n);

// New buffers; empty when src is null, a size is not positive or memory is short.
std::unique_ptr<std::uint8_t[]> CopyRowsTight(const std::uint8_t* src, int w, int srcStride, int h);
// Rows padded to 4 bytes; the stride goes to outStride.
std::unique_ptr<std::uint8_t[]> AddRowFill(const std::uint8_t* src, int w, int h, int& outStride);

// Rows reversed in place; 0 when the buffer is null or memory is short.
int FlipByteRows(std::uint8_t* buffer, int rowBytes, int h);
// dst = src upside down with bytes 0 and 2 of every pixel exchanged: packed rows, or DIB rows
// padded to 4 bytes (stride 3w + (w mod 4)).
int FlipSwapToTight(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
int FlipSwapToDibRows(const std::uint8_t* src, std::uint8_t* dst, int w, int h);
// Packed rows, in place; 0 when the image is null.
int SwapRedBlueInPlace(std::uint8_t* image, int w, int h);
int Rgb24ToGreyWeighted(std::uint8_t* image, int w, int h);

} // namespace imgproc
