// Windows whose size follows their content: kept within the screen they open on, their content
// scrolling where it is larger than the window.
#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include "platform/core/export.h"

namespace platform {

// `frame` made to lie within `area`: a frame that lies within it keeps its size and place, one that
// reaches past an edge is moved in only as far as needed, and one wider or taller than the area is
// shrunk to it along that side.
PLATFORM_API QRect fitFrameInto(const QRect& frame, const QRect& area);

// The available area (the screen less the desktop's panels) of the screen that a window with the outer
// frame `frame` opens on: the screen that holds the frame's centre, else its top-left corner, else the
// primary screen. Empty when there is no screen.
PLATFORM_API QRect screenAreaFor(const QRect& frame);

// Keeps a top-level window within the screen it opens on: a window whose frame, with the decoration
// it gets (expectedFrame), lies within the screen's available area keeps its client area and its
// place; else its frame is fitted to the area (fitFrameInto), its client area giving up what the
// frame does. The window of a ScrollingClient narrowed (or lowered) so that its content scrolls gets
// the room the bar takes across the other side, as far as the area has it. Fitted again should the
// window system frame it otherwise than expected. Child windows are left as they are.
PLATFORM_API void fitToScreen(QWidget& window);

// Where a program places or moves a top-level window, the place it asks for still ends within the
// screen: the frame it asks for, fitted into the screen that it lies on. A child window takes what it
// is given as it is.
// Where the program gives the outer frame: the window's frame covers `frame`.
PLATFORM_API void placeWithinScreen(QWidget& window, const QRect& frame);
// Where the program gives the client area: the frame's corner at `corner`, a client area of `client`
// with the decoration around it, which gives up only what the frame must to fit the screen.
PLATFORM_API void placeClientWithinScreen(QWidget& window, const QPoint& corner, const QSize& client);
// A move that keeps the window's client area: its frame's corner goes to `corner`.
PLATFORM_API void moveWithinScreen(QWidget& window, const QPoint& corner);

// The client area of a window whose content may be larger than the window: a frameless scroll area
// that fills the window (within its contents margins, which keep room for what lies over it) and holds
// the content, which the window builds on content() in place of
// itself. The content takes the whole client area, never less than its minimum size; below that the
// area scrolls, so that every control stays within reach in a window smaller than its content.
// The wheel over a bar, list or spin box that has not the focus scrolls the area, so that a user
// scrolling past such a control does not change it.
class PLATFORM_API ScrollingClient : public QScrollArea {
public:
    explicit ScrollingClient(QWidget& window);

    QWidget* content() const { return widget(); }
    // Where the content's controls reach: the area scrolls when its view is smaller.
    void setContentMinimum(const QSize& size);
    // The margins a layout set on the window itself has, for the layout set on the content in its place.
    QMargins windowMargins() const;
    // The size a window holding this client opens at, as a window whose controls are laid out on it
    // directly opens: its controls' preferred size, at most two thirds of its screen, never less than
    // they need (fitToScreen then keeps it within the screen).
    QSize openingSize() const;
    // What a window whose client area would be `client` adds to it so that the bar scrolling the content
    // along one side does not make it scroll along the other too.
    QSize roomForBars(const QSize& client) const;
    // Called with the content's size whenever it changes: the window lays its controls out there.
    void onContentResized(std::function<void(const QSize&)> layout);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<void(const QSize&)> layout_;
};

}  // namespace platform
