// The stream player program the capture library carries to build stream packages from.
#pragma once

#include <cstdint>
#include <span>

namespace lumera {

// The program file, byte for byte.
std::span<const std::uint8_t> StreamProgramImage();

} // namespace lumera
