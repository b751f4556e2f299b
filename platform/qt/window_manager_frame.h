// Asking the window manager, before a window is shown, what decoration it will put around it, and the
// window system where a shown window is.
#pragma once

#include <functional>
#include <optional>

#include <QMargins>
#include <QRect>

#include "platform/core/export.h"

class QWidget;

namespace platform {

// The decoration the window manager says it will give the top-level `window` as it is now (its kind,
// its hints), asked before the window shows (X11's frame extents request; the native window is made
// for it). None when there is no window manager; nothing when the platform or the manager cannot
// tell, or does not answer within a short wait. A manager that left a request unanswered is not asked
// again: each request would hold the window's showing for that wait.
std::optional<QMargins> askWindowManagerForFrame(QWidget& window);

// The decoration the window manager has published for the top-level `window` it manages (X11's frame
// extents on the window); nothing before it manages the window, or where the platform cannot tell.
// It is known as soon as the manager frames the window, while the toolkit may still go by an account
// of the window's place that the manager sent before it was done.
std::optional<QMargins> managedDecoration(const QWidget& window);

// Where the window system has the client area of the shown top-level `window`, on the screen;
// nothing where the platform cannot tell.
std::optional<QRect> windowSystemClientArea(const QWidget& window);

// How the window manager shows a top-level window, as it says in the window's state (X11's
// _NET_WM_STATE); where it cannot tell, as the toolkit has the window.
struct ManagedState {
    bool shaded = false; // rolled up to its title bar: its client area is not on the screen
    bool hidden = false; // minimised: not on the screen at all
    bool maximisedVertically = false; // as high as the work area
    bool fullScreen = false;
};
PLATFORM_API ManagedState managedState(const QWidget& window);

// Answers in place of the window system's, for tests on a platform that has none: each one set
// replaces its call above; an empty one leaves that call as it is.
struct WindowManagerHook {
    std::function<std::optional<QMargins>(QWidget&)> askForFrame;
    std::function<std::optional<QMargins>(const QWidget&)> managedDecoration;
    std::function<std::optional<QRect>(const QWidget&)> clientArea;
};
PLATFORM_API void setWindowManagerHook(WindowManagerHook hook);

} // namespace platform
