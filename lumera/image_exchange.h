// The image exchange block shared with the white-balance dialog: the region cut from every
// processed frame, the white-pixel parameters and statistics, and the classification map.
#pragma once

#include <cstddef>

#include "platform/core/messages.h"

namespace lumera {

class CaptureEngine;

constexpr const char* kImageExchangeName = "ZT_MEM_IMAGEDATA";
constexpr std::size_t kImageExchangeSize = 114704;
constexpr std::size_t kExchangeRegionBytes = 49152;
constexpr std::size_t kWhitePixelParamsOffset = 49152;
constexpr int kExchangeRegionMaxSide = 128;

// On the UI thread, the request to use the block (wParam 16): region width in the low and height
// in the high 16 bits of lParam. The "ZT Display" path reports a missing block with error 1, the
// WM_USER path with error 2. 1 when the exchange is on, 0 when not.
int RequestImageExchange(CaptureEngine& engine, platform::LParam lParam, bool fromZtDisplay);
// The request to stop (WM_USER wParam 17, or the white-balance dialog's "ZT Display" 17 when it
// closes); the view stays mapped.
void StopImageExchange(CaptureEngine& engine);

} // namespace lumera
