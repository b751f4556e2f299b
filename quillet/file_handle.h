// An owned C stdio file, closed when dropped.
#pragma once

#include "platform/core/paths.h"

namespace quillet {

using FileHandle = platform::FilePtr;

}  // namespace quillet
