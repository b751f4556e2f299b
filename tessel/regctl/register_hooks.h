// The register control dialog's register hooks: every read and write of a register value it makes.
#pragma once

namespace tessel {

class RegisterHooks {
public:
    virtual ~RegisterHooks() = default;
    // The register's value (the dialog keeps its low byte).
    virtual int ReadRegisterValue(int address) = 0;
    virtual int WriteRegisterValue(int address, int value) = 0;
};

// Through the bus gate's pseudo-command aware calls on one device: writes with the even device id,
// reads with the odd id of the same device.
class BusRegisterHooks final : public RegisterHooks {
public:
    explicit BusRegisterHooks(int deviceId) : deviceId_(deviceId & ~1) {}
    int ReadRegisterValue(int address) override;
    int WriteRegisterValue(int address, int value) override;
    int deviceId() const { return deviceId_; }

private:
    int deviceId_;
};

}  // namespace tessel
