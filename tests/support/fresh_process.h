// Running a test's checks in a process of their own, for what a process does only once.
#pragma once

#include <functional>

namespace zt::test {

// Runs `body` in a new start of this test program that runs only the current test (its set-up,
// then `body`), and fails the test with the body's failures when it fails there. For checks of
// what a process does once, such as choosing at its first call or running before it has an
// application: where all the program's tests share one process, an earlier test has done it.
void inFreshProcess(const std::function<void()>& body);

}  // namespace zt::test
