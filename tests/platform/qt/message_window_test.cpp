// Qt windows as message targets: posts, broadcasts and timers through the event loop.
#include "platform/qt/message_window.h"

#include <atomic>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/timer_wait.h"

namespace {

using namespace platform;

// A widget that records what it is sent. QWidget is the first base, so the widget part is complete
// when MessageWindow receives its pointer and is still there when MessageWindow is destroyed.
class Window : public QWidget, public MessageWindow {
public:
    Window() : MessageWindow(this) {}
    LParam handleMessage(unsigned msg, WParam wParam, LParam lParam) override
    {
        messages.push_back({msg, wParam, lParam});
        // Once a message has arrived on another thread this stays false, so one check at the end
        // covers all deliveries.
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        // Ticks are counted for WM_TIMER alone, as the right side is not evaluated for other
        // messages. The count starts at 1, so the default of -1 never matches and the timer runs
        // on; otherwise the timer is killed from inside its own message.
        if (msg == WM_TIMER && ++ticks == stopAfter)
            killWindowTimer(static_cast<unsigned>(wParam));
        // A fixed answer that a sender can recognise as coming from this handler.
        return 7;
    }
    struct Message {
        unsigned msg;
        WParam wParam;
        LParam lParam;
    };
    std::vector<Message> messages;
    bool onUiThread = true;
    int ticks = 0;
    int stopAfter = -1;
};

TEST(MessageWindow, PostsFromAnotherThreadArriveThroughTheEventLoop)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    Window window;
    const WindowHandle handle = window.messageHandle();
    ASSERT_TRUE(isWindow(handle));
    // The thread has posted everything and ended before the event loop runs, so posting must not
    // wait for the window and the messages have to outlive their sender's thread.
    std::thread([handle] {
        for (int i = 0; i < 100; ++i)
            postMessage(handle, 0x8001, static_cast<WParam>(i), 0);
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.messages.size() == 100; }, 10000));
    EXPECT_TRUE(window.onUiThread);
    // The numbers come back as 0 to 99, so posts from one thread keep their order.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(window.messages[i].wParam, static_cast<WParam>(i));
}

TEST(MessageWindow, SendFromAWorkerIsAnsweredByTheEventLoop)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    Window window;
    std::atomic<LParam> answer{0};
    // The worker blocks until the window answers, and the window answers only while this thread
    // runs its event loop. Joining before the wait below would leave both waiting for each other.
    std::thread worker([&] { answer = sendMessage(window.messageHandle(), WM_USER + 17, 0x3FF, 0); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.load() == 7; }, 10000));
    worker.join();
    EXPECT_TRUE(window.onUiThread);
}

TEST(MessageWindow, BroadcastsFromAnotherProcessArriveWithoutPolling)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    Window window;
    // Both processes register the same name, and the id received is compared with the one
    // registered here.
    const unsigned id = registerWindowMessage("ZT Display");
    zt::test::ChildProcess helper(
        {zt::test::helperProgram("zt_platform_core_helper"), "broadcast-send", "ZT Display", "48", "1234"});
    // The helper has already exited successfully when the wait for the message begins, so the
    // message cannot depend on its sender still running.
    ASSERT_EQ(helper.wait(20000), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.messages.empty(); }, 10000));
    EXPECT_EQ(window.messages[0].msg, id);
    EXPECT_EQ(window.messages[0].wParam, 48u);
    EXPECT_EQ(window.messages[0].lParam, 1234);
}

TEST(MessageWindow, TimersDeliverWmTimerUntilKilled)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    Window window;
    // Id 0 is refused and answered with 0, which therefore means failure; a timer that starts
    // returns its own id. Killing an id that is not running returns false.
    EXPECT_EQ(window.setWindowTimer(0, 10), 0u);
    EXPECT_FALSE(window.killWindowTimer(5));
    window.stopAfter = 3;
    EXPECT_EQ(window.setWindowTimer(5, 1), 5u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ticks == 3; }, 10000));
    // Its 1 ms is raised to 10.
    ASSERT_TRUE(zt::test::pumpThroughTimerPeriod(std::chrono::milliseconds(10)));
    EXPECT_EQ(window.ticks, 3) << "the timer killed from its own WM_TIMER kept running";
    // No other message may have come in between, and each tick carries the timer's id in wParam.
    for (const auto& m : window.messages) {
        EXPECT_EQ(m.msg, WM_TIMER);
        EXPECT_EQ(m.wParam, 5u);
        EXPECT_EQ(m.lParam, 0);
    }
    EXPECT_FALSE(window.killWindowTimer(5));
    // The same id starts again.
    window.stopAfter = 5;
    // The tick count goes on from 3, so stopping at 5 allows the restarted timer two more ticks.
    EXPECT_EQ(window.setWindowTimer(5, 10), 5u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ticks == 5; }, 10000));
}

TEST(MessageWindow, HandlesMapToLiveWidgetsOnly)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    auto window = std::make_unique<Window>();
    const WindowHandle handle = window->messageHandle();
    EXPECT_EQ(widgetFromHandle(handle), window.get());
    // It starts as a real pointer, so the null checked afterwards must have been written by the
    // worker.
    QWidget* fromWorker = window.get();
    std::thread([&] { fromWorker = widgetFromHandle(handle); }).join();
    EXPECT_EQ(fromWorker, nullptr) << "a handle is no pointer to another thread";
    // The timer is still running when the window is destroyed. Its period is then waited out at
    // the end, to show that no tick reaches the dead object.
    window->setWindowTimer(1, 10);
    window.reset();
    EXPECT_FALSE(isWindow(handle));
    EXPECT_EQ(widgetFromHandle(handle), nullptr);
    // The handle is a plain value that outlives its window, so posting to it has to fail by its
    // return value and not touch the widget.
    EXPECT_FALSE(postMessage(handle, WM_USER, 0, 0));
    // A timer of the dead window fires nowhere.
    EXPECT_TRUE(zt::test::pumpThroughTimerPeriod(std::chrono::milliseconds(10)));
}

}  // namespace
