// Broadcasts of registered messages to every top-level target of every process of the instance.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_target.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Recorder = zt::test::RecordingTarget;
using zt::test::pumpUntil;

// Returns a datagram socket bound to `path`, which the caller must close, or -1 on failure.
// Closing it leaves the name in the file system, and one test relies on that to fake a dead
// process.
int bindSocket(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `address` starts zeroed and at most size - 1 bytes are copied, so the path stays
    // null-terminated; a longer one would be cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(Broadcast, ReachesTopLevelTargetsOfEveryThreadOnTheirOwnThread)
{
    zt::test::TestEnv env;
    const unsigned id = registerWindowMessage("ZT Display");
    Recorder top;
    Recorder child;
    const WindowHandle topHandle = registerTarget(&top);
    // The `false` is what sets this target apart from `top`: it makes it a child, which the
    // broadcast must skip.
    const WindowHandle childHandle = registerTarget(&child, false);

    Recorder other;
    std::promise<void> registered;
    std::atomic<bool> stop{false};
    std::thread::id otherThread;
    std::thread thread([&] {
        // Written before `registered` is fulfilled and read only after the join, so the plain
        // variable needs no lock.
        otherThread = std::this_thread::get_id();
        const WindowHandle h = registerTarget(&other);
        registered.set_value();
        pumpUntil([&] { return stop.load(); });
        unregisterTarget(h);
    });
    // Without this wait the broadcast could go out before the second thread has a target to
    // receive it.
    registered.get_future().wait();

    broadcastMessage(id, 153, 153);
    ASSERT_TRUE(pumpUntil([&] { return top.count() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return other.count() == 1; }));
    // Set only once `other` has its message; set earlier, the thread could leave its pump and
    // unregister with the message still undelivered.
    stop = true;
    thread.join();
    EXPECT_EQ(top.received()[0].msg, id);
    EXPECT_EQ(top.received()[0].wParam, 153u);
    EXPECT_EQ(top.received()[0].lParam, 153);
    EXPECT_EQ(top.received()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(other.received()[0].thread, otherThread);
    EXPECT_EQ(child.count(), 0u) << "a child target receives no broadcast";
    unregisterTarget(topHandle);
    unregisterTarget(childHandle);
}

TEST(Broadcast, ReachesOnlyTheTargetsThereWhenItIsSent)
{
    zt::test::TestEnv env;
    Recorder before;
    const WindowHandle beforeHandle = registerTarget(&before);
    broadcastMessage(registerWindowMessage("ZT Display"), 153, 153);
    Recorder after;
    // Registered between the sending and the dispatch below, so the message is still pending when
    // this target appears.
    const WindowHandle afterHandle = registerTarget(&after);
    dispatchPendingMessages();
    unregisterTarget(beforeHandle);
    unregisterTarget(afterHandle);
    EXPECT_EQ(before.count(), 1u);
    EXPECT_EQ(after.count(), 0u) << "a target made after the broadcast received it";
}

TEST(Broadcast, AnotherProcessReceivesOurBroadcast)
{
    zt::test::TestEnv env;
    zt::test::ChildProcess helper(
        {zt::test::helperProgram("zt_platform_core_helper"), "broadcast-recv", "ZT RBUS", "20000"});
    // The helper prints "ready" after registering its receiver, so the broadcast cannot come too
    // early.
    ASSERT_EQ(helper.readLine(20000), "ready");
    // The helper registered "ZT RBUS" and reacts to that id alone, so an answer also shows that
    // names match regardless of case. Both values, 524374 and 4403210, need more than 16 bits, so
    // a truncated parameter would show up in the reply.
    broadcastMessage(registerWindowMessage("zt rbus"), 0x80000 | 0x56, (0x43 << 16) | 0x300A);
    EXPECT_EQ(helper.readLine(20000), "got " + std::to_string(0x80000 | 0x56) + " " + std::to_string((0x43 << 16) | 0x300A));
    // The helper exits with 0 once it has received the message and with 3 when its 20000 ms run
    // out.
    EXPECT_EQ(helper.wait(20000), 0);
}

TEST(Broadcast, WeReceiveAnotherProcesssBroadcastAndIgnoreJunk)
{
    zt::test::TestEnv env;
    Recorder top;
    const WindowHandle handle = registerTarget(&top);
    const unsigned id = registerWindowMessage("ZT VCam");

    // A stray datagram of the wrong shape is dropped without effect.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un own{};
    own.sun_family = AF_UNIX;
    const std::string ownPath = (runtimeDir() / ("bc-" + std::to_string(::getpid()))).string();
    std::strncpy(own.sun_path, ownPath.c_str(), sizeof own.sun_path - 1);
    const char junk[] = "not a message";
    // The full count of 14 bytes, terminator included, shows that the junk reached a bound socket;
    // otherwise the test would prove nothing about ignoring it.
    ASSERT_EQ(::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&own), sizeof own),
              static_cast<ssize_t>(sizeof junk));
    ::close(fd);

    zt::test::ChildProcess helper(
        {zt::test::helperProgram("zt_platform_core_helper"), "broadcast-send", "ZT VCam", "2457", "2"});
    ASSERT_EQ(helper.wait(20000), 0);
    // Waits for at least one message, then dispatches once more, so that a duplicate or a message
    // made from the junk would raise the count above 1.
    ASSERT_TRUE(pumpUntil([&] { return top.count() >= 1; }));
    dispatchPendingMessages();
    ASSERT_EQ(top.count(), 1u);
    EXPECT_EQ(top.received()[0].msg, id);
    EXPECT_EQ(top.received()[0].wParam, 2457u);
    EXPECT_EQ(top.received()[0].lParam, 2);
    unregisterTarget(handle);
}

TEST(Broadcast, AProcessThatMovesToAnotherInstanceIsReachedThereOnItsSocket)
{
    zt::test::TestEnv first;
    const int socket = broadcastSocket();
    ASSERT_GE(socket, 0);
    // Taken before the second environment exists, because `runtimeDir()` then gives another
    // folder.
    const fs::path firstSocket = runtimeDir() / ("bc-" + std::to_string(::getpid()));
    ASSERT_TRUE(fs::exists(firstSocket));

    zt::test::TestEnv env;
    Recorder top;
    const WindowHandle handle = registerTarget(&top);
    // An event loop keeps watching the descriptor it was given first.
    EXPECT_EQ(broadcastSocket(), socket);
    EXPECT_TRUE(fs::exists(runtimeDir() / ("bc-" + std::to_string(::getpid()))));
    EXPECT_FALSE(fs::exists(firstSocket)) << "the process still takes the first instance's broadcasts";
    zt::test::ChildProcess helper(
        {zt::test::helperProgram("zt_platform_core_helper"), "broadcast-send", "ZT RBUS", "5", "6"});
    EXPECT_EQ(helper.wait(20000), 0);
    // Polls the descriptor obtained before the move, with no dispatch in between that could drain
    // it: the helper's broadcast must make this very descriptor readable.
    pollfd readable{socket, POLLIN, 0};
    EXPECT_EQ(::poll(&readable, 1, 20000), 1);
    dispatchPendingMessages();
    unregisterTarget(handle);
    ASSERT_EQ(top.count(), 1u);
    EXPECT_EQ(top.received()[0].msg, registerWindowMessage("ZT RBUS"));
    EXPECT_EQ(top.received()[0].wParam, 5u);
    EXPECT_EQ(top.received()[0].lParam, 6);
}

TEST(Broadcast, AForkedChildLeavesItsParentsSocketAlone)
{
    zt::test::TestEnv env;
    Recorder top;
    const WindowHandle handle = registerTarget(&top);
    const fs::path own = runtimeDir() / ("bc-" + std::to_string(::getpid()));
    ASSERT_TRUE(fs::exists(own));
    // The child leaves through `std::exit`, which runs exit handlers and static destructors but
    // not those of locals such as `env`. Only the library's own cleanup could therefore remove the
    // parent's socket.
    const pid_t child = ::fork();
    if (child == 0)
        std::exit(0);  // runs the exit handlers of the inherited state
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked after `waitpid`, when the child's exit handlers have finished.
    EXPECT_TRUE(fs::exists(own));
    unregisterTarget(handle);
}

TEST(Broadcast, FullAndDeadReceiversNeitherBlockNorStay)
{
    zt::test::TestEnv env;
    const fs::path dir = runtimeDir();
    // A process that died without removing its socket, and one that never reads.
    const fs::path dead = dir / "bc-999999998";
    ::close(bindSocket(dead));
    ASSERT_TRUE(fs::exists(dead));
    const int full = bindSocket(dir / "bc-999999997");
    ASSERT_GE(full, 0);

    Recorder own;
    const WindowHandle handle = registerTarget(&own);
    const unsigned id = registerWindowMessage("ZT RBUS");
    constexpr int kCount = 2000;
    // Sends from another thread so that this one can time it. Nothing is pumped meanwhile, so all
    // 2000 messages to `own` have to queue up.
    auto sender = std::async(std::launch::async, [&] {
        for (int i = 0; i < kCount; ++i)
            broadcastMessage(id, static_cast<WParam>(i), 0);
    });
    ASSERT_EQ(sender.wait_for(60s), std::future_status::ready) << "a receiver blocked the sender";
    EXPECT_FALSE(fs::exists(dead)) << "the stale socket stays";
    EXPECT_TRUE(fs::exists(dir / "bc-999999997")) << "a live receiver's socket was removed";

    // The full receiver kept what fitted and lost the rest; our own targets lost nothing.
    int kept = 0;
    char buffer[64];
    // `MSG_DONTWAIT` ends the loop with -1 once the queue is empty, where a plain `recv` would
    // block. Each call takes one datagram, even one longer than the buffer.
    while (::recv(full, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
        ++kept;
    EXPECT_GT(kept, 0);
    // Fewer than 2000 proves that the queue did fill up, so the sender really met a full receiver.
    EXPECT_LT(kept, kCount);
    ::close(full);
    ASSERT_TRUE(pumpUntil([&] { return own.count() == kCount; }));
    // Message i must carry wParam i, which checks the order as well as the number.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(own.received()[i].wParam, static_cast<WParam>(i));
    unregisterTarget(handle);
}

}  // namespace
