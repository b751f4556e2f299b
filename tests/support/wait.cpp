// Waits of a test, with their limits measured on the steady clock.
#include "tests/support/wait.h"

#include <algorithm>

#include "platform/core/messages.h"
#include "platform/core/ui_hooks.h"

namespace zt::test {

using namespace std::chrono_literals;

std::chrono::milliseconds Deadline::left() const
{
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(rest, 0ms);
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const Deadline limit(timeout);
    for (;;) {
        if (done())
            return true;
        const std::chrono::milliseconds left = limit.left();
        if (left == 0ms)
            return false;
        // The platform's pump: in a Qt process it also processes Qt events.
        platform::pumpWaitingMessages();
        // Wakes early for a posted message or a broadcast; Qt's own events wait at most 10 ms.
        platform::waitForMessages(static_cast<int>(std::min(left, 10ms).count()));
    }
}

void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

bool pumpUntilPostedDelivered(std::chrono::milliseconds timeout)
{
    struct Marker : platform::MessageTarget {
        bool arrived = false;
        platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override
        {
            arrived = true;
            return 0;
        }
    } marker;
    const platform::WindowHandle handle = platform::registerTarget(&marker, false);
    const bool delivered = platform::postMessage(handle, platform::WM_USER, 0, 0)
        && pumpUntil([&] { return marker.arrived; }, timeout);
    platform::unregisterTarget(handle);
    return delivered;
}

}  // namespace zt::test
