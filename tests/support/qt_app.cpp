// The QApplication of a Qt test process.
#include "tests/support/qt_app.h"

#include <cstdlib>

#include <QApplication>

#include "platform/qt/qt_platform.h"

namespace zt::test {

QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "zt-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* created = new QApplication(argc, argv);
        platform::installQtPlatform();
        return created;
    }();
    return *app;
}

}  // namespace zt::test
