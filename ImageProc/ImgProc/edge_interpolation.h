// Edge-directed rebuilding of the odd rows of an RGB picture from the even rows around them.
#pragma once

#include <cstdint>

namespace imgproc {

// picture: W x H pixels of 3 bytes, rows of exactly 3W bytes; rows 1, 3, 5, ... are overwritten.
// When H is even the last row has no given row below it and is rebuilt from row H - 2 alone.
void InterpolateOddRows(std::uint8_t* picture, int width, int height);

} // namespace imgproc
