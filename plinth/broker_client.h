// This process's connection to the register broker.
#pragma once

#include <filesystem>
#include <memory>

#include "brokel/reg_if_client.h"

namespace plinth {

// The broker program beside this library.
std::filesystem::path brokerProgram();

// The current connection when it is still alive, else a new one; when nobody answers, the broker
// program is started and waited for a bounded time.
std::shared_ptr<brokel::RegIfClient> connectBroker(brokel::ConnectResult& result);

}  // namespace plinth
