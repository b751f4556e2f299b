// The QApplication of a Qt test process.
#pragma once

class QApplication;

namespace zt::test {

// Created on first use on the calling (main) thread with the Qt platform layer installed; lives
// until the process ends. Create the test's TestEnv first: the broadcast socket is made in the
// instance that is current when the application is made (and moves with each window registered
// in another one).
QApplication& qtApp();

}  // namespace zt::test
