// Frame buffer layouts shared by the image routines: RGB24 row strides and the Bayer phase.
#pragma once

#include <cstddef>

namespace imgproc {

// Fill bytes after the 3*w pixel bytes of an RGB24 row so that every row starts at a multiple
// of 4 bytes (the device-independent bitmap convention of the preview).
constexpr int rowFill(int w)
{
    return (4 - (3 * w) % 4) % 4;
}

// Stride of an RGB24 image with filled rows.
constexpr int filledStride(int w)
{
    return 3 * w + rowFill(w);
}

// Stride of an RGB24 image with packed rows.
constexpr int packedStride(int w)
{
    return 3 * w;
}

// Byte size of a w x h RGB24 image with filled rows; 0 for an empty or negative size.
std::size_t filledImageBytes(int w, int h);

// Byte size of a w x h RGB24 image with packed rows; 0 for an empty or negative size.
std::size_t packedImageBytes(int w, int h);

// Byte index inside a B, G, R pixel.
enum BgrByte : int { kBlue = 0, kGreen = 1, kRed = 2 };

// A Bayer phase outside 0..3 counts as 0 unless a routine says otherwise.
constexpr int normaliseBayerPhase(int p)
{
    return (p >= 0 && p <= 3) ? p : 0;
}

// Row parity of the B samples (p >> 1) and their column parity (p AND 1).
constexpr int bayerRowParity(int p)
{
    return (p >> 1) & 1;
}
constexpr int bayerColumnParity(int p)
{
    return p & 1;
}

// The colour (as its byte index in a B, G, R pixel) that the 2 x 2 cell of phase p puts at
// column x, row y (rows in memory order). The canonical cell (p = 0) is B G / G R; phase p moves
// canonical (r, c) to (r XOR (p >> 1), c XOR (p AND 1)). p is taken as given (callers normalise).
constexpr int bayerSiteColour(int x, int y, int p)
{
    const int onBlueRow = ((y ^ bayerRowParity(p)) & 1) == 0;
    const int onBlueColumn = ((x ^ bayerColumnParity(p)) & 1) == 0;
    if (onBlueRow && onBlueColumn)
        return kBlue;
    if (!onBlueRow && !onBlueColumn)
        return kRed;
    return kGreen;
}

} // namespace imgproc
