// The bus core on an i2c-dev adapter: sensor registers by I2C_RDWR transfers, the camera driver's
// own registers kept here (there is no camera driver between this process and the bus).
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "outside/rbuscore/i2c_adapter.h"
#include "outside/rbuscore/rbus_backend.h"

namespace outside {

class I2cDevBackend final : public RbusBackend {
public:
    static constexpr int DriverId = 0x88;
    static constexpr int AddressModeReg = 0x13;  // 1: 8-bit, 2: 16-bit register addresses

    // `adapter` may be nullptr: every call then fails. Values are `dataBytes` (1 or 2) wide,
    // most significant byte first, like the register addresses.
    I2cDevBackend(std::unique_ptr<I2cAdapter> adapter, int dataBytes);

    int initMaster(std::uint32_t code) override;
    int read(int id, int reg) override;
    int write(int id, int reg, int value) override;
    int currentId() override;
    int changeId(int id) override;
    int setAddressLength(int bits) override;
    int driverReset() override;
    int release() override;

private:
    // The 7-bit address of an 8-bit device id (even writes, odd reads); -1 for ids beyond the bus.
    static int busAddress(int id);
    void appendBigEndian(std::vector<std::uint8_t>& out, int value, int bytes) const;

    std::mutex mutex_;
    std::unique_ptr<I2cAdapter> adapter_;
    int dataBytes_;
    int addressBits_ = 16;
    int currentId_ = 0;
    std::map<int, int> driverRegisters_;
};

// The backend the settings select, or nullptr for the simulated sensor. A selected adapter that
// cannot be opened is reported once and gives a backend whose calls fail.
std::unique_ptr<RbusBackend> configuredRbusBackend();

}  // namespace outside
