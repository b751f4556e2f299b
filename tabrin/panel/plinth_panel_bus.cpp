// The register access of a script panel through the bus gate's exports.
#include "tabrin/panel/plinth_panel_bus.h"

#include "platform/core/clock.h"
#include "plinth/plinth.h"

namespace tabrin {

int PlinthPanelBus::write(int id, int reg, int value, int mask)
{
    return WriteRBUSMP(id, reg, value, mask);
}

int PlinthPanelBus::read(int id, int reg, int mask)
{
    return ReadRBUSMP(id, reg, mask);
}

void PlinthPanelBus::sleep(int milliseconds)
{
    if (milliseconds > 0)
        platform::sleepMs(milliseconds);
}

}  // namespace tabrin
