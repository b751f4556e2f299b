// Helpers for tests that run the broker program.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "brokel/reg_if_client.h"
#include "tests/support/test_env.h"

namespace zt::test {

// The broker program and the test plug-ins, built beside the test programs.
std::filesystem::path brokelProgram();
std::filesystem::path builtFile(const std::string& name);

// The limit of a wait for what comes at once on any machine: only a fault reaches it, however busy
// the machine.
inline constexpr int kWaitLimitMs = 60000;

// A client of the test instance's broker, started on demand. The start is waited for up to
// kWaitLimitMs: the client's own limit is short enough for a user, too short for a busy machine.
std::unique_ptr<brokel::RegIfClient> connectBroker(brokel::ConnectResult* result = nullptr);

// Process id of the broker at the other end of a fresh connection; -1 when none answers.
pid_t brokerPid();
// Waits up to `ms` for the process to end.
bool waitForExit(pid_t pid, int ms);
bool processAlive(pid_t pid);

// Each test gets its own instance; a broker it started is ended with it, so that no broker keeps
// the test's output open.
class BrokerTest : public ::testing::Test {
protected:
    void TearDown() override;
    TestEnv env;
};

}  // namespace zt::test
