// This process's connection to the register broker.
#include "plinth/broker_client.h"

#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/instance.h"
#include "plinth/connection.h"

namespace plinth {

namespace {

// After a failed reconnection the next try waits this long, so that calls made while no broker can
// be had fail at once instead of each waiting for a broker to start.
constexpr int ReconnectPauseMs = 1000;

}  // namespace

std::filesystem::path brokerProgram()
{
    return platform::moduleDirOf(reinterpret_cast<const void*>(&brokerProgram)) / "brokel";
}

std::shared_ptr<brokel::RegIfClient> connectBroker(brokel::ConnectResult& result)
{
    if (auto current = broker(); current && current->alive()) {
        result = brokel::ConnectResult::Connected;
        return current;
    }
    return brokel::RegIfClient::connect(brokerProgram(), &result);
}

std::shared_ptr<brokel::RegIfClient> liveBroker()
{
    static std::mutex mutex;
    static std::uint32_t failedAt = 0;  // 0: the last try did not fail
    auto current = broker();
    if (!current || current->alive())
        return current;
    std::lock_guard lock(mutex);
    current = broker();
    if (!current || current->alive())
        return current;  // another thread has reconnected meanwhile
    const std::uint32_t now = platform::tickCount();
    if (failedAt && int(now - failedAt) < ReconnectPauseMs)
        return current;
    brokel::ConnectResult result;
    std::shared_ptr<brokel::RegIfClient> fresh = brokel::RegIfClient::connect(brokerProgram(), &result);
    if (!fresh) {
        failedAt = now | 1;
        return current;
    }
    failedAt = 0;
    setBroker(fresh);
    return fresh;
}

}  // namespace plinth
