// Asking the window manager, before a window is shown, what decoration it will put around it.
#pragma once

#include <optional>

#include <QMargins>

class QWidget;

namespace platform {

// The decoration the window manager says it will give the top-level `window` as it is now (its kind,
// its hints), asked before the window shows (X11's frame extents request; the native window is made
// for it). None when there is no window manager; nothing when the platform or the manager cannot
// tell, or does not answer within a short wait.
std::optional<QMargins> askWindowManagerForFrame(QWidget& window);

} // namespace platform
