// The engine's own frame routines: frame-size rules, JPEG frame unpacking and the RGB24
// adjustments of the chain (tone curve, channel offsets, contrast, fixed-point colour matrix).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumera/viewer_state.h"

namespace lumera {

// Bytes of one RGB24 row padded to a multiple of 4.
inline std::size_t rgb24Stride(int width)
{
    return width > 0 ? (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{ 3 } : 0;
}

// Expected data length of a frame of that format and size (0 = not known).
std::int64_t ExpectedFrameLength(int format, int width, int height);
// Byte size from which the driver resolution code is chosen.
std::int64_t RawSizeForResCode(int format, int width, int height);
std::uint32_t DriverResCodeForBytes(std::int64_t bytes);

// Length of the JPEG stream at the frame start up to and including its end marker, or a value
// of 0 or below when there is none. Never reads at or past `available`.
int JpegStreamLength(const std::uint8_t* frame, std::size_t available, int width, int height);

// Side-data buffer laid out in the work buffer by UnpackJpegWithSideData.
constexpr std::size_t kSideDataOffset = 64;
constexpr std::size_t kSideJpegOffset = 153664;
constexpr int kSidePacketMax = 240;
constexpr int kSidePacketBytes = 640;

// Splits a JPEG frame with interleaved side-data packets into the work buffer. `length` is the
// frame's data length (already within the frame). 1 done, -1 not this format or not consistent.
int UnpackJpegWithSideData(const std::uint8_t* frame, std::size_t length, std::uint8_t* work,
    std::size_t workCapacity, int width, int height, std::uint32_t masterInitCode);

// Move the useful bytes of each fixed line to the front of the frame. Lines that do not lie inside
// `available` bytes are not read.
void CompactJpegLinesLengthFirst(
    std::uint8_t* frame, std::size_t available, int stride, int lines, int limit);
void CompactJpegLinesLengthLast(std::uint8_t* frame, std::size_t available, int stride, int lines, int limit);
void CompactJpegLinesTrimPadding(
    std::uint8_t* frame, std::size_t available, int stride, int lines, int limit);

// Bayer frame with the sharpening demosaic (words 304 to 306): the frame is regrouped into 2 x 2
// cells in place (through `out`) and demosaiced into `out` as packed RGB24 rows.
void BayerSharpenStage(
    std::uint8_t* frame, std::uint8_t* out, int width, int height, const ViewerState& state);

// Rebuilds the tone table (words 768..1023) from the knots (words 528..544, 560..576).
void BuildToneLut(const ViewerState& state);
void ApplyToneLut(std::uint8_t* image, int width, int height, const std::int32_t* lut);
void AddChannelOffsets(std::uint8_t* image, int width, int height, int r, int g, int b);
void ContrastAroundPivot(std::uint8_t* image, int width, int height, int factor, int pivot);
// As ContrastAroundPivot; returns the mean of the incoming G values.
int ContrastAroundPivotMeasured(std::uint8_t* image, int width, int height, int factor, int pivot);
void ApplyColorMatrixFixed(std::uint8_t* image, const std::int32_t* coefficients, int width, int height);

} // namespace lumera
