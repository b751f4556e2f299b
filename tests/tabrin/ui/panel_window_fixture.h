// A private instance with its broker, the bus gate up on the simulated sensor, a Qt application,
// recorded message boxes, and panel scripts written into the test's folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"

namespace tabrin::test {

class PanelWindowTest : public zt::test::BrokerTest {
protected:
    static constexpr int kSensor = 0x42;  // the simulated sensor's device id

    PanelWindowTest() : folder(env.root() / "panels")
    {
        std::filesystem::create_directories(folder);
        InitRBUSDriverMaster(MasterInitCode);
    }

    std::string writePanel(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path p = folder / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string samplePanel(const std::string& name) { return std::string(TABRIN_SAMPLE_PANELS) + "/" + name; }
    static int reg(int r) { return ReadRBUS(kSensor + 1, r); }
    static void setReg(int r, int value) { WriteRBUS(kSensor, r, value); }

private:
    // The application first: its message box would otherwise replace the recorder.
    struct AppFirst {
        AppFirst() { zt::test::qtApp(); }
    } app_;

protected:
    zt::test::MessageBoxRecorder boxes;
    std::filesystem::path folder;
};

}  // namespace tabrin::test
