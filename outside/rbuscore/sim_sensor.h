// The simulated sensor: one register model per instance, kept in a named shared block so that
// every process sees the same sensor.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class SharedBlock;
}

namespace outside {

// The simulated sensor's register map (device SimSensor::SensorId).
namespace simreg {
constexpr int kChipIdHigh = 0x300A;
constexpr int kChipIdLow = 0x300B;
constexpr int kRevision = 0x300C;
constexpr int kExposureHigh = 0x3500;
constexpr int kExposureLow = 0x3501;
constexpr int kGain = 0x350A;  // 16 per unit
constexpr int kWidthHigh = 0x3808;
constexpr int kWidthLow = 0x3809;
constexpr int kHeightHigh = 0x380A;
constexpr int kHeightLow = 0x380B;
constexpr int kFormat = 0x4300;  // PixelFormatCode numbering
constexpr int kOrder = 0x4301;   // component order or Bayer phase
constexpr int kPattern = 0x5000; // 0 chart, 1 colour bars, 2 grey ramp, 3 flat grey
}  // namespace simreg


class SimSensor {
public:
    static constexpr int SensorId = 0x42;  // 0x43 reads the same device
    static constexpr int DriverId = 0x88;
    static constexpr int FrameCounterReg = 0x1002;
    static constexpr int AddressModeReg = 0x13;

    // This process's view of the instance's sensor; nullptr when its block cannot be had.
    static SimSensor* instance();

    ~SimSensor();
    SimSensor(const SimSensor&) = delete;
    SimSensor& operator=(const SimSensor&) = delete;

    // Register access with the full address (no address width applied); an odd id addresses the
    // device of the even id below it. Values are 16 bits; a register never written reads its reset
    // value or 0.
    int read(int id, int reg) const;
    // false when the register table is full. Read-only registers keep their value and report true.
    bool write(int id, int reg, int value);

    // The bus settings of the driver: register-address width (8 or 16) and current device id.
    int addressBits() const;
    bool setAddressBits(int bits);
    int currentId() const;
    void setCurrentId(int id);

    // Restores the driver's own registers to their reset values.
    void resetDriver();
    // Advances the driver's 8-bit frame counter and returns its new value.
    int advanceFrameCounter();

private:
    struct Layout;
    explicit SimSensor(std::unique_ptr<platform::SharedBlock> block);

    std::unique_ptr<platform::SharedBlock> block_;
    Layout* layout_;
};

}  // namespace outside
