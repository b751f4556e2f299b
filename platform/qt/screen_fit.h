// Windows whose size follows their content: kept within the screen they open on, their content
// scrolling where it is larger than the window.
#pragma once

#include <functional>

#include <QRect>
#include <QScrollArea>
#include <QSize>

#include "platform/core/export.h"

namespace platform {

// `frame` made to fit `area`: no wider and no taller than it and, along a side where it had to shrink,
// moved to lie inside it. A frame that fits keeps its size and place.
PLATFORM_API QRect fitFrameInto(const QRect& frame, const QRect& area);

// The available area (the screen less the desktop's panels) of the screen that a window with the outer
// frame `frame` opens on: the screen that holds the frame's centre, else its top-left corner, else the
// primary screen. Empty when there is no screen.
PLATFORM_API QRect screenAreaFor(const QRect& frame);

// Keeps a top-level window no larger than the screen it opens on: its frame is fitted to the screen's
// available area (fitFrameInto), again once the window system has added its decoration. Child windows
// are left as they are.
PLATFORM_API void fitToScreen(QWidget& window);

// The client area of a window whose content may be larger than the window: a frameless scroll area
// that fills the window and holds the content, which the window builds on content() in place of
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
    // Called with the content's size whenever it changes: the window lays its controls out there.
    void onContentResized(std::function<void(const QSize&)> layout);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<void(const QSize&)> layout_;
};

}  // namespace platform
