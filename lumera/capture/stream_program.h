// The stream player program the capture library carries to build stream packages from, and what to
// tell when a package of it cannot be made.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "stream/sfx_package.h"

namespace lumera {

// The program file, byte for byte.
std::span<const std::uint8_t> StreamProgramImage();

// The box of a package build that failed (but for no entries and no resource): "Unknown Error",
// followed by the package that was not saved and why, where the system said why (a full disk).
std::string PackageFailedText(const stream::SfxPackage& package, const std::string& packageName);

} // namespace lumera
