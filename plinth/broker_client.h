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

// The connection a call should use: the start-up's while it is alive; once it has died, a new one
// (the broker is started again when needed), which replaces it. nullptr when the start-up made none.
std::shared_ptr<brokel::RegIfClient> liveBroker();

}  // namespace plinth
