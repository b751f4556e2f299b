// A small BMP writer for debugging: "aa.bmp" in the current folder.
#pragma once

#include <cstdint>

namespace imgproc {

// Writes the w x h packed-row image (3 bytes a pixel) as a 24-bit BMP, last row first; reports nothing.
void WriteDebugBmp(const std::uint8_t* image, int w, int h);

} // namespace imgproc
