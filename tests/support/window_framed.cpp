// Waiting for a window that is being shown to be framed by the window system.
#include "tests/support/window_framed.h"

#include <QTest>
#include <QWidget>

#include "platform/qt/window_frame.h"
#include "tests/support/wait.h"

namespace zt::test {

bool waitFramed(QWidget& window, std::chrono::milliseconds timeout)
{
    const Deadline deadline(timeout);
    if (!QTest::qWaitForWindowExposed(&window, static_cast<int>(deadline.left().count())))
        return false;
    return pumpUntil(
        [&] { return window.frameGeometry().size() != window.size() && !platform::waitsForFrame(window); },
        deadline.left());
}

}  // namespace zt::test
