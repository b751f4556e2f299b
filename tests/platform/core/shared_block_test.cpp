// Named shared blocks: creation, sharing between views and between real processes.
#include "platform/core/shared_block.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

using platform::SharedBlock;

// prefix + the block's scoped name, appended: GCC 12 takes "..." + std::string for an overlapping copy.
std::string scoped(const char* prefix, const std::string& name)
{
    std::string path = prefix;
    path += platform::scopedName(name);
    return path;
}

std::uint32_t* words(const SharedBlock& block)
{
    return static_cast<std::uint32_t*>(block.data());
}

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The file that a block's name names now, as /proc/locks gives it ("major:minor:inode").
std::string lockKey(const std::string& name)
{
    struct stat st {};
    if (::lstat(scoped("/dev/shm/", name).c_str(), &st) != 0)
        return "none";
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    return key;
}

// How many write locks on the files `keys` some thread or process waits for: one takes them only while
// it opens or lets go of a block. /proc/locks is read in pieces while other locks come and go, so a line
// may be skipped or repeated: fit for waiting until a state comes, not for a snapshot.
std::optional<int> gateWaiters(const std::vector<std::string>& keys)
{
    std::ifstream file("/proc/locks");
    if (!file)
        return std::nullopt;
    int waiting = 0;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string number, arrow, kind, mode, type, pid, key;
        fields >> number >> arrow;
        if (arrow != "->")
            continue;
        fields >> kind >> mode >> type >> pid >> key;
        if (type == "WRITE" && std::find(keys.begin(), keys.end(), key) != keys.end())
            ++waiting;
    }
    return waiting;
}

// The lock that some description holds on byte `byte` of the block `name` (F_UNLCK: none), asked of the
// file itself: /proc/locks, read in pieces while other locks come and go, may skip or repeat a line.
// Nothing when no block has the name. Byte 0 is the gate, byte 1 holds the users' shared locks.
std::optional<short> lockOn(const std::string& name, off_t byte)
{
    const int fd = ::open(scoped("/dev/shm/", name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = byte;
    request.l_len = 1;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &request) == 0;
    ::close(fd);
    return asked ? std::optional<short>(request.l_type) : std::nullopt;
}

// How many of the blocks `names` have their gate held.
int gatesHeld(const std::vector<std::string>& names)
{
    int held = 0;
    for (const std::string& name : names) {
        const std::optional<short> gate = lockOn(name, 0);
        held += gate && *gate != F_UNLCK ? 1 : 0;
    }
    return held;
}

// Whether `count` threads or processes come to wait for a gate of the files `keys` within 20 s.
bool gateWaitersCome(const std::vector<std::string>& keys, int count)
{
    return waitFor(
        [&] {
            return gateWaiters(keys) == count;
        },
        std::chrono::seconds(20));
}

// The state letter of a process in /proc: 't' stopped by its tracer, 'Z' ended and not yet waited for.
char stateOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : 'Z';
}

using SyscallStop = std::function<bool(pid_t pid, const __ptrace_syscall_info& info)>;

// Traces the single-threaded `pid` from this thread, sends it `turn` (0: none) and follows its system
// calls, entries and returns, until `stops` says to stop at one: the process then holds on there until
// this thread detaches from it or it is killed. False when it ended first or did not get there in 60 s.
bool traceUntil(pid_t pid, int turn, const SyscallStop& stops)
{
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int signal = 0;
    if (::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0)
        return false;
    for (;;) {
        int status = 0;
        pid_t got = 0;
        while ((got = ::waitpid(pid, &status, WNOHANG | __WALL)) == 0) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (got != pid || !WIFSTOPPED(status))
            return false;
        if (const int send = std::exchange(turn, 0); send != 0 && ::kill(pid, send) != 0)
            return false;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 && stops(pid, info))
                return true;
        } else if (status >> 16 == 0) {
            signal = WSTOPSIG(status);  // passed on, not a stop of ours
        }
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0)
            return false;
        signal = 0;
    }
}

// Stops the process as it enters an unlink: inside a let-go, between deciding to remove a name and
// removing it.
bool stopAtUnlink(pid_t pid, int turn)
{
    return traceUntil(pid, turn, [](pid_t, const __ptrace_syscall_info& info) {
        return info.op == PTRACE_SYSCALL_INFO_ENTRY &&
               (info.entry.nr == SYS_unlinkat || info.entry.nr == SYS_unlink);
    });
}

// Stops the process as it has taken the `nth` gate of a block since now (a wait for a write lock on a
// block's first byte that returned): inside an open or a let-go, the gate held.
bool stopInsideGate(pid_t pid, int turn, int nth)
{
    bool waitsForGate = false;
    return traceUntil(pid, turn, [&](pid_t traced, const __ptrace_syscall_info& info) {
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            waitsForGate = false;
            if (info.entry.nr != SYS_fcntl || info.entry.args[1] != F_OFD_SETLKW)
                return false;
            struct flock request {};
            iovec local{&request, sizeof request};
            iovec remote{reinterpret_cast<void*>(info.entry.args[2]), sizeof request};
            waitsForGate = ::process_vm_readv(traced, &local, 1, &remote, 1, 0) == sizeof request &&
                           request.l_type == F_WRLCK && request.l_whence == SEEK_SET &&
                           request.l_start == 0 && request.l_len == 1;
            return false;
        }
        return info.op == PTRACE_SYSCALL_INFO_EXIT && std::exchange(waitsForGate, false) &&
               info.exit.rval == 0 && --nth == 0;
    });
}

TEST(SharedBlock, FirstOpenerCreatesZeroFilledAndViewsShareMemory)
{
    zt::test::TestEnv env;
    auto first = SharedBlock::createOrOpen("ZT_MEM_DISPLAY", 4096);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created());
    const auto* bytes = static_cast<const unsigned char*>(first->data());
    EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](unsigned char b) { return b == 0; }));

    auto second = SharedBlock::createOrOpen("ZT_MEM_DISPLAY", 1024);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_EQ(second->size(), 1024u);
    words(*first)[3] = 0xCAFE;
    EXPECT_EQ(words(*second)[3], 0xCAFEu);

    auto whole = SharedBlock::openExisting("ZT_MEM_DISPLAY");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 4096u);
    EXPECT_EQ(words(*whole)[3], 0xCAFEu);
}

TEST(SharedBlock, RefusesWhatCannotBeMappedSafely)
{
    zt::test::TestEnv env;
    const auto small = SharedBlock::createOrOpen("small", 64);
    ASSERT_TRUE(small);
    EXPECT_FALSE(SharedBlock::createOrOpen("small", 65)) << "an existing block smaller than asked";
    EXPECT_FALSE(SharedBlock::openExisting("missing"));
    EXPECT_FALSE(SharedBlock::createOrOpen("", 64));
    EXPECT_FALSE(SharedBlock::createOrOpen("zero", 0));
    EXPECT_FALSE(SharedBlock::unlink("missing"));
}

TEST(SharedBlock, IsPrivateToTheUserAndScopedByInstance)
{
    zt::test::TestEnv env;
    auto block = SharedBlock::createOrOpen("VCamSettingsBlock", 128);
    ASSERT_TRUE(block);
    struct stat st {};
    ASSERT_EQ(::stat(scoped("/dev/shm/", "VCamSettingsBlock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another instance of the same user does not see it.
    zt::test::TestEnv other;
    EXPECT_FALSE(SharedBlock::openExisting("VCamSettingsBlock"));
}

// What another account (or a careless earlier run) may have left under our name: a block open to
// others, one owned by someone else, a link to a file of ours. None of them is mapped.
TEST(SharedBlock, RefusesABlockThatIsNotPrivatelyOurs)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        bool link;
    };
    const Case cases[] = {
        {"open to everyone", 0666, false, false},
        {"readable by the group", 0640, false, false},
        {"writable by others", 0602, false, false},
        {"owned by another user", 0600, true, false},
        {"a symbolic link", 0600, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": playing another owner needs root\n";
            continue;
        }
        zt::test::TestEnv env;
        const std::string path = scoped("/dev/shm/", "planted");
        if (c.link) {
            const std::string target = (env.root() / "target").string();
            const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 4096), 0);
            ::close(fd);
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        } else {
            const int fd = ::shm_open(scoped("/", "planted").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 4096), 0);
            ASSERT_EQ(::fchmod(fd, c.mode), 0);  // past the umask, as the planter would
            if (c.otherOwner) {
                ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
            }
            ::close(fd);
        }

        platform::SharedBlockError error = platform::SharedBlockError::None;
        EXPECT_FALSE(SharedBlock::openExisting("planted", &error));
        EXPECT_EQ(error, platform::SharedBlockError::Refused);
        error = platform::SharedBlockError::None;
        EXPECT_FALSE(SharedBlock::createOrOpen("planted", 4096, &error));
        EXPECT_EQ(error, platform::SharedBlockError::Refused);
        ::unlink(path.c_str());
    }
}

TEST(SharedBlock, TellsAMissingBlockFromARefusedOne)
{
    zt::test::TestEnv env;
    platform::SharedBlockError error = platform::SharedBlockError::None;
    EXPECT_FALSE(SharedBlock::openExisting("missing", &error));
    EXPECT_EQ(error, platform::SharedBlockError::Missing);
    const auto small = SharedBlock::createOrOpen("small", 64, &error);
    ASSERT_TRUE(small);
    EXPECT_EQ(error, platform::SharedBlockError::None);
    EXPECT_FALSE(SharedBlock::createOrOpen("small", 65, &error));
    EXPECT_EQ(error, platform::SharedBlockError::Refused) << "an existing block smaller than asked";
}

TEST(SharedBlock, UnlinkKeepsMappingsAndTheNextOpenerStartsAfresh)
{
    zt::test::TestEnv env;
    auto old = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(old);
    words(*old)[0] = 7;
    EXPECT_TRUE(SharedBlock::unlink("block"));
    EXPECT_EQ(words(*old)[0], 7u);
    auto fresh = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    EXPECT_EQ(words(*fresh)[0], 0u);
}

TEST(SharedBlock, ANameLeftByADeadCreatorIsNewToTheNextOpener)
{
    zt::test::TestEnv env;
    // What a creator that died before sizing the block leaves behind: a name nobody maps.
    const std::string shm = scoped("/", "orphan");
    const int fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    platform::SharedBlockError error = platform::SharedBlockError::None;
    EXPECT_FALSE(SharedBlock::openExisting("orphan", &error));
    EXPECT_EQ(error, platform::SharedBlockError::Missing);
    auto block = SharedBlock::createOrOpen("orphan", 256);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->created());
    EXPECT_EQ(block->size(), 256u);
    words(*block)[63] = 5;
    auto whole = SharedBlock::openExisting("orphan");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 256u);
    EXPECT_EQ(words(*whole)[63], 5u);
}

TEST(SharedBlock, GoesWithTheLastViewOfThisProcess)
{
    zt::test::TestEnv env;
    auto first = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(first);
    auto second = SharedBlock::openExisting("block");
    ASSERT_TRUE(second);
    words(*first)[2] = 9;
    first.reset();
    EXPECT_EQ(words(*second)[2], 9u) << "a view left keeps the block";
    auto third = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->created());
    EXPECT_EQ(words(*third)[2], 9u);

    second.reset();
    third.reset();
    struct stat st {};
    EXPECT_NE(::stat(scoped("/dev/shm/", "block").c_str(), &st), 0) << "the name is removed with the block";
    EXPECT_FALSE(SharedBlock::openExisting("block"));
    auto fresh = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    EXPECT_EQ(words(*fresh)[2], 0u);
}

// Another process's block lasts exactly while some process maps it, however that process ends.
TEST(SharedBlock, LastsWhileAnyProcessMapsIt)
{
    enum class End { Exits, Killed };
    struct Case {
        const char* name;
        End end;
        bool testMapsIt;  // the test maps the block while the helper ends
    };
    const Case cases[] = {
        {"helper exits, nobody else maps it", End::Exits, false},
        {"helper is killed, nobody else maps it", End::Killed, false},
        {"helper is killed while the test maps it", End::Killed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        const std::string program = zt::test::helperProgram("zt_platform_core_helper");
        std::unique_ptr<SharedBlock> kept;
        if (c.end == End::Exits) {
            zt::test::ChildProcess helper({program, "block-add", "life", "256"});
            ASSERT_TRUE(helper.started());
            const auto code = helper.wait(20000);
            ASSERT_TRUE(code);
            ASSERT_EQ(*code, 10) << "the helper created the block";
        } else {
            zt::test::ChildProcess helper({program, "block-hold", "life", "256", "77"});
            ASSERT_TRUE(helper.started());
            EXPECT_EQ(helper.readLine(20000), "ready 1");
            if (c.testMapsIt) {
                kept = SharedBlock::openExisting("life");
                ASSERT_TRUE(kept);
                EXPECT_EQ(words(*kept)[0], 77u);
            }
        }  // dropping a running helper kills it
        auto block = SharedBlock::createOrOpen("life", 256);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->created(), !c.testMapsIt);
        EXPECT_EQ(words(*block)[0], c.testMapsIt ? 77u : 0u);
        EXPECT_EQ(words(*block)[1], 0u);
    }
}

TEST(SharedBlock, ConcurrentOpenersAgreeOnOneCreator)
{
    zt::test::TestEnv env;
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<SharedBlock>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { blocks[i] = SharedBlock::createOrOpen("race", 4096); });
    for (auto& thread : threads)
        thread.join();
    int creators = 0;
    for (const auto& block : blocks) {
        ASSERT_TRUE(block);
        creators += block->created() ? 1 : 0;
    }
    EXPECT_EQ(creators, 1);
    words(*blocks[0])[10] = 99;
    for (const auto& block : blocks)
        EXPECT_EQ(words(*block)[10], 99u);
}

TEST(SharedBlock, TwoProcessesMeetInOneBlock)
{
    zt::test::TestEnv env;
    const std::string program = zt::test::helperProgram("zt_platform_core_helper");
    {
        // The test creates, the helper opens.
        auto block = SharedBlock::createOrOpen("meeting", 256);
        ASSERT_TRUE(block);
        words(*block)[0] = 41;
        zt::test::ChildProcess helper({program, "block-add", "meeting", "256"});
        ASSERT_TRUE(helper.started());
        const auto code = helper.wait(20000);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 11) << "the helper's view of who created the block";
        EXPECT_EQ(words(*block)[1], 42u);
    }
    {
        // The helper creates, the test opens.
        zt::test::ChildProcess helper({program, "block-hold", "meeting", "256", "5"});
        ASSERT_TRUE(helper.started());
        EXPECT_EQ(helper.readLine(20000), "ready 1");
        auto block = SharedBlock::createOrOpen("meeting", 256);
        ASSERT_TRUE(block);
        EXPECT_FALSE(block->created());
        EXPECT_EQ(words(*block)[0], 5u);
    }
}

// The helper that mapped a block "forked" of 256 bytes with word 0 = `value` and forked (block-fork),
// and its child; each takes its next step on SIGUSR1 and tells it on a line.
struct Forked {
    explicit Forked(std::uint32_t value, const std::string& parentSteps, const std::string& childSteps,
                    const std::string& before = "")
        : helper({zt::test::helperProgram("zt_platform_core_helper"), "block-fork", "forked", "256",
                  std::to_string(value), parentSteps, childSteps, before})
    {
        for (int i = 0; i < 2; ++i) {
            const std::optional<std::string> line = helper.readLine(20000);
            if (!line)
                return;
            char role[16] = {};
            int pid = -1;
            if (std::sscanf(line->c_str(), "%15s ready %d", role, &pid) == 2)
                (std::string(role) == "parent" ? parent : child) = pid;
        }
    }
    ~Forked()
    {
        if (child > 0)
            ::kill(child, SIGKILL);
    }
    bool started() const { return parent > 0 && child > 0; }
    // The process's next step, by the line it answers with.
    std::optional<std::string> step(pid_t pid)
    {
        ::kill(pid, SIGUSR1);
        return helper.readLine(20000);
    }

    zt::test::ChildProcess helper;
    pid_t parent = -1;
    pid_t child = -1;
};

bool nameExists(const std::string& name)
{
    struct stat st {};
    return ::lstat(scoped("/dev/shm/", name).c_str(), &st) == 0;
}

// A process that forks and its child that did not exec are two users of a block, each with a use of
// its own: whichever lets go first leaves the block to the other, and nothing either does leaves a lock
// that keeps a later opener waiting.
TEST(SharedBlock, AForkedChildIsAUserOfItsOwn)
{
    constexpr std::uint32_t kValue = 0x5EED;
    const std::string read = "read " + std::to_string(kValue) + " 7";
    // A new opener finds the block with the helper's word and shares it with `user`.
    const auto joins = [&](Forked& f, pid_t user, const std::string& role) {
        auto joined = SharedBlock::openExisting("forked");
        ASSERT_TRUE(joined) << "the block outlived the user that let go";
        EXPECT_EQ(words(*joined)[0], kValue);
        words(*joined)[1] = 7;
        EXPECT_EQ(f.step(user), role + " " + read);
    };
    struct Case {
        const char* name;
        const char* parentSteps;
        const char* childSteps;
        std::function<void(Forked&)> run;
    };
    const Case cases[] = {
        {"the parent lets go while the child maps", "drop", "read",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.parent), "parent drop");
             joins(f, f.child, "child");
         }},
        {"the child lets go and lives on", "read", "drop",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.child), "child drop");
             joins(f, f.parent, "parent");
         }},
        {"the child lets go while a third process maps", "open,drop", "drop",
         [&](Forked& f) {
             const std::string program = zt::test::helperProgram("zt_platform_core_helper");
             std::optional<zt::test::ChildProcess> third;
             third.emplace(std::vector<std::string>{program, "block-hold", "forked", "256", std::to_string(kValue)});
             ASSERT_EQ(third->readLine(20000), "ready 0");
             EXPECT_EQ(f.step(f.child), "child drop");
             // Each of these waited for ever on a gate the child left held.
             EXPECT_EQ(f.step(f.parent), "parent open 0 " + std::to_string(kValue));
             zt::test::ChildProcess opener({program, "block-add", "forked", "256"});
             EXPECT_EQ(opener.wait(20000), 11) << "a new process opens the block and lets it go";
             third.reset();
             EXPECT_EQ(f.step(f.parent), "parent drop");
             platform::SharedBlockError error = platform::SharedBlockError::None;
             EXPECT_FALSE(SharedBlock::openExisting("forked", &error)) << "the last user removes the name";
             EXPECT_EQ(error, platform::SharedBlockError::Missing);
         }},
        {"the parent exits after forking", "exit", "read",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.parent), "parent exit");
             EXPECT_EQ(f.helper.wait(20000), 0);
             joins(f, f.child, "child");
         }},
        {"the parent is killed", "", "read",
         [&](Forked& f) {
             ::kill(f.parent, SIGKILL);
             EXPECT_EQ(f.helper.wait(20000), 128 + SIGKILL);
             joins(f, f.child, "child");
         }},
        {"a child that execs is no user", "drop", "exec",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.child), "waiting");
             EXPECT_EQ(f.step(f.parent), "parent drop");
             platform::SharedBlockError error = platform::SharedBlockError::None;
             EXPECT_FALSE(SharedBlock::openExisting("forked", &error));
             EXPECT_EQ(error, platform::SharedBlockError::Missing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        Forked f(kValue, c.parentSteps, c.childSteps);
        ASSERT_TRUE(f.started()) << "the helper mapped the block and forked";
        c.run(f);
    }
}

// A process that has used up its descriptors still lets go of a block as any other user does, and a
// child forked then, which maps the block without being able to count as its user, counts again once it
// opens the block with descriptors to spare.
TEST(SharedBlock, AtTheDescriptorLimit)
{
    constexpr std::uint32_t kValue = 0xD1CE;
    struct Case {
        const char* name;
        const char* before;  // before the fork
        const char* parentSteps;
        const char* childSteps;
        std::function<void(Forked&)> run;
    };
    const Case cases[] = {
        {"the last user lets go at its limit", "", "limit,drop", "drop",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.child), "child drop");
             EXPECT_EQ(f.step(f.parent), "parent limit");
             EXPECT_EQ(f.step(f.parent), "parent drop");
             EXPECT_FALSE(nameExists("forked")) << "the name stayed after every user let go";
         }},
        {"the last user lets go at its limit while a child it forked there maps the block", "limit", "drop",
         "read",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.parent), "parent drop");
             EXPECT_FALSE(nameExists("forked")) << "the child does not count: its parent was the last user";
             platform::SharedBlockError error = platform::SharedBlockError::None;
             auto fresh = SharedBlock::createOrOpen("forked", 256, &error);
             ASSERT_TRUE(fresh) << "a later opener was refused, error " << static_cast<int>(error);
             EXPECT_TRUE(fresh->created());
             EXPECT_EQ(words(*fresh)[0], 0u);
             EXPECT_EQ(f.step(f.child), "child read " + std::to_string(kValue) + " 0")
                 << "the child keeps its view";
         }},
        {"a child forked at the limit opens the block again with descriptors to spare", "limit", "free,drop",
         "free,open",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.child), "child free");
             EXPECT_EQ(f.step(f.child), "child open 0 " + std::to_string(kValue));
             EXPECT_EQ(f.step(f.parent), "parent free");
             EXPECT_EQ(f.step(f.parent), "parent drop");
             auto joined = SharedBlock::openExisting("forked");
             ASSERT_TRUE(joined) << "the block was removed under the child that opened it again";
             EXPECT_EQ(words(*joined)[0], kValue);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        Forked f(kValue, c.parentSteps, c.childSteps, c.before);
        ASSERT_TRUE(f.started()) << "the helper mapped the block and forked";
        c.run(f);
    }
}

// Many processes that open one name and let go of it together, crowded on two processors: after every
// round the name is gone, whichever of them was last.
TEST(SharedBlock, TheLastOfUsersLettingGoTogetherRemovesTheName)
{
    constexpr int kProcesses = 8;
    constexpr int kRounds = 1500;
    zt::test::TestEnv env;
    const auto barrier = SharedBlock::createOrOpen("barrier", 64);
    ASSERT_TRUE(barrier);
    std::vector<std::unique_ptr<zt::test::ChildProcess>> helpers;
    for (int i = 0; i < kProcesses; ++i) {
        helpers.push_back(std::make_unique<zt::test::ChildProcess>(std::vector<std::string>{
            zt::test::helperProgram("zt_platform_core_helper"), "block-together", "together", "256",
            std::to_string(i), std::to_string(kProcesses), std::to_string(kRounds), "2"}));
        ASSERT_TRUE(helpers.back()->started());
    }
    // The first looks after the name; should it stop, the others wait for it for ever and are killed.
    const std::optional<int> first = helpers[0]->wait(300000);
    ASSERT_TRUE(first) << "the rounds did not end";
    ASSERT_EQ(*first, 0) << helpers[0]->readLine(1000).value_or("");
    for (int i = 1; i < kProcesses; ++i)
        EXPECT_EQ(helpers[i]->wait(60000), 0);
    EXPECT_FALSE(nameExists("together"));
}

// How many descriptors of this process refer to `file`.
int descriptorsOf(const struct stat& file)
{
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        const int fd = std::atoi(entry.path().filename().c_str());
        found += ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino ? 1 : 0;
    }
    return found;
}

// Threads that wait at a block's gate while another process holds it (that process is stopped inside
// its open or let-go), one to open the block and one to let go of it, hold up nothing else of their
// process: a fork and the opening and letting go of other blocks end while the other process is still
// stopped. The child of the fork has no descriptor of the block: the threads will hold the gate on
// theirs, and a copy kept by the child would keep the gate held should their process be killed.
TEST(SharedBlock, ThreadsWaitingAtAGateHoldUpNothingElse)
{
    struct Case {
        const char* name;
        std::function<bool(const struct stat& gated, std::unique_ptr<SharedBlock>& other)> act;
    };
    const Case cases[] = {
        {"fork",
         [](const struct stat& gated, std::unique_ptr<SharedBlock>&) {
             const pid_t child = ::fork();
             if (child == 0)
                 ::_exit(descriptorsOf(gated) == 0 ? 0 : 1);
             int status = -1;
             return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
         }},
        {"opening another block",
         [](const struct stat&, std::unique_ptr<SharedBlock>&) {
             const auto fresh = SharedBlock::createOrOpen("fresh", 64);
             return fresh && fresh->created();
         }},
        {"letting go of another block",
         [](const struct stat&, std::unique_ptr<SharedBlock>& other) {
             other.reset();
             return !nameExists("other");
         }},
    };
    const std::string program = zt::test::helperProgram("zt_platform_core_helper");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        // Mapped here, the gated block keeps its file while the other process opens and lets go of it.
        auto gated = SharedBlock::createOrOpen("gated", 64);
        auto other = SharedBlock::createOrOpen("other", 64);
        ASSERT_TRUE(gated && other);
        struct stat gatedFile {};
        ASSERT_EQ(::lstat(scoped("/dev/shm/", "gated").c_str(), &gatedFile), 0);
        zt::test::ChildProcess peer({program, "block-churn", "gated", "64"});
        int peerPid = -1;
        const std::optional<std::string> ready = peer.readLine(20000);
        ASSERT_TRUE(ready && std::sscanf(ready->c_str(), "ready %d", &peerPid) == 1);
        const std::vector<std::string> keys{lockKey("gated")};
        ASSERT_TRUE(stopInsideGate(peerPid, 0, 1)) << "the peer did not come to take the gate";

        std::future<std::unique_ptr<SharedBlock>> opener;
        std::future<void> leaver;
        std::future<bool> act;
        // Whatever fails, the peer goes on before the threads above are waited for.
        const std::unique_ptr<void, std::function<void(void*)>> resume(&peerPid, [](void* pid) {
            ::ptrace(PTRACE_DETACH, *static_cast<int*>(pid), nullptr, nullptr);
        });
        opener = std::async(std::launch::async, [] { return SharedBlock::createOrOpen("gated", 64); });
        leaver = std::async(std::launch::async, [&] { gated.reset(); });
        ASSERT_TRUE(gateWaitersCome(keys, 2)) << "both threads wait at the gate";
        act = std::async(std::launch::async, c.act, std::cref(gatedFile), std::ref(other));
        EXPECT_EQ(act.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << c.name << " waited for another process's gate";
        EXPECT_EQ(stateOf(peerPid), 't') << "the peer holds the gate still";
        ::ptrace(PTRACE_DETACH, peerPid, nullptr, nullptr);
        EXPECT_TRUE(act.get());
        leaver.get();
        EXPECT_TRUE(opener.get()) << "the waiting thread opens the block once the gate is free";
    }
}

// A process that maps blocks and forks a child that keeps its views is killed while it holds a gate to
// let go of them (that of the first, a middle and the last block it lets go of): the gate goes with it,
// and a new opener finds the blocks the child still maps without waiting.
TEST(SharedBlock, AProcessKilledWhileItLetsGoLeavesNoGateHeld)
{
    constexpr int kBlocks = 64;
    const std::string program = zt::test::helperProgram("zt_platform_core_helper");
    for (const int gate : {1, kBlocks / 2, kBlocks}) {
        SCOPED_TRACE("killed at gate " + std::to_string(gate));
        zt::test::TestEnv env;
        zt::test::ChildProcess helper({program, "block-spread", "spread", std::to_string(kBlocks)});
        pid_t parent = -1;
        pid_t child = -1;
        for (int i = 0; i < 2; ++i) {
            const std::optional<std::string> line = helper.readLine(20000);
            char role[16] = {};
            int pid = -1;
            ASSERT_TRUE(line && std::sscanf(line->c_str(), "%15s ready %d", role, &pid) == 2);
            (std::string(role) == "parent" ? parent : child) = pid;
        }
        ASSERT_GT(parent, 0);
        ASSERT_GT(child, 0);
        // Killed once: after that its number may be another process's.
        const std::unique_ptr<pid_t, void (*)(pid_t*)> killChild(&child, [](pid_t* pid) {
            if (*pid > 0)
                ::kill(*pid, SIGKILL);
        });
        std::vector<std::string> names;
        for (int i = 0; i < kBlocks; ++i)
            names.push_back("spread" + std::to_string(i));

        ASSERT_TRUE(stopInsideGate(parent, SIGUSR1, gate)) << "the helper did not come to let go";
        EXPECT_EQ(gatesHeld(names), 1) << "stopped with one gate held";
        ::kill(parent, SIGKILL);
        ASSERT_EQ(helper.wait(20000), 128 + SIGKILL);

        auto opened = std::async(std::launch::async, [] {
            int found = 0;
            for (int i = 0; i < kBlocks; ++i) {
                const auto block = SharedBlock::openExisting("spread" + std::to_string(i));
                found += block && words(*block)[0] == static_cast<std::uint32_t>(i + 1) ? 1 : 0;
            }
            return found;
        });
        const bool answered = opened.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(answered) << "an opener waits on a gate the killed process held";
        // The child's views are all that could keep such a gate: without them the opener goes on.
        ::kill(child, SIGKILL);
        child = -1;
        if (!answered)
            return;
        EXPECT_EQ(opened.get(), kBlocks) << "the blocks the child maps are found as they are";
    }
}

// The file that a block's name names now.
struct stat fileOf(const std::string& name)
{
    struct stat st {};
    ::lstat(scoped("/dev/shm/", name).c_str(), &st);
    return st;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How many mappings of `file` this process has.
int mappingsOf(const struct stat& file)
{
    std::ifstream maps("/proc/self/maps");
    int found = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long inode = 0;
        fields >> range >> perms >> offset >> device >> inode;
        unsigned deviceMajor = 0, deviceMinor = 0;
        found += std::sscanf(device.c_str(), "%x:%x", &deviceMajor, &deviceMinor) == 2 &&
                         makedev(deviceMajor, deviceMinor) == file.st_dev && inode == file.st_ino
                     ? 1
                     : 0;
    }
    return found;
}

// A thread opens a block whose gate another process holds, so it waits there, and meanwhile another
// thread forks: the child maps the views its parent had opened, not the one still being opened, which
// nothing in the child would ever unmap or count.
TEST(SharedBlock, AChildForkedWhileAThreadOpensMapsOnlyTheViewsItCounts)
{
    zt::test::TestEnv env;
    const auto held = SharedBlock::createOrOpen("opening", 64);
    ASSERT_TRUE(held);
    const struct stat file = fileOf("opening");
    const std::vector<std::string> keys{lockKey("opening")};
    // The gate as another process holds it while it opens or lets go: a description of its own.
    const int peer = ::shm_open(scoped("/", "opening").c_str(), O_RDWR | O_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    struct flock gate {};
    gate.l_type = F_WRLCK;
    gate.l_whence = SEEK_SET;
    gate.l_start = 0;
    gate.l_len = 1;
    std::future<std::unique_ptr<SharedBlock>> opener;
    ASSERT_EQ(::fcntl(peer, F_OFD_SETLK, &gate), 0);
    // Whatever fails, the gate is free before the opener is waited for.
    const std::unique_ptr<const int, void (*)(const int*)> freeGate(&peer,
                                                                    [](const int* fd) { ::close(*fd); });

    opener = std::async(std::launch::async, [] { return SharedBlock::openExisting("opening"); });
    ASSERT_TRUE(gateWaitersCome(keys, 1)) << "the thread waits at the gate";
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(mappingsOf(file));
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "mappings of the block in the child";

    gate.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(peer, F_OFD_SETLK, &gate), 0);
    const auto opened = opener.get();
    ASSERT_TRUE(opened) << "the thread opens the block once the gate is free";
    EXPECT_EQ(mappingsOf(file), 2);
}

// A thread with a descriptor table of its own (unshare(CLONE_FILES)) that runs what it is given.
class OwnTableThread {
public:
    OwnTableThread() : thread_([this] { serve(); }) {}
    ~OwnTableThread()
    {
        post({});
        thread_.join();
    }
    OwnTableThread(const OwnTableThread&) = delete;
    OwnTableThread& operator=(const OwnTableThread&) = delete;

    bool unshared()
    {
        return run([this] { return unshared_; });
    }
    // Runs `task` on the thread and gives its result.
    template <typename Task>
    auto run(Task task) -> decltype(task())
    {
        std::packaged_task<decltype(task())()> job(std::move(task));
        auto result = job.get_future();
        post([&job] { job(); });
        return result.get();
    }

private:
    void post(std::function<void()> task)
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_one();
    }
    void serve()
    {
        unshared_ = ::unshare(CLONE_FILES) == 0;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                posted_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (!task)
                return;
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    bool unshared_ = false;
    std::thread thread_;
};

// The descriptor numbers in the calling thread's table that refer to `file`.
std::vector<int> descriptorNumbersOf(const struct stat& file)
{
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/thread-self/fd")) {
        struct stat st {};
        const int fd = std::atoi(entry.path().filename().c_str());
        if (::fstat(fd, &st) == 0 && sameFile(st, file))
            found.push_back(fd);
    }
    return found;
}

// One thread opens a block, and a thread of another descriptor table has a pipe under the number of the
// block's descriptor in the first table. That other thread lets go of the view, or forks while the view
// is mapped: its pipe stays, in its table and in the child. The block's own table lets go of it in the end.
TEST(SharedBlock, ViewsAcrossDescriptorTablesLeaveTheOtherTablesFilesAlone)
{
    enum class Side { Main, Thread };
    enum class Act { LetGo, Fork };
    struct Case {
        const char* name;
        Side opener;
        Act act;
    };
    const Case cases[] = {
        {"the thread lets go of the main thread's view", Side::Main, Act::LetGo},
        {"the main thread lets go of the thread's view", Side::Thread, Act::LetGo},
        {"the thread forks while the main thread maps a block", Side::Main, Act::Fork},
        {"the main thread forks while the thread maps a block", Side::Thread, Act::Fork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        OwnTableThread thread;
        if (!thread.unshared())
            GTEST_SKIP() << "no descriptor table of its own: " << std::strerror(errno);
        const auto onOpener = [&](auto task) { return c.opener == Side::Main ? task() : thread.run(task); };
        const auto onOther = [&](auto task) { return c.opener == Side::Main ? thread.run(task) : task(); };

        std::unique_ptr<SharedBlock> view;
        const std::vector<int> numbers = onOpener([&] {
            view = SharedBlock::createOrOpen("across", 64);
            return view ? descriptorNumbersOf(fileOf("across")) : std::vector<int>{};
        });
        ASSERT_TRUE(view);
        ASSERT_EQ(numbers.size(), 1u) << "the block's use is one descriptor of its table";
        words(*view)[0] = 0xAC;
        const int number = numbers.front();
        int writeEnd = -1;
        struct stat piped {};
        ASSERT_TRUE(onOther([&] {
            int ends[2];
            if (::fcntl(number, F_GETFD) != -1 || ::pipe2(ends, O_CLOEXEC) != 0)
                return false;
            if (ends[0] != number && (::dup3(ends[0], number, O_CLOEXEC) != number || ::close(ends[0]) != 0))
                return false;
            writeEnd = ends[1];
            return ::fstat(number, &piped) == 0;
        })) << "the number is free in the other table and takes a pipe there";
        const auto pipeStays = [number, piped] {
            struct stat st {};
            return ::fstat(number, &st) == 0 && sameFile(st, piped);
        };

        if (c.act == Act::LetGo) {
            EXPECT_TRUE(onOther([&] {
                view.reset();
                return pipeStays();
            })) << "the pipe under the number in the table that let go";
        } else {
            EXPECT_EQ(onOther([&] {
                const pid_t child = ::fork();
                if (child == 0)
                    ::_exit(pipeStays() ? 0 : 1);
                int status = -1;
                return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
                           ? WEXITSTATUS(status)
                           : -1;
            }),
                      0)
                << "the pipe under the number in the child";
        }
        onOther([&] {
            ::close(number);
            ::close(writeEnd);
        });

        onOpener([&] {
            if (!view)
                view = SharedBlock::openExisting("across");
            ASSERT_TRUE(view) << "the block is kept by its own table";
            EXPECT_EQ(words(*view)[0], 0xACu);
            view.reset();
        });
        EXPECT_FALSE(nameExists("across")) << "the last view of the block's own table removes its name";
    }
}

// Takes the free descriptor numbers below `number` in the calling thread's table, so that the next
// descriptor it opens gets `number`; false when `number` is taken there.
bool nextDescriptorIs(int number, std::vector<int>& fillers)
{
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (fd < number) {
            fillers.push_back(fd);
            continue;
        }
        ::close(fd);
        return fd == number;
    }
}

// Whether a byte comes from `fd` within 20 s.
bool byteComes(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 20000) == 1 && ::read(fd, &byte, 1) == 1;
}

// A thread maps a block and a thread of another descriptor table forks, where the next descriptor
// opened gets the number of the block's use in the first table: the child's own description of the
// block comes under that number there. The child is a user of its own all the same: once its parent
// has let go, the block and its name stay with the child, and the next opener finds what the child
// wrote then.
TEST(SharedBlock, AChildForkedInAnotherDescriptorTableCounts)
{
    constexpr std::uint32_t kValue = 0xF0C4;
    constexpr std::uint32_t kChildWord = 0xC41D;
    enum class Side { Main, Thread };
    struct Case {
        const char* name;
        Side opener;  // the other forks
    };
    const Case cases[] = {
        {"the thread forks while the main thread maps the block", Side::Main},
        {"the main thread forks while the thread maps the block", Side::Thread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        // The child's turns and its answer; made before the thread takes a table of its own, so that
        // both tables, and the child, have them.
        int go[2] = {-1, -1};
        int said[2] = {-1, -1};
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
        pid_t child = -1;
        // Whatever fails, the child does not outlive the case.
        const std::unique_ptr<pid_t, std::function<void(pid_t*)>> endChild(&child, [&](pid_t* pid) {
            if (*pid > 0) {
                ::kill(*pid, SIGKILL);
                ::waitpid(*pid, nullptr, 0);
            }
            for (const int fd : {go[0], go[1], said[0], said[1]})
                ::close(fd);
        });
        OwnTableThread thread;
        if (!thread.unshared())
            GTEST_SKIP() << "no descriptor table of its own: " << std::strerror(errno);
        const auto onOpener = [&](auto task) { return c.opener == Side::Main ? task() : thread.run(task); };
        const auto onForker = [&](auto task) { return c.opener == Side::Main ? thread.run(task) : task(); };

        std::unique_ptr<SharedBlock> view;
        const std::vector<int> numbers = onOpener([&] {
            view = SharedBlock::createOrOpen("counted", 64);
            return view ? descriptorNumbersOf(fileOf("counted")) : std::vector<int>{};
        });
        ASSERT_TRUE(view);
        ASSERT_EQ(numbers.size(), 1u) << "the block's use is one descriptor of its table";
        words(*view)[0] = kValue;
        std::uint32_t* const childWords = words(*view);
        child = onForker([&] {
            std::vector<int> fillers;
            pid_t pid = -2;
            if (nextDescriptorIs(numbers.front(), fillers)) {
                pid = ::fork();
                if (pid == 0) {
                    // Tells that the fork has returned here, writes its word on its first turn and ends on
                    // the second.
                    char turn = 0;
                    if (::write(said[1], "f", 1) != 1 || ::read(go[0], &turn, 1) != 1)
                        ::_exit(2);
                    childWords[1] = kChildWord;
                    ::_exit(::write(said[1], "w", 1) == 1 && ::read(go[0], &turn, 1) == 1 ? 0 : 3);
                }
            }
            for (const int fd : fillers)
                ::close(fd);
            return pid;
        });
        ASSERT_NE(child, -2) << "the number of the block's use is free in the forking thread's table";
        ASSERT_GT(child, 0) << std::strerror(errno);
        ASSERT_TRUE(byteComes(said[0])) << "the fork did not return in the child";

        onOpener([&] { view.reset(); });
        EXPECT_TRUE(nameExists("counted")) << "the parent let go as the block's last user";
        EXPECT_EQ(lockOn("counted", 1), std::optional<short>(F_RDLCK)) << "the child holds no use of it";
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        ASSERT_TRUE(byteComes(said[0])) << "the child did not write its word";
        auto joined = SharedBlock::openExisting("counted");
        EXPECT_TRUE(joined) << "the next opener finds no block";
        if (joined) {
            EXPECT_EQ(words(*joined)[0], kValue);
            EXPECT_EQ(words(*joined)[1], kChildWord) << "the child wrote into a block the name no longer has";
        }
        ASSERT_EQ(::write(go[1], "e", 1), 1);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        child = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        joined.reset();
        EXPECT_FALSE(nameExists("counted")) << "the last user left the name";
    }
}

// Where a helper opens a block (block-where): each view maps the very file its use is counted on, and
// a child forked there is a user of its own, whichever thread opens or forks, whether /proc is mounted
// and however few descriptors are left.
struct Where {
    const char* name;
    const char* context;
    bool fork;
};

void PrintTo(const Where& where, std::ostream* out)
{
    *out << where.name;
}

class SharedBlockWhere : public testing::TestWithParam<Where> {};

TEST_P(SharedBlockWhere, MapsItsOwnFileAndCounts)
{
    constexpr std::uint32_t kValue = 0xF11E;
    constexpr std::uint32_t kReply = 0x0B1;
    const Where& where = GetParam();
    zt::test::TestEnv env;
    std::vector<std::string> args{zt::test::helperProgram("zt_platform_core_helper"), "block-where",
                                  where.context, "own", std::to_string(kValue)};
    if (where.fork)
        args.push_back("fork");
    zt::test::ChildProcess helper(args);
    const std::optional<std::string> ready = helper.readLine(20000);
    ASSERT_TRUE(ready);
    if (ready->rfind("cannot ", 0) == 0)
        GTEST_SKIP() << *ready;
    int holder = -1;
    ASSERT_EQ(std::sscanf(ready->c_str(), "ready %d", &holder), 1) << *ready;
    const std::unique_ptr<int, void (*)(int*)> killHolder(&holder, [](int* pid) { ::kill(*pid, SIGKILL); });

    // Found only while the holder counts as its user; with its word only when its view maps this file.
    auto joined = SharedBlock::openExisting("own");
    ASSERT_TRUE(joined) << "the holder does not count as a user of the block";
    EXPECT_EQ(words(*joined)[0], kValue) << "the holder's view maps another file";
    words(*joined)[1] = kReply;
    ::kill(holder, SIGUSR1);
    EXPECT_EQ(helper.readLine(20000), "read " + std::to_string(kReply));
    EXPECT_EQ(helper.wait(20000), 0);
    joined.reset();
    EXPECT_FALSE(nameExists("own")) << "the last user left the name";
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, SharedBlockWhere,
    testing::Values(Where{"ThreadWithItsOwnDescriptorTable", "own-table", false},
                    Where{"ThreadWithItsOwnTableWhileTheMainThreadOpensAnother", "own-table-over", false},
                    Where{"ThreadAfterTheMainThreadEnded", "main-ended", false},
                    Where{"WithoutProc", "no-proc", false},
                    Where{"NewBlockWithOneDescriptorToSpare", "one-spare", false},
                    Where{"MappedBlockWithOneDescriptorToSpare", "one-spare-join", false},
                    Where{"ChildForkedByAThreadWithItsOwnTable", "own-table", true},
                    Where{"ChildForkedAfterTheMainThreadEnded", "main-ended", true},
                    Where{"ChildForkedWithoutProc", "no-proc", true}),
    [](const testing::TestParamInfo<Where>& info) { return std::string(info.param.name); });

// A last user lets go of its block, and after it has found the block's file still under the name,
// another process removes the name and makes a new block under it: the let-go leaves the new block's
// name to it, and the next opener finds that block.
TEST(SharedBlock, ALetGoRemovesOnlyTheNameOfItsOwnFile)
{
    zt::test::TestEnv env;
    // Declared before the helper: should the test end early, the helper is killed before this waits.
    std::future<std::unique_ptr<SharedBlock>> remade;
    zt::test::ChildProcess helper(
        {zt::test::helperProgram("zt_platform_core_helper"), "block-drop", "renamed", "64"});
    int pid = -1;
    const std::optional<std::string> ready = helper.readLine(20000);
    ASSERT_TRUE(ready && std::sscanf(ready->c_str(), "ready %d", &pid) == 1);
    const std::vector<std::string> keys{lockKey("renamed")};
    ASSERT_TRUE(stopAtUnlink(pid, SIGUSR1)) << "the helper did not come to remove the name";

    remade = std::async(std::launch::async, [] {
        SharedBlock::unlink("renamed");
        auto block = SharedBlock::createOrOpen("renamed", 64);
        if (block)
            words(*block)[0] = 2;
        return block;
    });
    // Made anew, or waiting for the let-go to end before it takes the name.
    ASSERT_TRUE(waitFor(
        [&] {
            return remade.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                   gateWaiters(keys).value_or(0) > 0;
        },
        std::chrono::seconds(20)));
    ASSERT_EQ(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);
    EXPECT_EQ(helper.readLine(20000), "dropped");
    EXPECT_EQ(helper.wait(20000), 0);

    const std::unique_ptr<SharedBlock> made = remade.get();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->created());
    const auto found = SharedBlock::openExisting("renamed");
    ASSERT_TRUE(found) << "the let-go removed the name of the block made after its check";
    EXPECT_EQ(words(*found)[0], 2u);
}

}  // namespace
