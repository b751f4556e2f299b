// A private instance with its broker, the bus gate up on the simulated sensor, the sample database
// in the instance's database folder, and recorded message boxes.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/brokel/broker_fixture.h"
#include "tests/support/message_box_recorder.h"

namespace zt::test {

class RegCtlTest : public BrokerTest {
protected:
    static constexpr int kSensor = 0x42;

    RegCtlTest();

    static int reg(int r);
    static void setReg(int r, int value);

    std::filesystem::path appFolder;
    std::filesystem::path dbFolder;

private:
    struct QtFirst {
        QtFirst();
    } qtFirst_;

protected:
    MessageBoxRecorder boxes;
};

}  // namespace zt::test
