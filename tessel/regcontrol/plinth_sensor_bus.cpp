// The identification script's register calls, made through the bus gate.
#include "tessel/regcontrol/plinth_sensor_bus.h"

#include "plinth/plinth.h"

namespace tessel {

void PlinthSensorIdBus::writeDriver(int reg, int value)
{
    WriteDriver(reg, value);
}

int PlinthSensorIdBus::readRBUS(int id, int reg)
{
    return ReadRBUS(id, reg);
}

void PlinthSensorIdBus::writeRBUS(int id, int reg, int value)
{
    WriteRBUS(id, reg, value);
}

}  // namespace tessel
