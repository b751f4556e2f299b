// The bus core on an i2c-dev adapter.
#include "outside/rbuscore/i2c_dev_backend.h"

#include <string>

#include "outside/hardware_settings.h"
#include "platform/core/settings.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"

namespace outside {

// Turns register accesses into I2C messages and answers those to the driver's own id from a map in
// memory. The address width set through setAddressLength() or the driver's mode register shapes
// each later sensor transfer. One mutex covers the adapter and this state, so a transfer never
// sees the width change halfway. Any data width other than 2 becomes 1.
I2cDevBackend::I2cDevBackend(std::unique_ptr<I2cAdapter> adapter, int dataBytes)
    : adapter_(std::move(adapter)), dataBytes_(dataBytes == 2 ? 2 : 1)
{
}

int I2cDevBackend::busAddress(int id)
{
    if (id < 0 || id > 0xFF)
        return -1;
    // The lowest bit is only the direction: 0x78 and 0x79 both give 0x3C.
    return id >> 1;
}

void I2cDevBackend::appendBigEndian(std::vector<std::uint8_t>& out, int value, int bytes) const
{
    // Value 0x1234 in 2 bytes gives 0x12, 0x34; in 1 byte only 0x34 remains.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

int I2cDevBackend::initMaster(std::uint32_t code)
{
    std::lock_guard lock(mutex_);
    if (!adapter_)
        return -1;
    return code == MasterInitCode ? 1 : 0;
}

int I2cDevBackend::read(int id, int reg)
{
    std::lock_guard lock(mutex_);
    // Driver registers are served before the adapter is looked at, so they answer even when
    // adapter_ is null. One never written reads 0.
    if ((id & ~1) == DriverId) {
        if (reg == AddressModeReg)
            return addressBits_ == 8 ? 1 : 2;
        const auto it = driverRegisters_.find(reg);
        return it == driverRegisters_.end() ? 0 : it->second;
    }
    const int address = busAddress(id);
    if (!adapter_ || address < 0)
        return -1;
    // The first message sends the register address and the second reads the data, without a stop
    // between them that would let another master in.
    std::vector<I2cMessage> messages(2);
    messages[0].address = static_cast<std::uint16_t>(address);
    appendBigEndian(messages[0].data, reg, addressBits_ / 8);
    messages[1].address = static_cast<std::uint16_t>(address);
    messages[1].read = true;
    messages[1].data.assign(dataBytes_, 0);
    if (!adapter_->transfer(messages) || messages[1].data.size() != std::size_t(dataBytes_))
        return -1;
    // The first byte is the highest: 0x12, 0x34 gives 0x1234.
    int value = 0;
    for (std::uint8_t byte : messages[1].data)
        value = value << 8 | byte;
    return value;
}

int I2cDevBackend::write(int id, int reg, int value)
{
    std::lock_guard lock(mutex_);
    if ((id & ~1) == DriverId) {
        if (reg == AddressModeReg) {
            // Other mode values change nothing, yet the write still reports success.
            if (value == 1 || value == 2)
                addressBits_ = value == 1 ? 8 : 16;
        } else {
            driverRegisters_[reg] = value & 0xFFFF;
        }
        return 1;
    }
    const int address = busAddress(id);
    if (!adapter_ || address < 0)
        return -1;
    // Address and value share one message: 16-bit register 0x3503 with one-byte value 0x12 goes
    // out as 35 03 12.
    std::vector<I2cMessage> messages(1);
    messages[0].address = static_cast<std::uint16_t>(address);
    appendBigEndian(messages[0].data, reg, addressBits_ / 8);
    appendBigEndian(messages[0].data, value, dataBytes_);
    return adapter_->transfer(messages) ? 1 : -2;
}

int I2cDevBackend::currentId()
{
    std::lock_guard lock(mutex_);
    return currentId_;
}

int I2cDevBackend::changeId(int id)
{
    std::lock_guard lock(mutex_);
    // Only remembered for currentId(); read() and write() use the id they are given.
    currentId_ = id;
    return 1;
}

int I2cDevBackend::setAddressLength(int bits)
{
    std::lock_guard lock(mutex_);
    if (bits != 8 && bits != 16)
        return -1;
    addressBits_ = bits;
    return 1;
}

int I2cDevBackend::driverReset()
{
    std::lock_guard lock(mutex_);
    // The address width and the current id survive the reset.
    driverRegisters_.clear();
    return adapter_ ? 1 : -1;
}

int I2cDevBackend::release()
{
    return 1;
}

std::unique_ptr<RbusBackend> configuredRbusBackend()
{
    const platform::RegistryKey key(hw::kKey);
    if (key.getString(hw::kBus).value_or("") != hw::kBusI2cDev)
        return nullptr;
    const std::string path = key.getString(hw::kI2cAdapter).value_or("/dev/i2c-0");
    std::unique_ptr<I2cAdapter> adapter = openI2cDevAdapter(path);
    if (!adapter)
        platform::messageBox("Can't open I2C adapter '" + path + "'");
    const int dataBytes = static_cast<int>(key.getDword(hw::kI2cDataBytes).value_or(1));
    // A null adapter is passed on deliberately: returning nullptr here would select the simulated
    // sensor instead.
    return std::make_unique<I2cDevBackend>(std::move(adapter), dataBytes);
}

}  // namespace outside
