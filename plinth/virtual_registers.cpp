// Virtual registers.
#include "plinth/virtual_registers.h"

#include <algorithm>
#include <atomic>

#include "brokel/reg_if_client.h"
#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"
#include "plinth/broker_client.h"
#include "plinth/connection.h"
#include "plinth/rbus_notice.h"

namespace plinth {

void WriteVirtualRegister(int reg, int value)
{
    std::int32_t* state = viewerState();
    if (reg == SleepRegister) {
        platform::sleepMs(value);
    } else if (reg == WaitRegister) {
        if (state) {
            std::atomic_ref word(state[WaitRegister]);
            word.store(value);
            // The rendezvous: another process, or a handler run by the pump, clears the word.
            while (word.load() > 0)
                PumpMessages();
        }
    } else if (state) {
        std::atomic_ref(state[std::clamp(reg, 0, ViewerStateWords - 1)]).store(value);
    }
    if (monitorOn())
        postRbusNotice(std::uint32_t(value), 0x1020000u | std::uint32_t(reg));
}

void ReadVirtualRegister(int reg, int* out, int mask)
{
    int value = 0;
    // A connection the broker dropped is renewed here: reading 0 from then on would be wrong.
    if (const auto client = liveBroker(); client && client->ReadVCamReg(0, 0, reg, &value, mask) != brokel::Status::Ok)
        value = 0;
    *out = value;
    if (monitorOn())
        postRbusNotice(std::uint32_t(value), 0x1030000u | std::uint32_t(reg));
}

void PumpMessages()
{
    platform::pumpWaitingMessages();
}

}  // namespace plinth
