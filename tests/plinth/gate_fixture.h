// A bus gate set up for one test: its own instance, a ViewerState record and display block in
// this process, recorded message boxes and the broadcasts this process receives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "plinth/connection.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace zt::test {

struct Notice {
    unsigned msg;
    std::uint64_t wParam;
    std::int64_t lParam;
    bool operator==(const Notice&) const = default;
};

class NoticeRecorder final : public platform::MessageTarget {
public:
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        received.push_back({msg, wParam, lParam});
        return 0;
    }
    std::vector<Notice> received;
};

class GateTest : public ::testing::Test {
protected:
    GateTest()
    {
        window_ = platform::registerTarget(&recorder_, true);
        rbus = platform::registerWindowMessage("ZT RBUS");
        vcam = platform::registerWindowMessage("ZT VCam");
    }
    ~GateTest() override
    {
        plinth::setViewerState(nullptr);
        plinth::setDisplayLinkBlock(nullptr);
        plinth::setBroker(nullptr);
        platform::unregisterTarget(window_);
    }

    // Gives the gate a settings block and a display block of this process's own.
    void useLocalBlocks()
    {
        plinth::setViewerState(state.data());
        plinth::setDisplayLinkBlock(display.data());
    }

    // The broadcasts of one message id received so far (waiting up to `waitMs` for `atLeast`).
    std::vector<Notice> notices(unsigned msg, std::size_t atLeast = 0, int waitMs = 2000)
    {
        const std::uint32_t start = platform::tickCount();
        for (;;) {
            platform::dispatchPendingMessages();
            std::vector<Notice> out;
            for (const Notice& n : recorder_.received)
                if (n.msg == msg)
                    out.push_back(n);
            if (out.size() >= atLeast || int(platform::tickCount() - start) > waitMs)
                return out;
            platform::sleepMs(5);
        }
    }
    void clearNotices()
    {
        platform::dispatchPendingMessages();
        recorder_.received.clear();
    }

    TestEnv env;
    std::array<std::int32_t, plinth::ViewerStateWords> state{};
    std::array<std::int32_t, plinth::DisplayLinkBlockSize / 4> display{};
    MessageBoxRecorder boxes;
    unsigned rbus = 0;
    unsigned vcam = 0;

private:
    NoticeRecorder recorder_;
    platform::WindowHandle window_ = 0;
};

// A gate with local blocks over the simulated sensor.
class SensorGateTest : public GateTest {
protected:
    void SetUp() override
    {
        useLocalBlocks();
        sensor = outside::SimSensor::instance();
        ASSERT_NE(sensor, nullptr);
    }
    outside::SimSensor* sensor = nullptr;
};

}  // namespace zt::test
