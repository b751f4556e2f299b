// Message targets: posting and sending within and across threads, registered message ids.
#include "platform/core/messages.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/recording_target.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

using Recorder = zt::test::RecordingTarget;
using Received = Recorder::Message;

// Runs a message loop on its own thread with one registered Recorder.
class OwnerThread {
public:
    // Returns only after the thread has registered the recorder. set_value comes after the writes
    // of handle_ and id_, so a test may read both without a lock; publishing earlier would let it
    // see a handle of 0.
    explicit OwnerThread(bool pump = true)
    {
        std::promise<WindowHandle> ready;
        auto future = ready.get_future();
        thread_ = std::thread([this, pump, &ready] {
            handle_ = registerTarget(&recorder);
            id_ = std::this_thread::get_id();
            ready.set_value(handle_);
            while (!stop_) {
                if (pump) {
                    // The wait is bounded because setting stop_ posts nothing: without a limit the
                    // thread would sleep on and join() would hang.
                    waitForMessages(5);
                    dispatchPendingMessages();
                } else {
                    // Takes nothing; only notes that something waits for it.
                    if (waitForMessages(0))
                        somethingWaits_ = true;
                    std::this_thread::sleep_for(1ms);
                }
            }
        });
        future.wait();
    }
    // Members are destroyed after this body, so the recorder stays alive until the thread that may
    // still dispatch to it has ended.
    ~OwnerThread() { join(); }
    // May run twice, once from a test and again from the destructor; joinable() is false the
    // second time, which makes the repeat do nothing.
    void join()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    WindowHandle handle() const { return handle_; }
    std::thread::id id() const { return id_; }
    // Whether a message has waited in its queue (an owner that does not pump).
    bool somethingWaits() const { return somethingWaits_; }
    Recorder recorder;

private:
    std::atomic<bool> stop_{false};
    // Set once and never cleared, so a test that polls late still sees that a message came.
    std::atomic<bool> somethingWaits_{false};
    WindowHandle handle_ = 0;
    std::thread::id id_;
    std::thread thread_;
};

// Every test has its own instance: top-level targets bind a broadcast socket, and a broadcast from
// another test process of a shared instance would land among the messages a test counts.
class Messages : public ::testing::Test {
    zt::test::TestEnv env_;
};

// Polls every millisecond and returns as soon as the predicate holds. The predicate is tried
// before the limit is looked at, so a condition that is already true never fails on time; false
// means it stayed unmet for about 10 s.
template <typename Pred>
bool eventually(Pred pred)
{
    for (const zt::test::Deadline limit(10s); !pred();) {
        if (limit.passed())
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST_F(Messages, PostedMessagesArriveInOrderWhenTheOwnerDispatches)
{
    Recorder target;
    const WindowHandle handle = registerTarget(&target);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(isWindow(handle));
    EXPECT_TRUE(postMessage(handle, WM_USER + 1, 1, -1));
    EXPECT_TRUE(postMessage(handle, 0x8001, 2, 0x7FFFFFFF));
    EXPECT_TRUE(target.received().empty()) << "posting never calls the target directly";
    // The return value counts the messages taken from the queue, here the two posts above. The
    // negative and the large lParam check that the full signed value survives queueing.
    EXPECT_EQ(dispatchPendingMessages(), 2);
    const auto got = target.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, WM_USER + 1);
    EXPECT_EQ(got[0].lParam, -1);
    EXPECT_EQ(got[1].msg, 0x8001u);
    EXPECT_EQ(got[1].wParam, 2u);
    EXPECT_EQ(dispatchPendingMessages(), 0);
    unregisterTarget(handle);
}

TEST_F(Messages, DeadHandlesTakeNothing)
{
    Recorder target;
    const WindowHandle handle = registerTarget(&target);
    ASSERT_TRUE(postMessage(handle, WM_USER, 0, 0));
    unregisterTarget(handle);
    EXPECT_FALSE(isWindow(handle));
    // The count includes messages that reach nobody: the one posted before unregistering is taken
    // from the queue and counted, though the recorder never sees it.
    EXPECT_EQ(dispatchPendingMessages(), 1);
    EXPECT_TRUE(target.received().empty()) << "a message queued before unregistering is dropped";
    // A handle that was valid once, the zero handle and a number not handed out in this test must
    // behave alike: a post is refused with false, and a send returns 0 at once instead of waiting.
    for (WindowHandle dead : {handle, WindowHandle{0}, WindowHandle{0xDEADBEEF}}) {
        EXPECT_FALSE(postMessage(dead, WM_USER, 0, 0));
        EXPECT_EQ(sendMessage(dead, WM_USER, 1, 2), 0);
        EXPECT_FALSE(isWindow(dead));
    }
    unregisterTarget(handle);  // twice is harmless
    EXPECT_EQ(registerTarget(nullptr), 0u);
    // The next window gets a handle of its own, above the dead one: handles tell which was made first.
    Recorder later;
    const WindowHandle next = registerTarget(&later);
    EXPECT_GT(next, handle);
    unregisterTarget(next);
}

TEST_F(Messages, AHandlerThatPumpsKeepsTheOrder)
{
    // The first message's handler posts another and pumps (as a long operation does); every message
    // must still arrive in the order it was posted.
    class Pumping : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam wParam, LParam) override
        {
            order.push_back(static_cast<int>(wParam));
            if (wParam == 1) {
                postMessage(self, WM_USER, 5, 0);
                // While message 1 is handled, 2, 3 and 4 are still queued and 5 goes behind them.
                // This inner dispatch must therefore deliver 2, 3, 4, 5 and leave the outer one
                // nothing. If the outer call held the remaining messages in a batch of its own,
                // the order would be 1, 5, 2, 3, 4.
                dispatchPendingMessages();
            }
            return 0;
        }
        WindowHandle self = 0;
        std::vector<int> order;
    } target;
    const WindowHandle handle = registerTarget(&target);
    // The handler posts to self, so the handle must be stored before the first dispatch.
    target.self = handle;
    for (WParam i = 1; i <= 4; ++i)
        postMessage(handle, WM_USER, i, 0);
    dispatchPendingMessages();
    EXPECT_EQ(target.order, (std::vector<int>{1, 2, 3, 4, 5}));
    unregisterTarget(handle);
}

TEST_F(Messages, AThreadThatNeverPumpsHoldsABoundedQueue)
{
    Recorder target;
    const WindowHandle handle = registerTarget(&target);
    int accepted = 0;
    // The bound of 20000 only ends the loop if no post is ever refused. The queue takes 10000
    // messages and refuses the next with false, so the count stops at exactly 10000.
    while (accepted < 20000 && postMessage(handle, WM_USER, 0, 0))
        ++accepted;
    EXPECT_EQ(accepted, 10000);
    broadcastMessage(WM_USER + 1, 0, 0);  // dropped for the full queue, without harm
    EXPECT_EQ(dispatchPendingMessages(), 10000);
    // Draining the queue makes room again: the refusal is no lasting state of the target.
    EXPECT_TRUE(postMessage(handle, WM_USER, 0, 0));
    EXPECT_EQ(dispatchPendingMessages(), 1);
    unregisterTarget(handle);
}

TEST_F(Messages, AHandlerThatPostsToItselfDoesNotStarveTheCaller)
{
    class Echo : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam, LParam) override
        {
            ++count;
            // Each call leaves a new message behind, so a dispatch that ran until the queue was
            // empty would never return. It may take only what was queued when it began: one
            // message in the first call, one in the second, which makes count 2.
            postMessage(self, WM_USER, 0, 0);
            return 0;
        }
        WindowHandle self = 0;
        int count = 0;
    } echo;
    echo.self = registerTarget(&echo);
    postMessage(echo.self, WM_USER, 0, 0);
    EXPECT_EQ(dispatchPendingMessages(), 1);
    EXPECT_EQ(dispatchPendingMessages(), 1);
    EXPECT_EQ(echo.count, 2);
    unregisterTarget(echo.self);
    // The second handler call left a third message. It is dropped here, as its target is gone, so
    // that it does not stay queued on the thread that runs the next test.
    dispatchPendingMessages();
}

TEST_F(Messages, PostFromAnotherThreadIsDeliveredOnTheOwnerThread)
{
    OwnerThread owner;
    std::vector<std::thread> posters;
    // Four posters send 50 messages each, 200 in all. The poster number t is captured by value
    // because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                EXPECT_TRUE(postMessage(owner.handle(), 0x8001, static_cast<WParam>(t), i));
        });
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE(eventually([&] { return owner.recorder.received().size() == 200; }));
    // wParam names the poster and lParam is its running number, so next[t] holds the number
    // expected next from poster t. Posters may interleave freely, but if number 1 of poster 2 came
    // while next[2] is still 0, the check would fail.
    std::vector<int> next(4, 0);
    for (const Received& r : owner.recorder.received()) {
        EXPECT_EQ(r.thread, owner.id());
        // Each poster's messages keep their order.
        EXPECT_EQ(r.lParam, next[r.wParam]++);
    }
}

TEST_F(Messages, SendCallsDirectlyOnTheOwnerThreadAndWaitsAcrossThreads)
{
    Recorder local;
    const WindowHandle handle = registerTarget(&local);
    // No dispatch runs here, so the answer can only come from a direct call. The recorder's answer
    // is the sum of both parameters: 40 + 2 = 42 here, and 100 - 1 = 99 across threads below,
    // which shows that both values arrive and the result travels back.
    EXPECT_EQ(sendMessage(handle, WM_USER, 40, 2), 42);
    ASSERT_EQ(local.received().size(), 1u);
    EXPECT_EQ(local.received()[0].thread, std::this_thread::get_id());
    unregisterTarget(handle);

    OwnerThread owner;
    EXPECT_EQ(sendMessage(owner.handle(), WM_USER + 17, 100, -1), 99);
    ASSERT_EQ(owner.recorder.received().size(), 1u);
    EXPECT_EQ(owner.recorder.received()[0].thread, owner.id());
}

TEST_F(Messages, SendGivesUpWhenTheTargetDies)
{
    // The owner never pumps; the send must end once the target is gone.
    OwnerThread owner(false);
    auto answer = std::async(std::launch::async, [&] { return sendMessage(owner.handle(), WM_USER, 1, 1); });
    // The send must be queued before the target is dropped. Otherwise it would find a dead handle
    // and return 0 at once, and the test would pass without a sender that waits.
    EXPECT_TRUE(eventually([&] { return owner.somethingWaits(); })) << "the send is under way";
    unregisterTarget(owner.handle());
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_TRUE(owner.recorder.received().empty());
}

TEST_F(Messages, ASendAnsweredByAHandlerThatDropsItsTargetGetsTheAnswer)
{
    // The handler unregisters its own target (as a window closing itself does) and still answers;
    // the sender must get that answer, not the 0 of a dead target.
    class Closing : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam wParam, LParam) override
        {
            // Dropping the target from inside its own handler must not wait for the running
            // handler, as an unregister from another thread does: the thread would wait for
            // itself.
            unregisterTarget(self);
            // Leaves the sender time to notice that the target is gone before the answer exists. A
            // sender that gives up on a dead handle alone would return 0 in this gap instead of
            // 42.
            std::this_thread::sleep_for(20ms);
            return static_cast<LParam>(wParam);
        }
        WindowHandle self = 0;
    };
    std::promise<WindowHandle> handle;
    std::atomic<bool> stop{false};
    Closing closing;
    std::thread owner([&] {
        // self is stored before the handle is published, so the handler has its own handle by the
        // time the first send can arrive.
        closing.self = registerTarget(&closing);
        handle.set_value(closing.self);
        while (!stop) {
            waitForMessages(5);
            dispatchPendingMessages();
        }
    });
    const WindowHandle target = handle.get_future().get();
    EXPECT_EQ(sendMessage(target, WM_CLOSE, 42, 0), 42);
    EXPECT_FALSE(isWindow(target));
    stop = true;
    owner.join();
}

TEST_F(Messages, TargetsDieWithTheirThread)
{
    auto owner = std::make_unique<OwnerThread>(false);
    const WindowHandle handle = owner->handle();
    auto answer = std::async(std::launch::async, [&] { return sendMessage(handle, WM_USER, 1, 1); });
    EXPECT_TRUE(eventually([&] { return owner->somethingWaits(); })) << "the send is under way";
    // Nothing calls unregisterTarget here: the end of the thread alone must retire its target,
    // release the waiting sender with 0 and make later posts fail.
    owner->join();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_FALSE(isWindow(handle));
    EXPECT_FALSE(postMessage(handle, WM_USER, 0, 0));
}

TEST_F(Messages, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    OwnerThread other;
    // Our own target answers sends while we wait for the other thread's answer.
    class Forwarder : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam wParam, LParam) override { return static_cast<LParam>(wParam) * 2; }
    } forwarder;
    const WindowHandle mine = registerTarget(&forwarder);
    class Asker : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam, LParam) override { return sendMessage(target, WM_USER, 21, 0); }
        WindowHandle target = 0;
    } asker;
    std::promise<WindowHandle> askerHandle;
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        // Set before the asker is registered, so that its handler cannot run with a target of 0.
        asker.target = mine;
        askerHandle.set_value(registerTarget(&asker));
        while (!stop) {
            waitForMessages(5);
            dispatchPendingMessages();
        }
    });
    const WindowHandle remote = askerHandle.get_future().get();
    // This thread waits for the asker, whose handler in turn sends 21 to a target of this thread.
    // The wait must therefore serve incoming sends: the forwarder returns 21 * 2 = 42, the asker
    // passes it on, and it comes back as the answer. A wait that only slept would leave both
    // threads stuck.
    EXPECT_EQ(sendMessage(remote, WM_USER, 0, 0), 42);
    stop = true;
    thread.join();
    EXPECT_FALSE(waitForMessages(0)) << "the send answered while waiting still wakes a wait";
    unregisterTarget(mine);
}

TEST_F(Messages, UnregisterFromAnotherThreadWaitsForTheRunningHandler)
{
    class Slow : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam, LParam) override
        {
            // Tells the test thread that the handler is running; an unregister before that point
            // would find nothing to wait for.
            entered = true;
            // Held until the unregister has begun, so that it finds the handler running; then
            // slow, so that an unregister that does not wait returns before the end.
            for (const zt::test::Deadline limit(10s); isWindow(self) && !limit.passed();)
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(50ms);
            finished = true;
            return 0;
        }
        std::atomic<WindowHandle> self{0};
        std::atomic<bool> entered{false};
        std::atomic<bool> finished{false};
    } slow;
    std::promise<WindowHandle> handle;
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        slow.self = registerTarget(&slow);
        handle.set_value(slow.self);
        while (!stop) {
            waitForMessages(5);
            dispatchPendingMessages();
        }
    });
    const WindowHandle h = handle.get_future().get();
    postMessage(h, WM_USER, 0, 0);
    ASSERT_TRUE(eventually([&] { return slow.entered.load(); }));
    // Two effects in this order: the handle turns dead first, which ends the handler's isWindow
    // loop, and the call returns only once the handler is done, some 50 ms later. A caller on
    // another thread relies on this when it destroys the target right afterwards.
    unregisterTarget(h);
    EXPECT_TRUE(slow.finished) << "unregister returned while the handler still ran";
    stop = true;
    owner.join();
}

// Lives outside the tests because the waker takes no argument that could carry a counter; each
// test that uses it sets it to 0 first. Atomic since one test posts from another thread.
std::atomic<int> wakeCalls{0};
void countingWaker()
{
    ++wakeCalls;
}

// A modal box runs an event loop of its own inside a handler, and that loop dispatches only when woken:
// what is queued behind the handler's message must wake it, or a thread blocked on one of those
// messages waits until something new is posted.
TEST_F(Messages, AHandlerThatRunsALoopOfItsOwnIsWokenForWhatIsQueuedBehind)
{
    class Modal : public MessageTarget {
    public:
        LParam handleMessage(unsigned, WParam wParam, LParam) override
        {
            order.push_back(static_cast<int>(wParam));
            // The handler dispatches only after a new wake, as an event loop of its own would.
            // Without one, the outer dispatch would still deliver 1, 2, 3 in order, so the woken
            // flag is what tells the two cases apart.
            if (wParam == 1 && wakeCalls > wakesBefore) {
                woken = true;
                dispatchPendingMessages();
            }
            return 0;
        }
        int wakesBefore = 0;
        bool woken = false;
        std::vector<int> order;
    } target;
    const WindowHandle handle = registerTarget(&target);
    wakeCalls = 0;
    setQueueWaker(&countingWaker);
    for (WParam i = 1; i <= 3; ++i)
        postMessage(handle, WM_USER, i, 0);
    // Taken after the posts, so that the wake they caused does not count. With one wake from
    // posting, the baseline is 1, and the dispatch must raise the counter to 2 before the handler
    // of message 1 looks at it.
    target.wakesBefore = wakeCalls;
    dispatchPendingMessages();
    EXPECT_TRUE(target.woken);
    EXPECT_EQ(target.order, (std::vector<int>{1, 2, 3}));
    setQueueWaker(nullptr);
    unregisterTarget(handle);
}

TEST_F(Messages, TheQueueWakerIsCalledOnceUntilTheNextDispatch)
{
    Recorder target;
    const WindowHandle handle = registerTarget(&target);
    wakeCalls = 0;
    setQueueWaker(&countingWaker);
    std::thread poster([&] {
        postMessage(handle, WM_USER, 1, 0);
        postMessage(handle, WM_USER, 2, 0);
    });
    poster.join();
    // The second post finds a wake still outstanding and adds none. The dispatch below arms the
    // waker again, so message 3 raises the count to 2.
    EXPECT_EQ(wakeCalls, 1);
    EXPECT_EQ(dispatchPendingMessages(), 2);
    postMessage(handle, WM_USER, 3, 0);
    EXPECT_EQ(wakeCalls, 2);
    setQueueWaker(nullptr);
    // Without a waker the message is still queued but nothing is called: the count stays 2, and
    // the last dispatch takes both 3 and 4.
    postMessage(handle, WM_USER, 4, 0);
    EXPECT_EQ(wakeCalls, 2);
    EXPECT_EQ(dispatchPendingMessages(), 2);
    unregisterTarget(handle);
}

TEST_F(Messages, WaitForMessagesWakesOnAPost)
{
    Recorder target;
    const WindowHandle handle = registerTarget(&target);
    EXPECT_FALSE(waitForMessages(0));
    std::thread poster([&] { postMessage(handle, WM_USER, 0, 0); });
    // The post may come before or during this wait, and either must end it well before the limit.
    // The wait takes nothing from the queue: the dispatch below still finds the message.
    EXPECT_TRUE(waitForMessages(10000));
    poster.join();
    EXPECT_EQ(dispatchPendingMessages(), 1);
    unregisterTarget(handle);
}

TEST(RegisteredMessages, IdsAreInRangeStableAndDistinct)
{
    zt::test::TestEnv env;
    const unsigned display = registerWindowMessage("ZT Display");
    const unsigned rbus = registerWindowMessage("ZT RBUS");
    const unsigned vcam = registerWindowMessage("ZT VCam");
    // 0xC000 to 0xFFFF is the range Win32 keeps for registered messages. 0 lies outside it and so
    // can stand for a refused name.
    for (unsigned id : {display, rbus, vcam}) {
        EXPECT_GE(id, 0xC000u);
        EXPECT_LE(id, 0xFFFFu);
    }
    EXPECT_EQ(std::set<unsigned>({display, rbus, vcam}).size(), 3u);
    // Names are compared without regard to case, so both spellings must return the id of the first
    // registration.
    EXPECT_EQ(registerWindowMessage("zt display"), display);
    EXPECT_EQ(registerWindowMessage("ZT DISPLAY"), display);
    // An empty name and one with a line break get no id, and neither does the overlong one of 300
    // characters below.
    for (const char* bad : {"", "two\nlines"})
        EXPECT_EQ(registerWindowMessage(bad), 0u) << bad;
    EXPECT_EQ(registerWindowMessage(std::string(300, 'x')), 0u);
}

TEST(RegisteredMessages, AnotherProcessGetsTheSameIds)
{
    zt::test::TestEnv env;
    // The helper registers a name first; then both processes agree on both names.
    zt::test::ChildProcess first({zt::test::helperProgram("zt_platform_core_helper"), "message-id", "ZT VCam"});
    const auto vcamInHelper = first.readLine(20000);
    ASSERT_TRUE(vcamInHelper);
    // The other direction: this process registers the name first and the second helper, asking in
    // capitals, must get the same id.
    const unsigned display = registerWindowMessage("ZT Display");
    EXPECT_EQ(std::to_string(registerWindowMessage("zt vcam")), *vcamInHelper);
    zt::test::ChildProcess second({zt::test::helperProgram("zt_platform_core_helper"), "message-id", "ZT DISPLAY"});
    EXPECT_EQ(second.readLine(20000), std::to_string(display));
    // Guards against a false pass: if every name got one and the same id, the comparisons above
    // would hold too.
    EXPECT_NE(std::to_string(display), *vcamInHelper);
}

}  // namespace
