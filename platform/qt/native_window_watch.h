// Watching the events of a widget's window-system window, which a widget may replace.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace platform {

// Moves `filter` to the window-system window `widget` has now (made at the latest by its first showing,
// made anew by a change of window flags); `watched` is the one it was on.
inline void watchNativeWindow(QWidget& widget, QPointer<QWindow>& watched, QObject& filter)
{
    QWindow* native = widget.windowHandle();
    if (!native || native == watched)
        return;
    if (watched)
        watched->removeEventFilter(&filter);
    watched = native;
    native->installEventFilter(&filter);
}

} // namespace platform
