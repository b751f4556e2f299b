// Placing windows by their outer frame.
#pragma once

#include <functional>

#include "platform/core/export.h"

class QRect;
class QWidget;

namespace platform {

// Places a window so that its outer frame covers `frame`, as a rectangle given to move or size a
// window always means: a top-level window's frame takes in the window manager's decoration where it
// is known (none before the window system has framed it, or off screen); a child window's geometry
// is its frame.
PLATFORM_API void setFrameGeometry(QWidget& window, const QRect& frame);

// The decoration of a top-level window is unknown until the window system frames it, usually after it
// is first shown. While it is unknown, `action` runs once it is known (at the first show, move or
// resize that has it; for a show, once the showing is done), after the actions asked for before it;
// a later call with the same `name` replaces an action still waiting and runs last. Nothing runs when
// the decoration is known already.
PLATFORM_API void whenFramed(QWidget& window, const char* name, std::function<void()> action);
// Whether actions still wait for the window's decoration, or for its showing to be done.
PLATFORM_API bool waitsForFrame(const QWidget& window);

}  // namespace platform
