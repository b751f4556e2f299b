// The shared waits: their limits hold in time however busy the queue, and they deliver what arrives.
#include "tests/support/wait.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QTimer>

#include "platform/core/messages.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"
#include "tests/support/test_env.h"
#include "tests/support/timer_wait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Wait : public ::testing::Test {
protected:
    void SetUp() override
    {
        zt::test::qtApp();
        handle = platform::registerTarget(&target, false);
    }
    void TearDown() override { platform::unregisterTarget(handle); }

    zt::test::TestEnv env;
    zt::test::RecordingTarget target;
    platform::WindowHandle handle = 0;
};

// Each message ends a turn of the wait early, as frames streaming in do: the limit is still its time.
TEST_F(Wait, MessagesStreamingInDoNotShortenTheLimit)
{
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) {
            platform::postMessage(handle, platform::WM_USER, 0, 0);
            std::this_thread::sleep_for(1ms);
        }
    });
    auto start = Clock::now();
    const bool held = zt::test::pumpUntil([] { return false; }, 300ms);
    const auto untilTook = Clock::now() - start;
    start = Clock::now();
    zt::test::pumpFor(300ms);
    const auto forTook = Clock::now() - start;
    stop = true;
    poster.join();
    EXPECT_FALSE(held);
    EXPECT_GE(untilTook, 300ms);
    EXPECT_GE(forTook, 300ms);
    EXPECT_GT(target.count(), 0u) << "the messages were delivered while waiting";
}

TEST_F(Wait, EndsOnceWhatItWaitsForArrivesByMessageOrQtEvent)
{
    std::thread([&] { platform::postMessage(handle, platform::WM_USER + 1, 7, 0); }).join();
    EXPECT_TRUE(zt::test::pumpUntil([&] { return target.count() == 1; }));
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(zt::test::pumpUntil([&] { return fired; }));
}

// Everything queued before the call is in, from this thread or another, posted or broadcast, and
// nothing queued after it is waited for.
TEST_F(Wait, PostedDeliveredTakesWhatWasQueuedBeforeTheCall)
{
    zt::test::RecordingTarget broadcastTarget;
    const platform::WindowHandle topLevel = platform::registerTarget(&broadcastTarget, true);
    const unsigned broadcast = platform::registerWindowMessage("zt wait test");
    for (int i = 0; i < 50; ++i)
        platform::postMessage(handle, platform::WM_USER, i, 0);
    std::thread([&] { platform::postMessage(handle, platform::WM_USER, 50, 0); }).join();
    platform::broadcastMessage(broadcast, 1, 2);
    EXPECT_EQ(target.count(), 0u) << "nothing is delivered before the wait";
    EXPECT_TRUE(zt::test::pumpUntilPostedDelivered());
    const auto received = target.received();
    ASSERT_EQ(received.size(), 51u);
    EXPECT_EQ(received.back().wParam, 50u);
    std::size_t broadcasts = 0;
    for (const auto& m : broadcastTarget.received())
        broadcasts += m.msg == broadcast;
    EXPECT_EQ(broadcasts, 1u);
    platform::unregisterTarget(topLevel);
}

// A thread held up for longer than the period, as on a busy machine: a running timer of the period
// has still had its turn when the wait ends.
TEST_F(Wait, ThroughATimerPeriodEveryRunningTimerOfThePeriodHasFired)
{
    QTimer running;
    int turns = 0;
    QObject::connect(&running, &QTimer::timeout, [&] { ++turns; });
    running.start(100);
    QTimer::singleShot(0, [] { std::this_thread::sleep_for(300ms); });
    ASSERT_TRUE(zt::test::pumpThroughTimerPeriod(100ms));
    EXPECT_GE(turns, 1);
}

}  // namespace
