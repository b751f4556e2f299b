// A wait of a Qt test for the timers of its thread.
#include "tests/support/timer_wait.h"

#include <QTimer>

#include "tests/support/wait.h"

namespace zt::test {

bool pumpThroughTimerPeriod(std::chrono::milliseconds period, std::chrono::milliseconds timeout)
{
    // Of the same kind as the timers it vouches for (QTimer's default, within 5 % of the period):
    // its second turn falls due well after the first turn of any of them that runs.
    QTimer witness;
    int turns = 0;
    QObject::connect(&witness, &QTimer::timeout, [&turns] { ++turns; });
    witness.start(period);
    return pumpUntil([&turns] { return turns >= 2; }, timeout);
}

}  // namespace zt::test
