// Window system answers a test gives in place of the offscreen platform's: the decoration a window
// manager gives a window, which may differ from the toolkit's own account of it.
#pragma once

#include <optional>
#include <utility>

#include <QMargins>

#include "platform/qt/window_manager_frame.h"

namespace zt::test {

// Installs the answers for the object's lifetime.
class WindowManagerAnswers {
public:
    explicit WindowManagerAnswers(platform::WindowManagerHook hook)
    {
        platform::setWindowManagerHook(std::move(hook));
    }
    // A manager that gives every top-level window `decoration`, and says so before and after it shows.
    explicit WindowManagerAnswers(const QMargins& decoration)
        : WindowManagerAnswers(platform::WindowManagerHook{
            .askForFrame = [decoration](QWidget&) { return std::optional<QMargins>(decoration); },
            .managedDecoration = [decoration](const QWidget&) { return std::optional<QMargins>(decoration); },
            .clientArea = {} })
    {
    }
    ~WindowManagerAnswers() { platform::setWindowManagerHook({}); }
    WindowManagerAnswers(const WindowManagerAnswers&) = delete;
    WindowManagerAnswers& operator=(const WindowManagerAnswers&) = delete;
};

} // namespace zt::test
