// Stand-in for the stream header library: a video-stream area and a user header that a
// streaming program of the instance reads from the named block "ZT_IF_VideoStream".
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/export.h"

namespace plinthif {
constexpr const char* kBlockName = "ZT_IF_VideoStream";
// The user header {byte count, kind, frame number} at the block start, the area behind it.
constexpr std::size_t kUserHeaderOffset = 0;
constexpr std::size_t kVideoStreamOffset = 64;
constexpr std::size_t kVideoStreamAreaSize = std::size_t{ 16 } << 20;
constexpr std::size_t kBlockSize = kVideoStreamOffset + kVideoStreamAreaSize;
} // namespace plinthif

// 0 when the stream header area is usable (mapped), -1 when not.
ZT_EXPORT int ZTIFValidCheck();
// The area that receives the frame bytes (plinthif::kVideoStreamAreaSize bytes), or null.
ZT_EXPORT std::uint8_t* GetZTIF_pVideoStream();
// The three-value user header, or null.
ZT_EXPORT std::uint32_t* GetZTIF_pUserHeader();
