// Placing top-level windows once, by their outer frame: the window manager's decoration included.
#pragma once

#include <functional>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/core/export.h"

class QWidget;

namespace platform {

// The decoration the window system puts around a top-level window: its own once the window is
// framed (as the window manager published it, where it does); before that, what the window manager
// says it will be, else that of a shown window of the same kind (titled, untitled, frameless; resizable
// or of a fixed size) that is framed; none for a child window or where nothing tells.
PLATFORM_API QMargins expectedDecoration(QWidget& window);
// The outer frame the window has, or will have once framed with that decoration. A window not yet
// made by the window system that was moved has its frame's corner where it was moved.
PLATFORM_API QRect expectedFrame(QWidget& window);

// The outer frame the top-level `window` has on the screen, its decoration included: the client area
// where the window system has it (a hidden window: where it was last), with the decoration its window
// manager gave it (expectedDecoration). What a window that keeps its place and size keeps, so that
// placed again by it (setFrameGeometry) the window opens where it was, as large: not the toolkit's frame
// geometry, which may be the client area alone (fluxbox tells the toolkit so at times) or off by a pixel.
// A child window's is its geometry.
PLATFORM_API QRect outerFrame(QWidget& window);

// What the size given to placeWindow is.
enum class SizeOf {
    Client, // the client area: the decoration goes around it
    Frame, // the outer frame: the client area is what the decoration leaves
};

// Places a top-level window once: its frame's top-left corner at `corner`, `size` its client area or
// its frame; `adjust`, when given, may change the frame the window would get with the decoration it is
// given (to keep it within a screen), and the client area follows it. The window is placed with the
// decoration it is expected to get (expectedDecoration), so it does not move once shown; a window placed
// while nothing told its decoration is placed again as it is about to show, should it be known by then;
// should the window system frame it otherwise, it is placed again once framed with the decoration it
// got, unless it was sized otherwise meanwhile; one that shows elsewhere than it was put (moved by the
// program, or by a window manager that chose its place) keeps that place. A child window's geometry is
// `corner` and `size`.
PLATFORM_API void placeWindow(QWidget& window, const QPoint& corner, const QSize& size, SizeOf sizeOf,
    std::function<QRect(const QRect& frame, const QMargins& decoration)> adjust = {});

// Places a window so that its outer frame covers `frame`, as a rectangle given to move or size a
// window means where the frame is the size: placeWindow with SizeOf::Frame.
PLATFORM_API void setFrameGeometry(QWidget& window, const QRect& frame);

// The decoration of a top-level window is not its own until the window system frames it, usually
// after it is first shown. Until then, `action` runs once the window is on the screen with it (at its
// first exposure, or a later move or resize, that has it, once the program has the window where the
// window system has it: not at a place a window manager reports while it frames the window), after the
// actions asked for before it; a later call with the same `name` replaces an action still waiting and
// runs last. Nothing runs when the window is framed already.
PLATFORM_API void whenFramed(QWidget& window, const char* name, std::function<void()> action);
// Whether actions still wait for the window's decoration, or for its showing to be done.
PLATFORM_API bool waitsForFrame(const QWidget& window);

}  // namespace platform
