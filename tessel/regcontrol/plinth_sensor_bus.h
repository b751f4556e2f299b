// The identification script's register calls, made through the bus gate.
#pragma once

#include "tessel/regcontrol/sensor_id_script.h"

namespace tessel {

class PlinthSensorIdBus : public SensorIdBus {
public:
    void writeDriver(int reg, int value) override;
    int readRBUS(int id, int reg) override;
    void writeRBUS(int id, int reg, int value) override;
};

}  // namespace tessel
