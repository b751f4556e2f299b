// Keeps windows painted during long inline work.
#include "tessel/ui/pump_waiting_messages.h"

#include "platform/core/ui_hooks.h"

namespace tessel {

void PumpWaitingMessages()
{
    platform::pumpWaitingMessages();
}

}  // namespace tessel
