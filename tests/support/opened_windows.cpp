// Closing the windows a test opened.
#include "tests/support/opened_windows.h"

#include <QApplication>

namespace zt::test {

OpenedWindowsCloser::OpenedWindowsCloser()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            shownBefore_ << top;
}

QList<QPointer<QWidget>> OpenedWindowsCloser::opened() const
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !shownBefore_.contains(top))
            windows << top;
    return windows;
}

OpenedWindowsCloser::~OpenedWindowsCloser()
{
    // Closing one window may take others with it.
    for (const QPointer<QWidget>& top : opened())
        if (top)
            top->close();
    // What closing set in motion is done before the next test: a library destroys a closed window
    // later, from the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace zt::test
