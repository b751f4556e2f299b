// A private instance (with its broker, ended after the test) and the bus gate up on the simulated
// sensor, recorded message boxes and a folder for the test's configuration files.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/brokel/broker_fixture.h"
#include "tests/support/message_box_recorder.h"

namespace zt::test {

class SensorTest : public BrokerTest {
protected:
    static constexpr int kSensor = 0x42;  // the simulated sensor's device id

    // beforeBoxes runs after the instance is set up and before the message boxes are recorded (a Qt
    // test makes its application there, whose message box would otherwise replace the recorder).
    explicit SensorTest(void (*beforeBoxes)() = nullptr);

    // Writes text into the test's folder and gives the path.
    std::string writeFile(const std::string& name, const std::string& text) const;
    std::string path(const std::string& name) const { return (folder / name).string(); }
    static std::string readFile(const std::string& path);

    static int reg(int r);
    static void setReg(int r, int value);

private:
    struct Prelude {
        explicit Prelude(void (*run)())
        {
            if (run)
                run();
        }
    } prelude_;

protected:
    MessageBoxRecorder boxes;
    std::filesystem::path folder;
};

}  // namespace zt::test
