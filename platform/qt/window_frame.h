// Placing windows by their outer frame.
#pragma once

#include "platform/core/export.h"

class QRect;
class QWidget;

namespace platform {

// Places a window so that its outer frame covers `frame`, as a rectangle given to move or size a
// window always means: a top-level window's frame takes in the window manager's decoration where it
// is known (none before the window system has framed it, or off screen); a child window's geometry
// is its frame.
PLATFORM_API void setFrameGeometry(QWidget& window, const QRect& frame);

}  // namespace platform
