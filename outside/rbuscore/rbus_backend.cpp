// The backend behind the bus core's calls, and the default one over the simulated sensor.
#include "outside/rbuscore/rbus_backend.h"

#include <atomic>

#include "outside/rbuscore/i2c_dev_backend.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/instance.h"
#include "plinth/plinth.h"

namespace outside {

namespace {

// Supplies the default backend over the simulated sensor and decides which backend the bus calls
// reach. An installed backend is owned by installed(), while calls find it through the atomic
// pointer current without a lock. When that pointer is null, rbusBackend() falls back to the
// simulated one. The sensor is looked up afresh in each call that needs it, so a failed lookup
// fails only that call.
class SimSensorBackend final : public RbusBackend {
public:
    int initMaster(std::uint32_t code) override
    {
        if (!SimSensor::instance())
            return -1;
        return code == MasterInitCode ? 1 : 0;
    }

    int read(int id, int reg) override
    {
        SimSensor* sensor = SimSensor::instance();
        return sensor ? sensor->read(id, address(*sensor, id, reg)) : -1;
    }

    int write(int id, int reg, int value) override
    {
        SimSensor* sensor = SimSensor::instance();
        if (!sensor)
            return -1;
        // -1 means no sensor, -2 that the sensor could not store the value.
        return sensor->write(id, address(*sensor, id, reg), value) ? 1 : -2;
    }

    int currentId() override
    {
        SimSensor* sensor = SimSensor::instance();
        return sensor ? sensor->currentId() : -1;
    }

    int changeId(int id) override
    {
        SimSensor* sensor = SimSensor::instance();
        if (!sensor)
            return -1;
        sensor->setCurrentId(id);
        return 1;
    }

    int setAddressLength(int bits) override
    {
        SimSensor* sensor = SimSensor::instance();
        return sensor && sensor->setAddressBits(bits) ? 1 : -1;
    }

    int driverReset() override
    {
        SimSensor* sensor = SimSensor::instance();
        if (!sensor)
            return -1;
        sensor->resetDriver();
        return 1;
    }

    int release() override { return 1; }

private:
    // The address width is the sensor bus's; the driver's own registers keep their full number.
    static int address(const SimSensor& sensor, int id, int reg)
    {
        if ((id & ~1) == SimSensor::DriverId)
            return reg;
        // In 8-bit mode register 0x1234 reaches the sensor as 0x34.
        return sensor.addressBits() == 8 ? reg & 0xFF : reg & 0xFFFF;
    }
};

std::unique_ptr<RbusBackend>& installed()
{
    static std::unique_ptr<RbusBackend> backend;
    return backend;
}

std::atomic<RbusBackend*> current{nullptr};

}  // namespace

BusLock RbusBackend::lockBus()
{
    const auto dir = platform::runtimeDir();
    // Without a runtime directory the lock is empty, and the masked write goes on unlocked.
    return dir.empty() ? BusLock() : BusLock::acquire(dir / "rbus.lock");
}

BusLock lockRbus()
{
    return rbusBackend().lockBus();
}

RbusBackend& rbusBackend()
{
    static SimSensorBackend simulated;
    // The settings may select a hardware bus; one set in code before the first call stays.
    static const bool configured = [] {
        // Runs once, at the first call, so later changes of the settings have no effect in this
        // process. setRbusBackend() must not call rbusBackend(), which would re-enter this
        // initialisation.
        if (auto backend = configuredRbusBackend(); backend && !current.load())
            setRbusBackend(std::move(backend));
        return true;
    }();
    (void)configured;
    RbusBackend* backend = current.load(std::memory_order_acquire);
    return backend ? *backend : simulated;
}

void setRbusBackend(std::unique_ptr<RbusBackend> backend)
{
    // The new pointer is published before the move destroys the old backend, so later calls cannot
    // pick up a dead one. Passing null brings the simulated sensor back.
    current.store(backend.get(), std::memory_order_release);
    installed() = std::move(backend);
}

}  // namespace outside
