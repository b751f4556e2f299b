// The QApplication of a Qt test process.
#pragma once

#include <QSize>

class QApplication;

namespace zt::test {

// The offscreen screen a test process gets unless it asks for another: a desktop screen of the size
// users commonly have.
inline constexpr QSize kTestScreen{1920, 1200};

// Created on first use on the calling (main) thread with the Qt platform layer installed; lives
// until the process ends. Create the test's TestEnv first: the broadcast socket is made in the
// instance that is current when the application is made (and moves with each window registered
// in another one). On the offscreen platform the process has one screen of `screen` pixels (when the
// application is made; a later call cannot change it).
QApplication& qtApp(QSize screen = kTestScreen);

// Set to 1 in the environment of a test process, its offscreen windows have no decoration, as
// windows have without a window manager; else each side of a shown top-level window has 2 pixels.
inline constexpr char kUndecoratedVariable[] = "ZT_TEST_UNDECORATED";

}  // namespace zt::test
