// Makes a Qt window a message target with a window handle, and gives it window timers.
#include "platform/qt/message_window.h"

#include <algorithm>

#include <QTimer>
#include <QWidget>


namespace platform {

MessageWindow::MessageWindow(QWidget* widget, bool topLevel)
    : widget_(widget), handle_(registerTarget(this, topLevel))
{
}

MessageWindow::~MessageWindow()
{
    timers_.clear();
    unregisterTarget(handle_);
}

unsigned MessageWindow::setWindowTimer(unsigned id, unsigned milliseconds)
{
    if (id == 0)
        return 0;
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        const WindowHandle handle = handle_;
        // Through the handle, so a timer firing while the window goes away reaches nobody.
        QObject::connect(timer.get(), &QTimer::timeout, [handle, id] { sendMessage(handle, WM_TIMER, id, 0); });
    }
    // As with SetTimer, very short periods are raised to 10 ms rather than spinning the loop.
    timer->start(static_cast<int>(std::clamp<unsigned>(milliseconds, 10, 0x7FFFFFFF)));
    return id;
}

bool MessageWindow::killWindowTimer(unsigned id)
{
    // Stopped, not deleted: the window may kill a timer from inside its own WM_TIMER.
    const auto it = timers_.find(id);
    if (it == timers_.end() || !it->second->isActive())
        return false;
    it->second->stop();
    return true;
}

std::size_t MessageWindow::runningWindowTimers() const
{
    return std::size_t(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t.second->isActive(); }));
}

QWidget* widgetFromHandle(WindowHandle handle)
{
    auto* window = dynamic_cast<MessageWindow*>(targetFromHandle(handle));
    return window ? window->widget() : nullptr;
}

}  // namespace platform
