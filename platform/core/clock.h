// Clocks and sleeps.
#pragma once

#include <cstdint>

#include "platform/core/export.h"

namespace platform {

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick counter.
PLATFORM_API std::uint32_t tickCount();
PLATFORM_API void sleepMs(int milliseconds);

}  // namespace platform
