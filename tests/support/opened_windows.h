// Closing the windows a test opened, so that the next test of the process starts without them.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace zt::test {

// Closes, when dropped, the top-level windows shown since it was made. A window a test opens
// through a library's export belongs to the library and lives on until it is closed: left open,
// it would answer what a later test of the process broadcasts and stand among that test's windows.
class OpenedWindowsCloser {
public:
    OpenedWindowsCloser();
    ~OpenedWindowsCloser();
    OpenedWindowsCloser(const OpenedWindowsCloser&) = delete;
    OpenedWindowsCloser& operator=(const OpenedWindowsCloser&) = delete;

    // The top-level windows showing now that were not when it was made.
    QList<QPointer<QWidget>> opened() const;

private:
    QList<QPointer<QWidget>> shownBefore_;
};

}  // namespace zt::test
