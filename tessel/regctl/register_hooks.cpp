// The register control dialog's register hooks through the bus gate.
#include "tessel/regctl/register_hooks.h"

#include "plinth/plinth.h"

namespace tessel {

int BusRegisterHooks::ReadRegisterValue(int address)
{
    return ReadRBUSMP(deviceId_ + 1, address, 0xFF);
}

int BusRegisterHooks::WriteRegisterValue(int address, int value)
{
    return WriteRBUSMP(deviceId_, address, value, 0xFF);
}

}  // namespace tessel
