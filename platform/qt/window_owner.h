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

// Makes the top-level `window` a window of its own, as a window created without an owner is on the
// original platform: owned by none, it stays above no other window, so the user can bring any window
// of the program (the host with its menus) above it. It keeps a dialog's decoration. Qt's X11 plugin
// tells the window manager that a dialog without a transient parent is transient for the program's
// hidden leader window, which a manager may keep above every window of the program; a window of its
// own is told of no owner. To be called before the window is first shown (a change of
// kind makes a new native window).
PLATFORM_API void makeWindowOfItsOwn(QWidget& window);

}  // namespace platform
