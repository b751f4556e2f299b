// A wait of a Qt test for the timers of its thread, for a check that a stopped timer fires no more.
#pragma once

#include <chrono>

namespace zt::test {

// Keeps the calling thread's events flowing until a timer of `period`, started now, has fired twice.
// A timer of this thread whose period is at most `period` and that still runs has fired by then,
// however slow the machine: Qt fires the timers that are due in the order they fell due. A fixed wait
// proves nothing on a machine too busy to give the timer its turn within it. Returns whether that
// happened within `timeout`.
bool pumpThroughTimerPeriod(std::chrono::milliseconds period,
                            std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace zt::test
