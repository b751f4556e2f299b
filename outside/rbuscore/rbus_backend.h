// What the bus core's calls run on: the simulated sensor by default, a hardware bus when one is set.
#pragma once

#include <cstdint>
#include <memory>

#include "outside/rbuscore/bus_lock.h"

namespace outside {

// One implementation per kind of bus. Results follow the bus core's calls (rbuscore.h).
class RbusBackend {
public:
    virtual ~RbusBackend() = default;
    virtual int initMaster(std::uint32_t code) = 0;
    virtual int read(int id, int reg) = 0;
    virtual int write(int id, int reg, int value) = 0;
    virtual int currentId() = 0;
    virtual int changeId(int id) = 0;
    virtual int setAddressLength(int bits) = 0;
    virtual int driverReset() = 0;
    virtual int release() = 0;
    // Held by a masked write across its read, modify and write, so that programs setting bits of
    // one register never undo each other's. The default is one lock per instance; a hardware bus
    // locks what all its users share.
    virtual BusLock lockBus();
};

// The backend behind the bus core's calls; the simulated sensor until another one is set.
RbusBackend& rbusBackend();
// The current backend's bus lock (RbusBackend::lockBus).
BusLock lockRbus();
// Replaces the backend. Set it before the first bus call: calls in flight are not waited for.
void setRbusBackend(std::unique_ptr<RbusBackend> backend);

}  // namespace outside
