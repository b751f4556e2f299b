// Owned windows: a top-level window that stays with the window whose handle opened it.
#pragma once

#include "platform/core/export.h"
#include "platform/core/messages.h"

class QWidget;

namespace platform {

// Makes the top-level `window` owned by the window behind `owner`, as a window created with an owner is
// on the original platform: it stays above the owner's top-level window (a click on the owner never
// hides it) and is minimised and restored with it; a dialog run modally for the owner (runModal) leaves
// it free to take input. Its lifetime stays its creator's, and so do its place and size. Holds from the
// window's next show on, through every later one; an owner of 0, or one that is gone by then, leaves it
// unowned.
PLATFORM_API void setWindowOwner(QWidget& window, WindowHandle owner);

}  // namespace platform
