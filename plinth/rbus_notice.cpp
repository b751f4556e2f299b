// The "ZT RBUS" notice.
#include "plinth/rbus_notice.h"

#include <atomic>

#include "platform/core/messages.h"
#include "plinth/connection.h"

namespace plinth {

namespace {
constexpr int MonitorSwitchWord = 8;
}

bool monitorOn()
{
    std::int32_t* state = viewerState();
    return state && std::atomic_ref(state[MonitorSwitchWord]).load(std::memory_order_relaxed) == 1;
}

void postRbusNotice(std::uint32_t wParam, std::uint32_t lParam)
{
    // Registered again per notice, as outside monitors may come and go; the id never changes.
    const unsigned message = platform::registerWindowMessage("ZT RBUS");
    platform::broadcastMessage(message, platform::WParam(wParam), platform::LParam(std::int32_t(lParam)));
}

}  // namespace plinth
