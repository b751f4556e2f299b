// A small BMP writer for debugging: "aa.bmp" in the current folder.
#pragma once

#include <cstdint>

namespace imgproc {

// Saves the w x h packed-row image (3 bytes a pixel) as a 24-bit BMP, last row first, whole: 0, or the
// errno of the failed save (the old file kept; EINVAL for no image or one too large for the header).
int WriteDebugBmp(const std::uint8_t* image, int w, int h);

} // namespace imgproc
