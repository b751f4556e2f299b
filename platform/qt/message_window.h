// Makes a Qt window a message target with a window handle, and gives it window timers.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "platform/core/export.h"
#include "platform/core/messages.h"

class QTimer;
class QWidget;

namespace platform {

// Mix into a widget class (after the Qt base, so it is dropped before the widget) and override
// handleMessage(). Messages arrive on the UI thread that created the window.
//   class CFooDlg : public QDialog, public platform::MessageWindow { ... };
class PLATFORM_API MessageWindow : public MessageTarget {
public:
    explicit MessageWindow(QWidget* widget, bool topLevel = true);
    ~MessageWindow() override;
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    WindowHandle messageHandle() const { return handle_; }
    QWidget* widget() const { return widget_; }

    // Like SetTimer: WM_TIMER with wParam = id every `milliseconds` (at least 10); the same id
    // restarts its timer.
    // Returns id, or 0 when the id is 0.
    unsigned setWindowTimer(unsigned id, unsigned milliseconds);
    // Like KillTimer: false when no such timer runs.
    bool killWindowTimer(unsigned id);
    // How many of the window's timers run now.
    std::size_t runningWindowTimers() const;

    // Asked before the program ends, whether the window is shown or hidden (as WM_QUERYENDSESSION
    // is): a window holding unsaved user work asks its user about it here and saves it or lets it go.
    // False when the user cancelled: the program goes on with every window as it was.
    virtual bool queryEndSession() { return true; }

private:
    QWidget* widget_;
    WindowHandle handle_;
    std::map<unsigned, std::unique_ptr<QTimer>> timers_;
};

// The widget behind a handle of a MessageWindow, on the UI thread; nullptr otherwise.
PLATFORM_API QWidget* widgetFromHandle(WindowHandle handle);

}  // namespace platform
