// The broker program: started on demand, shared by every client, checked requests, idle shutdown,
// the close request, Terminate and the registration switches.
#include "brokel/broker_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brokel/socket_io.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/settings.h"
#include "platform/core/shared_block.h"
#include "plinth/vcam_block.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/wait.h"

namespace {

using brokel::Status;
using zt::test::BrokerTest;
using zt::test::kWaitLimitMs;

// Runs the broker program with arguments and waits for its exit code; -1 when it had to be killed.
int runBrokel(const std::vector<std::string>& arguments, int timeoutMs)
{
    // Kept in a local because argv points into its characters, which must stay valid until execv.
    // Everything that allocates memory is done before the fork, so the child has nothing left to
    // do but execv and _exit.
    const std::string program = zt::test::brokelProgram().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer. For {"/RegServer"} argv holds the
    // program path, "/RegServer" and null.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit leaves the child without running the test
        // program's exit handlers or flushing its copied output buffers, and 127 differs from the
        // 0 the tests expect.
        _exit(127);
    }
    const std::uint32_t start = platform::tickCount();
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so this polls about every 10 ms
    // until the child has been reaped.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x10 it gives 32.
        if (int(platform::tickCount() - start) > timeoutMs) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie is left behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        platform::sleepMs(10);
    }
    // A child ended by a signal has no exit code and gives -1 as well, so a crash cannot pass for
    // a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A raw connection to the broker that has said hello.
brokel::Fd rawClient(bool greet = true)
{
    // An empty Fd comes back when the connection or the greeting fails, so callers test valid()
    // before they rely on it.
    brokel::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most size - 1 characters are copied into the zeroed structure, so the path stays
    // terminated.
    std::strncpy(address.sun_path, brokel::socketPath().c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {};
    if (greet) {
        // Only the arrival of a full-length answer is checked, not its bytes. Having it means that
        // the broker has already taken this connection when the caller goes on.
        std::uint8_t answer[sizeof brokel::Hello];
        if (!brokel::sendAll(fd.get(), brokel::Hello, sizeof brokel::Hello, kWaitLimitMs) ||
            brokel::receiveAll(fd.get(), answer, sizeof answer, kWaitLimitMs) != brokel::IoResult::Done)
            return {};
    }
    return fd;
}

// Processor time (user and system, in clock ticks) the process has used; -1 when it cannot be read.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses, which may itself hold spaces or a ')'.
    // Splitting on spaces is reliable only after the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the ')' and the space after it, so the first word read is field 3, which is why the
    // loop counts from 3. Fields 14 and 15 are the user and system time.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// Takes ints so that enumerators, character literals and plain numbers can stand in one list; each
// keeps its low 8 bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> b;
    for (int v : values)
        b.push_back(std::uint8_t(v));
    return b;
}

TEST_F(BrokerTest, StartsOnDemandAndOneProcessServesEveryClient)
{
    // Starts at a value other than the expected one, so the check below proves that the call has
    // set it.
    brokel::ConnectResult result = brokel::ConnectResult::Unavailable;
    auto first = zt::test::connectBroker(&result);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(result, brokel::ConnectResult::Connected);
    const pid_t pid = zt::test::brokerPid();
    auto second = zt::test::connectBroker(&result);
    ASSERT_NE(second, nullptr);
    // The same process id after the second connection shows that the client joined the running
    // broker instead of starting its own.
    EXPECT_EQ(zt::test::brokerPid(), pid);

    int id = -1;
    EXPECT_EQ(first->ZTCamConnect(&id), Status::Ok);
    EXPECT_EQ(id, 0);
    // Reset, so that the 0 below must come from the second call and not be left over from the
    // first. Both clients share camera 0.
    id = -1;
    EXPECT_EQ(second->ZTCamConnect(&id), Status::Ok);
    EXPECT_EQ(id, 0);

    // Written through one connection and read through the other: the registers belong to the
    // broker, not to a connection.
    EXPECT_EQ(first->WriteVCamReg(0, 0, 5, 123, 0xFFFF), Status::Ok);
    int data = 0;
    EXPECT_EQ(second->ReadVCamReg(0, 0, 5, &data, 0xFFFF), Status::Ok);
    EXPECT_EQ(data, 123);
    auto block = platform::SharedBlock::openExisting(plinth::vcamBlockName(0));
    ASSERT_NE(block, nullptr);
    // Register n is the n-th 32-bit word after ViewerStateOffset, so address 5 lies 20 bytes past
    // it. The test maps the same named block as the broker, which lets it check both directions.
    auto* words = reinterpret_cast<std::int32_t*>(static_cast<char*>(block->data()) + plinth::ViewerStateOffset);
    EXPECT_EQ(words[5], 123);
    words[6] = -9;  // a process storing into its own view
    EXPECT_EQ(first->ReadVCamReg(0, 0, 6, &data, 0), Status::Ok);
    EXPECT_EQ(data, -9);
}

TEST_F(BrokerTest, OutOfRangeSlotsAndAddressesAreRefused)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    // Each pair breaks one rule: 4064 is one past the last address 4063, -1 lies below the first,
    // 16 is one past the last slot 15, and slot 1 is in range but has no block open.
    struct Case {
        int id, addr;
    } cases[] = {{0, 4064}, {0, -1}, {16, 0}, {-1, 0}, {1, 0}};
    for (const auto& c : cases) {
        // A refused read must leave the caller's variable alone, hence a start value that no
        // register holds.
        int data = 77;
        EXPECT_EQ(client->ReadVCamReg(0, c.id, c.addr, &data, 0), Status::InvalidArgument);
        EXPECT_EQ(data, 77);
        EXPECT_EQ(client->WriteVCamReg(0, c.id, c.addr, 1, 0), Status::InvalidArgument);
        // The same address by way of bus id 0x102. There c.id is passed as the camera, which does
        // not matter for virtual registers, so {16, 0} gives Ok and just the two bad addresses are
        // refused.
        EXPECT_EQ(client->ReadZTReg(0x102, c.addr, &data, c.id, 0, 0),
                  c.addr < 0 || c.addr > 4063 ? Status::InvalidArgument : Status::Ok);
    }
    // This call reports a bad camera number in its value, here -3, while the status stays Ok.
    int attribute = 0;
    EXPECT_EQ(client->GetCamAttribute(16, &attribute), Status::Ok);
    EXPECT_EQ(attribute, -3);
    EXPECT_TRUE(client->alive());
}

TEST_F(BrokerTest, EndsAfterTheQuietPeriodOnceTheLastClientLeft)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    const pid_t pid = zt::test::brokerPid();
    ASSERT_GT(pid, 0);
    // Taken before the client goes, so the measured span can only be longer than the broker's own
    // quiet period, and the lower bound below holds on a slow machine too.
    const std::uint32_t left = platform::tickCount();
    client.reset();
    ASSERT_TRUE(zt::test::waitForExit(pid, 20000));
    // Its quiet period starts when it sees the client go, after `left`, on the same clock.
    EXPECT_GE(int(platform::tickCount() - left), brokel::BrokerServer::IdleTimeoutMs) << "it ended too early";
    // The broker removes its socket file when it ends; a leftover would be a path that nobody
    // answers.
    EXPECT_FALSE(std::filesystem::exists(brokel::socketPath()));
}

TEST_F(BrokerTest, AClientWithinTheQuietPeriodKeepsItRunning)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    const pid_t pid = zt::test::brokerPid();
    client.reset();
    // Early in the quiet period, so a slow machine cannot make us miss it; then well past its end
    // as counted from the first client's leaving.
    platform::sleepMs(1000);
    auto again = brokel::RegIfClient::connect({}, nullptr);  // no start: it must still be there
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(zt::test::brokerPid(), pid);
    platform::sleepMs(6000);
    EXPECT_TRUE(zt::test::processAlive(pid));
    // A process can be alive without serving, so the last check is a real request on the held
    // connection.
    int data = 0;
    EXPECT_EQ(again->ReadVCamReg(0, 0, 0, &data, 0), Status::Ok);
}

TEST_F(BrokerTest, AKilledClientDoesNotHurtTheOthers)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Made in the child, so that the kernel closes this connection when the child dies.
        brokel::Fd fd = rawClient();
        // Three of the four header bytes, so the broker is left with a request that never becomes
        // complete.
        const auto partial = bytes({int(brokel::Method::WriteVCamReg), 5, 0});
        brokel::sendAll(fd.get(), partial.data(), partial.size(), kWaitLimitMs);
        // SIGKILL to itself runs no destructors and never returns, so the child cannot go on into
        // the rest of the test or the test runner.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The client connected before the kill must still be able to write and read back.
    EXPECT_EQ(client->WriteVCamReg(0, 0, 7, 70, 0), Status::Ok);
    int data = 0;
    EXPECT_EQ(client->ReadVCamReg(0, 0, 7, &data, 0), Status::Ok);
    EXPECT_EQ(data, 70);
}

TEST_F(BrokerTest, AStalledRequestDoesNotHoldUpOtherClients)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    brokel::Fd stalled = rawClient();
    ASSERT_TRUE(stalled.valid());
    // A full header that announces 4 arguments, 16 bytes, followed by just 2 of them. The broker
    // is left waiting for 14 more, and `stalled` stays open while the other client asks.
    const auto partial = bytes({int(brokel::Method::ReadVCamReg), 4, 0, 0, 1, 0});
    ASSERT_TRUE(brokel::sendAll(stalled.get(), partial.data(), partial.size(), kWaitLimitMs));
    brokel::Fd silent = rawClient(false);  // never says hello
    ASSERT_TRUE(silent.valid());
    int data = -1;
    EXPECT_EQ(client->ReadVCamReg(0, 0, 0, &data, 0), Status::Ok);
    // A new block starts zeroed, so an untouched register reads 0.
    EXPECT_EQ(data, 0);
}

TEST_F(BrokerTest, AClientThatNeverPausesDoesNotShutOutTheOthers)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    brokel::Fd busy = rawClient();
    ASSERT_TRUE(busy.valid());
    // Requests queued back to back, faster than they are answered; the answers are taken as they come.
    std::atomic<bool> stop{false};
    // sendAll waits when the socket is full, so the next burst follows as soon as there is room
    // and the broker always finds more to read from this client.
    std::thread writer([&] {
        const auto request = brokel::encodeRequest(brokel::Method::GetNumofCam, {});
        std::vector<std::uint8_t> burst;
        for (int i = 0; i < 256; ++i)
            burst.insert(burst.end(), request.begin(), request.end());
        while (!stop && brokel::sendAll(busy.get(), burst.data(), burst.size(), kWaitLimitMs)) {
        }
    });
    std::atomic<std::size_t> answered{0};
    // The answers have to be taken, or they would pile up and the broker would drop this client
    // instead of staying busy with it. The loop ends when recv returns 0 or an error, which the
    // shutdown below brings about.
    std::thread reader([&] {
        std::uint8_t answers[4096];
        ssize_t n = 0;
        while (!stop && (n = ::recv(busy.get(), answers, sizeof answers, 0)) > 0)
            answered += std::size_t(n);
    });
    // The broker is busy with the flood, well past a burst, before the other client asks.
    for (const zt::test::Deadline limit{std::chrono::milliseconds(kWaitLimitMs)};
         answered < 64 * 1024 && !limit.passed();)
        platform::sleepMs(1);
    // A non-fatal check on purpose: ASSERT would leave the test here with both threads still
    // joinable, and destroying such a std::thread ends the whole program. At 8 bytes for an answer
    // with one value, 64 KiB are 8192 answers, or 32 bursts.
    EXPECT_GE(answered, 64u * 1024u) << "the flood never got going";
    int num = -1;
    const Status status = client->GetNumofCam(&num);  // a call left unanswered breaks the connection
    // Set before the shutdown, which wakes a writer or reader blocked on the socket; both then see
    // the flag or the error and can be joined. The outcome of the call is checked only after that.
    stop = true;
    ::shutdown(busy.get(), SHUT_RDWR);
    writer.join();
    reader.join();
    EXPECT_EQ(status, Status::Ok);
    EXPECT_EQ(num, 0);
}

// Clients that send requests but never read the answers: the broker queues what it cannot send,
// drops such a client once its queue is full, and never waits for one.
TEST_F(BrokerTest, ClientsThatNeverReadTheirAnswersDoNotStallTheOthers)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    constexpr int kStuck = 30;
    std::vector<brokel::Fd> stuck;
    for (int i = 0; i < kStuck; ++i) {
        stuck.push_back(rawClient());
        // Each client has been greeted before the flood begins, so none of them is dropped for a
        // missing hello.
        ASSERT_TRUE(stuck.back().valid());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> dropped{0};
    std::thread flooder([&] {
        const auto request = brokel::encodeRequest(brokel::Method::ReadVCamReg, std::vector<std::int32_t>{0, 0, 1, 0});
        std::vector<std::uint8_t> burst;
        for (int i = 0; i < 256; ++i)
            burst.insert(burst.end(), request.begin(), request.end());
        // Each client's position in the burst. A request with 4 arguments takes 4 + 16 = 20 bytes,
        // so a burst is 5120; if send takes 5000, the next send starts there with the remaining
        // 120 and the position returns to 0.
        std::vector<std::size_t> sent(kStuck, 0);  // within the burst, so requests stay whole
        std::vector<bool> open(kStuck, true);
        while (!stop && dropped < kStuck) {
            for (int i = 0; i < kStuck; ++i) {
                if (!open[i])
                    continue;
                // MSG_DONTWAIT keeps one full socket from holding up the other clients in this
                // loop. MSG_NOSIGNAL turns a write to a dropped connection into an error instead
                // of a SIGPIPE that would end the test program.
                const ssize_t n = ::send(stuck[i].get(), burst.data() + sent[i], burst.size() - sent[i],
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) {
                    sent[i] = (sent[i] + std::size_t(n)) % burst.size();
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    // A full socket or an interrupted call is tried again in the next round. Other
                    // errors mean that the connection is gone, and it is counted once because
                    // `open` then skips it.
                    open[i] = false;
                    ++dropped;
                }
            }
            platform::sleepMs(1);
        }
    });
    // The loop below runs for at least 4000 ms, goes on while stuck clients remain, and gives up
    // at kWaitLimitMs. The first call that fails ends it early, and `calls` tells which one that
    // was.
    const std::uint32_t start = platform::tickCount();
    int calls = 0;
    Status status = Status::Ok;
    // Well past the call's own limit, and on until every stuck client has been dropped.
    while (status == Status::Ok && (int(platform::tickCount() - start) < 4000 || dropped < kStuck) &&
           int(platform::tickCount() - start) < kWaitLimitMs) {
        int data = -1;
        status = client->ReadVCamReg(0, 0, 1, &data, 0);
        ++calls;
    }
    // Needed when the loop ended before every client was dropped: the flooder would otherwise run
    // on and the join would never return.
    stop = true;
    flooder.join();
    EXPECT_EQ(status, Status::Ok) << "call " << calls << " of the well-behaved client";
    EXPECT_EQ(dropped, kStuck) << "clients whose answers piled up are dropped";
}

TEST_F(BrokerTest, AtItsDescriptorLimitItStaysIdleAndRecovers)
{
    // The broker inherits the limit of the process that starts it.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    auto client = zt::test::connectBroker();
    // Restored before the client is checked, so a failed start cannot leave the limit low. The
    // test itself also needs more than 64 descriptors for the connections below.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_NE(client, nullptr);
    const pid_t pid = zt::test::brokerPid();
    ASSERT_GT(pid, 0);

    // More connections than it has descriptors for; none of them says hello.
    std::vector<brokel::Fd> hoard;
    for (int i = 0; i < 100; ++i) {
        // A connection counts as made once it is in the listen queue, before the broker accepts
        // it, so there can be more of them than the broker has descriptors.
        brokel::Fd fd = rawClient(false);
        if (!fd.valid())
            break;  // the listen queue is full too
        hoard.push_back(std::move(fd));
    }
    ASSERT_GT(hoard.size(), 64u);
    // Time for the broker to take what it can, so that this work is not counted in the measurement
    // that follows.
    platform::sleepMs(200);
    const long before = cpuTicks(pid);
    platform::sleepMs(1000);
    const long used = cpuTicks(pid) - before;
    // Converts ticks to milliseconds. At 100 ticks a second, 29 ticks are 290 ms and pass, while
    // 30 are 300 ms and fail. A broker that kept retrying accept in a tight loop would use close
    // to the full second.
    EXPECT_LT(used * 1000 / ::sysconf(_SC_CLK_TCK), 300) << "ms of processor time in one second at the limit";
    int data = -1;
    EXPECT_EQ(client->ReadVCamReg(0, 0, 0, &data, 0), Status::Ok) << "a client it holds is still served";

    // Closing the connections frees the broker's descriptors, so it must be able to accept again.
    hoard.clear();
    auto fresh = brokel::RegIfClient::connect({}, nullptr);  // no start: the same broker answers
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ReadVCamReg(0, 0, 0, &data, 0), Status::Ok);
    EXPECT_EQ(zt::test::brokerPid(), pid);
}

TEST_F(BrokerTest, AConnectionThatNeverGreetsIsDropped)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    // Before the connection: the broker takes it, and starts counting, only after.
    const std::uint32_t start = platform::tickCount();
    brokel::Fd silent = rawClient(false);
    ASSERT_TRUE(silent.valid());
    // poll also reports a socket as readable when the other end has closed it, so one wait covers
    // both data and the hang-up; recv tells them apart.
    pollfd p{silent.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, kWaitLimitMs), 1) << "still connected";
    char byte;
    // 0 is the end of the stream: the broker hung up without sending a byte first.
    EXPECT_EQ(::recv(silent.get(), &byte, 1, 0), 0);
    // Up to 300 ms short of the limit still passes; a connection dropped earlier than that fails.
    EXPECT_GE(int(platform::tickCount() - start), brokel::BrokerServer::GreetingTimeoutMs - 300);
}

TEST_F(BrokerTest, MalformedRequestsAreRefusedAndTheConnectionGoesOn)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    brokel::Fd fd = rawClient();
    ASSERT_TRUE(fd.valid());
    // A request is the method, the argument count and two reserved bytes, then 4 bytes for each
    // argument. The third case carries its 12 argument bytes, which the broker must consume, or it
    // would take them for the next request's header.
    struct Case {
        std::vector<std::uint8_t> request;
        std::uint8_t method;
    } cases[] = {
        {bytes({99, 0, 0, 0}), 99},                                       // unknown method
        {bytes({0, 0, 0, 0}), 0},                                         // no method 0
        {bytes({1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1},     // ReadVCamReg with 3 arguments
        {bytes({6, 0, 1, 0}), 6},                                         // reserved bytes set
        {bytes({12, 0, 0, 0}), 12},                                       // Terminate without its argument
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(brokel::sendAll(fd.get(), c.request.data(), c.request.size(), kWaitLimitMs));
        // A refusal is a bare header: the method sent back, the status, and two zero bytes. Each
        // one is read in full before the next request, so an answer of the wrong length would
        // upset the following case.
        std::uint8_t header[4];
        ASSERT_EQ(brokel::receiveAll(fd.get(), header, sizeof header, kWaitLimitMs), brokel::IoResult::Done);
        EXPECT_EQ(header[0], c.method);
        EXPECT_EQ(header[1], std::uint8_t(Status::BadRequest));
        EXPECT_EQ(header[2], 0);
        EXPECT_EQ(header[3], 0);
    }
    // A valid request on the same connection proves that both ends are still in step after the
    // five refusals.
    const std::int32_t args[] = {0, 0, 0, 0};
    const auto good = brokel::encodeRequest(brokel::Method::ReadVCamReg, args);
    ASSERT_TRUE(brokel::sendAll(fd.get(), good.data(), good.size(), kWaitLimitMs));
    // The 4 header bytes and one 32-bit value; byte 2 is the number of values.
    std::uint8_t answer[8];
    ASSERT_EQ(brokel::receiveAll(fd.get(), answer, sizeof answer, kWaitLimitMs), brokel::IoResult::Done);
    EXPECT_EQ(answer[1], std::uint8_t(Status::Ok));
    EXPECT_EQ(answer[2], 1);

    brokel::Fd wrongHello = rawClient(false);
    // The bytes after the four letters make this greeting unacceptable. Unlike a bad request, it
    // gets no answer: the broker closes the connection, and the other client does not notice.
    const auto hello = bytes({'Z', 'T', 'R', 'B', 9, 0, 0, 0});
    ASSERT_TRUE(brokel::sendAll(wrongHello.get(), hello.data(), hello.size(), kWaitLimitMs));
    std::uint8_t byte;
    EXPECT_EQ(brokel::receiveAll(wrongHello.get(), &byte, 1, kWaitLimitMs), brokel::IoResult::Closed);
    EXPECT_TRUE(client->alive());
}

TEST_F(BrokerTest, TheClosePairEndsItWhileClientsHoldConnections)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    const pid_t pid = zt::test::brokerPid();
    const unsigned vcam = platform::registerWindowMessage("ZT VCam");
    // Three near misses, each with one part wrong: the last value, the middle value, and the
    // message name. None may end the broker.
    platform::broadcastMessage(vcam, 2457, 3);
    platform::broadcastMessage(vcam, 16, 2);
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 2457, 2);
    // The broadcasts wait in the broker's socket before the first request: it has taken them by its
    // answer, and a close they started would have ended the connection by the second answer.
    int data = 0;
    EXPECT_EQ(client->ReadVCamReg(0, 0, 0, &data, 0), Status::Ok);
    EXPECT_EQ(client->ReadVCamReg(0, 0, 0, &data, 0), Status::Ok);
    EXPECT_TRUE(zt::test::processAlive(pid));

    // The complete pair under the right name ends the broker even though a client is connected.
    platform::broadcastMessage(vcam, 2457, 2);
    EXPECT_TRUE(zt::test::waitForExit(pid, kWaitLimitMs));
    // The client learns of the end at its next call, which reports Disconnected and leaves it no
    // longer alive.
    EXPECT_EQ(client->ReadVCamReg(0, 0, 0, &data, 0), Status::Disconnected);
    EXPECT_FALSE(client->alive());
}

TEST_F(BrokerTest, TerminateEndsItAtOnceAndTheNextClientStartsAnother)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    const pid_t pid = zt::test::brokerPid();
    int rt = 5;
    // The broker ends without answering, so success shows as Disconnected and `rt` keeps the value
    // it had.
    EXPECT_EQ(client->Terminate(0, &rt), Status::Disconnected);
    EXPECT_EQ(rt, 5);
    // The old process must be gone before the next client connects, or that client might still
    // reach it.
    EXPECT_TRUE(zt::test::waitForExit(pid, kWaitLimitMs));

    auto next = zt::test::connectBroker();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(zt::test::brokerPid(), pid);
}

TEST_F(BrokerTest, ASecondBrokerLeavesTheServingOneAlone)
{
    auto client = zt::test::connectBroker();
    ASSERT_NE(client, nullptr);
    const pid_t pid = zt::test::brokerPid();
    // The second program finds the instance already served and exits with 0. The process id and
    // the old connection then show that it neither replaced the first broker nor took over its
    // socket.
    EXPECT_EQ(runBrokel({}, kWaitLimitMs), 0);
    EXPECT_EQ(zt::test::brokerPid(), pid);
    EXPECT_TRUE(client->alive());
}

TEST_F(BrokerTest, RegistrationSwitchesRecordTheEntryWithoutServing)
{
    const std::string localServer = "Software\\Classes\\CLSID\\{525913F7-6B85-44A5-A6DD-18B3D67EBAED}\\LocalServer32";
    EXPECT_EQ(runBrokel({"/RegServer"}, kWaitLimitMs), 0);
    // The canonical path is compared, so a symbolic link on the way to the program does not make
    // equal files look different.
    EXPECT_EQ(platform::RegistryKey(localServer).getString("@"),
              std::filesystem::canonical(zt::test::brokelProgram()).string());
    // brokerPid connects without starting a broker, so -1 shows that the switch ended the program
    // without serving.
    EXPECT_EQ(zt::test::brokerPid(), -1);

    // Undone with a dash and in lower case, which shows that both spellings of a switch are
    // understood.
    EXPECT_EQ(runBrokel({"-unregserver"}, kWaitLimitMs), 0);
    EXPECT_FALSE(platform::RegistryKey(localServer).exists());
}

TEST_F(BrokerTest, AWordAfterTheSwitchMakesItServe)
{
    const std::string program = zt::test::brokelProgram().string();
    const pid_t child = fork();
    if (child == 0) {
        // execl keeps the child's process id, so the id of the answering broker can be compared
        // with `child` below.
        execl(program.c_str(), program.c_str(), "/RegServer", "now", nullptr);
        _exit(127);
    }
    pid_t pid = -1;
    const zt::test::Deadline limit{std::chrono::milliseconds(kWaitLimitMs)};
    // The program needs a moment to listen, so the question is repeated until a broker answers or
    // the limit passes.
    while (pid < 0 && !limit.passed()) {
        platform::sleepMs(10);
        pid = zt::test::brokerPid();
    }
    EXPECT_EQ(pid, child);
    // No entry may exist, since with the extra word the switch must not register anything.
    EXPECT_FALSE(platform::RegistryKey("Software\\Classes\\Brokel.RegIF").exists());
    // Ended and collected here, so the test does not have to sit through the quiet period.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(BrokerTest, AMissingProgramFailsAtOnce)
{
    brokel::ConnectResult result = brokel::ConnectResult::Connected;
    const std::uint32_t start = platform::tickCount();
    // A start wait only a fault would sit out.
    EXPECT_EQ(brokel::RegIfClient::connect(env.root() / "no" / "brokel", &result, kWaitLimitMs), nullptr);
    EXPECT_EQ(result, brokel::ConnectResult::Unavailable);
    // Finishing under the full start wait shows that the failure was noticed, not waited out.
    EXPECT_LT(int(platform::tickCount() - start), kWaitLimitMs);
}

TEST_F(BrokerTest, SomethingElseOnTheSocketIsNotABroker)
{
    // No broker has been started in this test's own instance, so the socket path is free for the
    // test to bind.
    brokel::Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, brokel::socketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    std::thread impostor([&] {
        brokel::Fd peer(::accept(listener.get(), nullptr, nullptr));
        std::uint8_t hello[8];
        brokel::receiveAll(peer.get(), hello, sizeof hello, kWaitLimitMs);
        // Eight bytes, as many as a greeting has, so the client receives a complete answer and has
        // to judge it by its content, not by its length or a timeout.
        brokel::sendAll(peer.get(), "HTTP/1.1", 8, kWaitLimitMs);
        // Held until the client hangs up.
        std::uint8_t more;
        brokel::receiveAll(peer.get(), &more, 1, kWaitLimitMs);
    });
    brokel::ConnectResult result = brokel::ConnectResult::Connected;
    EXPECT_EQ(brokel::RegIfClient::connect({}, &result), nullptr);
    EXPECT_EQ(result, brokel::ConnectResult::NotABroker);
    // The thread uses `listener` by reference and must be finished before that goes out of scope.
    impostor.join();
}

TEST_F(BrokerTest, AListenerThatNeverAcceptsDoesNotHoldTheClient)
{
    // Held by pointer so that the socket can be closed in the middle of the test, by the reset
    // below.
    auto listener = std::make_unique<brokel::Fd>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, brokel::socketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener->get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener->get(), 0), 0);
    // A hung server: its backlog fills and nobody takes the connections.
    std::vector<brokel::Fd> pending;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so that connect returns at once when the queue is full; otherwise the test
        // itself would hang here.
        brokel::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Kept open so that they go on filling the queue while the client tries.
        pending.push_back(std::move(fd));
    }
    std::atomic<bool> done{false};
    brokel::ConnectResult result = brokel::ConnectResult::Connected;
    // Runs on its own thread so that the test can time it and still end if the call hangs.
    std::thread client([&] {
        brokel::RegIfClient::connect({}, &result);
        done = true;
    });
    const std::uint32_t start = platform::tickCount();
    while (!done && int(platform::tickCount() - start) < kWaitLimitMs)
        platform::sleepMs(10);
    // Noted before the listener is closed, because closing it also releases a hung client, which
    // would then set `done` and hide the fault.
    const bool returned = done;
    listener.reset();  // wakes a client still waiting, so that the test can end either way
    client.join();
    EXPECT_TRUE(returned);
    EXPECT_NE(result, brokel::ConnectResult::Connected);
}

}  // namespace

namespace {

TEST_F(BrokerTest, WithoutSlotZerosBlockItSaysSoAndRefusesCameras)
{
    // A block of that name too small for a settings record cannot serve as slot 0.
    auto foreign = platform::SharedBlock::createOrOpen(plinth::vcamBlockName(0), 64);
    ASSERT_NE(foreign, nullptr);
    // Must exist before openSlots, so that the message box is recorded.
    zt::test::MessageBoxRecorder boxes;
    // The server object runs inside the test process here, which gives direct access to its
    // service and its message boxes.
    brokel::BrokerServer server;
    server.openSlots();
    // Fatal, because the next lines index the first box.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "ERROR");
    EXPECT_EQ(boxes.boxes()[0].caption, "Error");
    int id = 0;
    // The call itself succeeds; the refusal is the id -1.
    EXPECT_EQ(server.service().ZTCamConnect(&id), Status::Ok);
    EXPECT_EQ(id, -1);
}

TEST_F(BrokerTest, ABrokerThatNobodyReachesEndsByItself)
{
    const std::uint32_t start = platform::tickCount();
    // With no client at all the quiet period counts from the start. The program ends by itself
    // with 0, where -1 would mean that it had to be killed.
    EXPECT_EQ(runBrokel({}, kWaitLimitMs), 0);
    EXPECT_GE(int(platform::tickCount() - start), brokel::BrokerServer::IdleTimeoutMs);
}

}  // namespace

namespace {

// Starts the broker from a child that holds the write end of a pipe as `hold` arranges; true when
// the pipe reaches its end once the child is gone, although the broker serves on.
bool pipeEndsWithTheStartingChild(void (*hold)(int writeEnd))
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        hold(out[1]);
        // The client goes away with this expression and the child exits at once, so the broker it
        // started outlives it.
        _exit(zt::test::connectBroker() ? 0 : 1);
    }
    // The parent's own copy of the write end must go, or the pipe could never reach its end.
    close(out[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    brokel::Fd reader(out[0]);
    pollfd p{reader.get(), POLLIN, 0};
    char byte = 0;
    // poll wakes when the last write end is closed, and read then returns 0. A broker that had
    // inherited a write end would keep the pipe open until poll times out.
    const bool ended = poll(&p, 1, kWaitLimitMs) == 1 && read(reader.get(), &byte, 1) == 0;
    // The broker must still answer; otherwise the pipe might have ended just because the broker
    // did.
    EXPECT_GT(zt::test::brokerPid(), 0);
    return ended;
}

TEST_F(BrokerTest, AStartedBrokerLeavesTheStartingProcessesOutputAlone)
{
    // Output and error output both become the pipe, and the original descriptor is closed, so 1
    // and 2 are the child's remaining write ends. The broker must not keep either of them.
    EXPECT_TRUE(pipeEndsWithTheStartingChild([](int writeEnd) {
        dup2(writeEnd, 1);
        dup2(writeEnd, 2);
        close(writeEnd);
    }));
}

TEST_F(BrokerTest, AStartedBrokerHoldsNoneOfTheStartingProcessesDescriptors)
{
    // A descriptor left inheritable, as a caller's log file or pipe may be.
    EXPECT_TRUE(pipeEndsWithTheStartingChild([](int writeEnd) { dup2(writeEnd, 9); }));
}

}  // namespace
