// Stand-in for the image plug-in Postmill: the five entry points the capture engine binds by name.
#pragma once

#include <cstdint>

#include "platform/core/export.h"

namespace postmill {
// Frame format code the default plug-in converts: 8-bit grey, one byte a pixel.
constexpr int kGreyFormat = 16;
constexpr std::int32_t kDropVerdict = 0x99;
} // namespace postmill

ZT_EXPORT void PostmillInit();
ZT_EXPORT void PostmillClose();
// Keeps every frame (verdict 0 in word 1696).
ZT_EXPORT void PlugInPreProcessing(std::int32_t* settings, std::uint8_t* frame);
// Converts the grey format into the processed image; drops the other plug-in formats (0x99 in
// word 1697), which it does not know.
ZT_EXPORT void PlugInMidProcessing(std::int32_t* settings, std::uint8_t* frame, std::uint8_t* processed);
ZT_EXPORT void PlugInPostProcessing(std::int32_t* settings, std::uint8_t* processed);
