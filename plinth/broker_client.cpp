// This process's connection to the register broker.
#include "plinth/broker_client.h"

#include "platform/core/instance.h"
#include "plinth/connection.h"

namespace plinth {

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

}  // namespace plinth
