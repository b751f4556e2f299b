// Clocks and sleeps.
#include "platform/core/clock.h"

#include <chrono>
#include <thread>

namespace platform {

// Tells time by the steady clock, which changes to the system time don't move, and sleeps; zero or
// negative durations return at once.
std::uint32_t tickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMs(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
