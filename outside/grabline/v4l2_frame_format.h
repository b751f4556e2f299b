// V4L2 pixel formats as the capture engine's frames: which frame format code and component order a
// format arrives as, and the conversion of one captured buffer into the engine's frame bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "outside/v4l2/v4l2_device.h"

namespace grabline {

struct EngineFormat {
    int formatCode = 0;  // 0 YUV 4:2:2, 1 8-bit Bayer, 6 JPEG
    int order = 0;       // component order or Bayer phase (0 BGGR, 1 GBRG, 2 GRBG, 3 RGGB)
};

// Formats the source takes: YUYV and UYVY, 8-bit Bayer and grey, 10- and 12-bit Bayer unpacked
// (16-bit little-endian samples) and MIPI-packed, MJPEG and JPEG. nullopt for the others.
std::optional<EngineFormat> engineFormatOf(std::uint32_t fourcc);

enum class ConvertResult { Done, Unsupported, Short };

// The engine's frame for one buffer: YUV and 8-bit samples as they are, deeper Bayer samples cut
// to their top 8 bits, JPEG up to the bytes used. Rows follow `format.bytesPerLine` (0: packed
// rows). A buffer with fewer bytes than its rows need is Short and leaves `out` empty.
ConvertResult toEngineFrame(const outside::v4l2::PixFormat& format, const std::uint8_t* data,
                            std::uint32_t bytesUsed, std::vector<std::uint8_t>& out);

}  // namespace grabline
