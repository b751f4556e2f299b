// Bayer block kernel: demosaic at half-pixel positions with a cored Laplacian sharpening of luminance.
#pragma once

#include <cstdint>

namespace imgproc {

// The engine's sharpening settings, kept between calls: gain in eighths (taken into 0..7) and coring
// threshold (taken into 0..8).
void BayerDemosaicSetSharpening(int gain, int threshold);

// source: the phase-0 frame in 2x2 cell order (bottom-left G, top-left B, top-right G, bottom-right R per
// cell, cell rows from the top). destination: packed B, G, R rows (yuyv 0) or YUYV rows (yuyv != 0).
// width and height must be even and at least 4, sourceLength at least width * height and
// destinationLength at least the destination size; other calls write nothing.
void BayerDemosaicSharpen(int width, int height, const std::uint8_t* source, int sourceLength,
                          std::uint8_t* destination, int destinationLength, int yuyv);

} // namespace imgproc
