// A second process for the platform tests: meets the test in blocks, broadcasts and settings.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "platform/core/settings.h"
#include "platform/core/shared_block.h"

namespace {

class Receiver : public platform::MessageTarget {
public:
    explicit Receiver(unsigned wanted) : wanted_(wanted) {}
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        if (msg == wanted_) {
            std::printf("got %llu %lld\n", static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
            std::fflush(stdout);
            received = true;
        }
        return 0;
    }
    bool received = false;

private:
    unsigned wanted_;
};

void holdOn()
{
    for (int i = 0; i < 600; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The test's SIGUSR1, blocked from the start so that none is lost between two turns.
void awaitTurn()
{
    sigset_t turn;
    sigemptyset(&turn);
    sigaddset(&turn, SIGUSR1);
    int signal = 0;
    sigwait(&turn, &signal);
}

void blockTurns()
{
    sigset_t turn;
    sigemptyset(&turn);
    sigaddset(&turn, SIGUSR1);
    sigprocmask(SIG_BLOCK, &turn, nullptr);
}

std::vector<std::string> splitSteps(const std::string& steps)
{
    std::vector<std::string> split;
    for (std::size_t from = 0; from < steps.size();) {
        const std::size_t comma = std::min(steps.find(',', from), steps.size());
        split.push_back(steps.substr(from, comma - from));
        from = comma + 1;
    }
    return split;
}

// Descriptors that keep this process at its RLIMIT_NOFILE limit.
std::vector<int>& fillers()
{
    static std::vector<int> fds;
    return fds;
}

// Lowers the limit to just above the descriptors open now and takes every one left under it.
bool reachDescriptorLimit()
{
    int highest = 2;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir))
        highest = std::max(highest, std::atoi(entry->d_name));
    ::closedir(dir);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(highest) + 4);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == EMFILE;
        fillers().push_back(fd);
    }
}

void freeDescriptors()
{
    for (const int fd : fillers())
        ::close(fd);
    fillers().clear();
}

// Maps the block with word 0 = VALUE, takes the steps of BEFORE at once and forks; the parent then takes
// the steps of PARENT, the child those of CHILD (comma-separated), one per SIGUSR1 sent to it, each told
// on a line: drop (lets go of its views), read (words 0 and 1), open (opens another view), exit
// (returns from main), exec (runs "wait" in place of itself), limit (uses up its descriptors), free
// (has descriptors to spare again). Afterwards it holds on until killed.
int forkAndStep(const std::string& name, std::size_t size, std::uint32_t value,
                const std::string& parentSteps, const std::string& childSteps, const std::string& beforeSteps)
{
    blockTurns();
    std::vector<std::unique_ptr<platform::SharedBlock>> views;
    views.push_back(platform::SharedBlock::createOrOpen(name, size));
    if (!views.back())
        return 2;
    const auto word = [&](int i) { return static_cast<std::atomic<std::uint32_t>*>(views.back()->data())[i].load(); };
    static_cast<std::atomic<std::uint32_t>*>(views.back()->data())[0].store(value);
    for (const std::string& step : splitSteps(beforeSteps)) {
        if (step != "limit" || !reachDescriptorLimit())
            return 6;
    }
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    const char* role = child == 0 ? "child" : "parent";
    std::printf("%s ready %d\n", role, static_cast<int>(::getpid()));
    std::fflush(stdout);
    for (const std::string& step : splitSteps(child == 0 ? childSteps : parentSteps)) {
        awaitTurn();
        if (step == "drop") {
            views.clear();
            std::printf("%s drop\n", role);
        } else if (step == "read" && !views.empty()) {
            std::printf("%s read %u %u\n", role, word(0), word(1));
        } else if (step == "open") {
            views.push_back(platform::SharedBlock::createOrOpen(name, size));
            if (!views.back())
                return 4;
            std::printf("%s open %d %u\n", role, views.back()->created() ? 1 : 0, word(0));
        } else if (step == "exit") {
            std::printf("%s exit\n", role);
            std::fflush(stdout);
            return 0;
        } else if (step == "exec") {
            std::fflush(stdout);
            const char* self = "/proc/self/exe";
            ::execl(self, self, "wait", "60", static_cast<char*>(nullptr));
            return 5;
        } else if (step == "limit") {
            if (!reachDescriptorLimit())
                return 6;
            std::printf("%s limit\n", role);
        } else if (step == "free") {
            freeDescriptors();
            std::printf("%s free\n", role);
        } else {
            return 64;
        }
        std::fflush(stdout);
    }
    holdOn();
    return 0;
}

// Opens and lets go of the block over and over, so that it is found inside its gate when stopped.
int churn(const std::string& name, std::size_t size)
{
    for (bool told = false;; told = true) {
        auto block = platform::SharedBlock::createOrOpen(name, size);
        if (!block)
            return 2;
        if (!told) {
            std::printf("ready %d\n", static_cast<int>(::getpid()));
            std::fflush(stdout);
        }
    }
}

// Waits until all `count` processes have come here: word 0 of `words` counts those that came, word 1
// tells each time that all have.
void meet(std::atomic<std::uint32_t>* words, std::uint32_t count)
{
    std::atomic<std::uint32_t>& arrived = words[0];
    std::atomic<std::uint32_t>& generation = words[1];
    const std::uint32_t now = generation.load();
    if (arrived.fetch_add(1) + 1 == count) {
        arrived.store(0);
        generation.fetch_add(1);
        ::syscall(SYS_futex, &generation, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
        return;
    }
    while (generation.load() == now) {
        timespec tick{0, 100 * 1000 * 1000};
        ::syscall(SYS_futex, &generation, FUTEX_WAIT, now, &tick, nullptr, 0);
    }
}

// Runs on the first `cpus` processors this process may use, so that the processes crowd them.
void crowd(int cpus)
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    ::sched_setaffinity(0, sizeof chosen, &chosen);
}

// One of COUNT processes that open the block and let go of it together, ROUNDS times, on CPUS
// processors; they meet in the block "barrier" that the test holds. Process 0 looks after each round
// whether the name is gone.
int together(const std::string& name, std::size_t size, int index, std::uint32_t count, long rounds, int cpus)
{
    crowd(cpus);
    const auto barrier = platform::SharedBlock::openExisting("barrier");
    if (!barrier)
        return 2;
    auto* words = static_cast<std::atomic<std::uint32_t>*>(barrier->data());
    const std::string path = "/dev/shm/" + platform::scopedName(name);
    for (long round = 0; round < rounds; ++round) {
        meet(words, count);
        auto block = platform::SharedBlock::createOrOpen(name, size);
        if (!block)
            return 2;
        meet(words, count);
        block.reset();
        meet(words, count);
        struct stat st {};
        if (index == 0 && ::lstat(path.c_str(), &st) == 0) {
            std::printf("stayed after round %ld\n", round);
            return 3;
        }
    }
    return 0;
}

// Maps COUNT blocks PREFIX0... (word 0 = its number + 1) and forks a child that keeps them and holds
// on; on SIGUSR1 the parent lets go of its views and ends.
int spread(const std::string& prefix, int count)
{
    blockTurns();
    std::vector<std::unique_ptr<platform::SharedBlock>> views;
    for (int i = 0; i < count; ++i) {
        views.push_back(platform::SharedBlock::createOrOpen(prefix + std::to_string(i), 256));
        if (!views.back())
            return 2;
        static_cast<std::atomic<std::uint32_t>*>(views.back()->data())[0].store(i + 1);
    }
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    std::printf("%s ready %d\n", child == 0 ? "child" : "parent", static_cast<int>(::getpid()));
    std::fflush(stdout);
    if (child != 0) {
        awaitTurn();
        views.clear();
        return 0;
    }
    holdOn();
    return 0;
}

// Keeps BLOCK mapped until the test's turn, then tells "read WORD1" and gives the exit code.
int holdUntilTurn(const std::unique_ptr<platform::SharedBlock>& block)
{
    awaitTurn();
    std::printf("read %u\n", static_cast<std::atomic<std::uint32_t>*>(block->data())[1].load());
    std::fflush(stdout);
    return 0;
}

// Opens the block NAME of 256 bytes with word 0 = VALUE and tells "ready PID" with the process that
// keeps it until the test's turn: this one, or with FORK a child forked here, once this one has let go.
int openAndHold(const std::string& name, std::uint32_t value, bool fork)
{
    auto block = platform::SharedBlock::createOrOpen(name, 256);
    if (!block) {
        std::printf("failed open\n");
        std::fflush(stdout);
        return 2;
    }
    static_cast<std::atomic<std::uint32_t>*>(block->data())[0].store(value);
    if (!fork) {
        std::printf("ready %d\n", static_cast<int>(::getpid()));
        std::fflush(stdout);
        return holdUntilTurn(block);
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    if (child == 0) {
        const int code = holdUntilTurn(block);
        ::_exit(code);
    }
    block.reset();
    std::printf("ready %d\n", static_cast<int>(child));
    std::fflush(stdout);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 4;
    return WEXITSTATUS(status);
}

// Runs openAndHold where CONTEXT says: own-table (a thread with a descriptor table of its own),
// own-table-over (the same, after which the main thread opens another block), main-ended (a thread
// once the main thread has ended), no-proc (/proc not mounted), one-spare (one descriptor to spare),
// one-spare-join (the same, with the block mapped already). Tells "cannot WHY" when the context cannot
// be had here.
int openWhere(const std::string& context, const std::string& name, std::uint32_t value, bool fork)
{
    blockTurns();
    const auto cannot = [](const char* why) {
        std::printf("cannot %s: %s\n", why, std::strerror(errno));
        std::fflush(stdout);
        return 77;
    };
    if (context == "own-table" || context == "own-table-over") {
        std::promise<void> unshared;
        std::promise<void> otherOpened;
        int code = 0;
        std::thread opener([&] {
            if (::unshare(CLONE_FILES) != 0) {
                code = cannot("unshare the descriptor table");
                unshared.set_value();
                return;
            }
            unshared.set_value();
            otherOpened.get_future().wait();
            code = openAndHold(name, value, fork);
        });
        unshared.get_future().wait();
        std::unique_ptr<platform::SharedBlock> other;
        if (context == "own-table-over") {
            other = platform::SharedBlock::createOrOpen(name + "-other", 256);
            if (other)
                static_cast<std::atomic<std::uint32_t>*>(other->data())[0].store(~value);
        }
        otherOpened.set_value();
        opener.join();
        return code;
    }
    if (context == "main-ended") {
        const pid_t self = ::getpid();
        std::thread([name, value, fork, self] {
            // Ended once it is a zombie: its descriptor table has gone by then.
            const std::string leader =
                "/proc/" + std::to_string(self) + "/task/" + std::to_string(self) + "/stat";
            for (;;) {
                char text[512] = {};
                const int fd = ::open(leader.c_str(), O_RDONLY | O_CLOEXEC);
                const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
                if (fd >= 0)
                    ::close(fd);
                const char* end = got > 0 ? std::strrchr(text, ')') : nullptr;
                if (end && end[1] == ' ' && end[2] == 'Z')
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const int code = openAndHold(name, value, fork);
            std::fflush(stdout);
            ::_exit(code);
        }).detach();
        ::pthread_exit(nullptr);
    }
    if (context == "no-proc") {
        if (::unshare(CLONE_NEWNS) != 0)
            return cannot("unshare the mount namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return cannot("make the mounts private");
        if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return cannot("mount over /proc");
        if (::access("/proc/self", F_OK) == 0)
            return 5;
        // Ended here: the leak check at exit reads /proc.
        const int code = openAndHold(name, value, fork);
        std::fflush(stdout);
        ::_exit(code);
    }
    if (context == "one-spare" || context == "one-spare-join") {
        std::unique_ptr<platform::SharedBlock> earlier;
        if (context == "one-spare-join" && !(earlier = platform::SharedBlock::createOrOpen(name, 256)))
            return 2;
        if (!reachDescriptorLimit())
            return 6;
        ::close(fillers().back());
        fillers().pop_back();
        return openAndHold(name, value, fork);
    }
    return 64;
}

// Opens the block and tells "ready PID"; on SIGUSR1 lets go of it, tells "dropped" and ends.
int dropOnTurn(const std::string& name, std::size_t size)
{
    blockTurns();
    auto block = platform::SharedBlock::createOrOpen(name, size);
    if (!block)
        return 2;
    std::printf("ready %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    awaitTurn();
    block.reset();
    std::printf("dropped\n");
    std::fflush(stdout);
    return 0;
}

// A storm of forks, run by hand (block-storm), not by the tests: see run() below.
namespace storm {

constexpr int kBlocks = 4;

enum Kind { OwnTableChild, MainTableChild, GrandchildOfMain, GrandchildOfOwnTable, kKinds };
const char* const kKindNames[kKinds] = {"children forked by a thread with its own table",
                                        "children forked by a thread of the main table",
                                        "grandchildren forked by a child's main thread",
                                        "grandchildren forked by a child's thread with its own table"};

// Counted in memory that every process of the storm shares.
struct Counts {
    std::atomic<int> made[kKinds];
    std::atomic<int> uncounted[kKinds];
};
Counts* counts = nullptr;

std::string prefix;
// The views of this process, by the table that opened them (0: main, 1: the opener's own). Changed with
// the blocks opened or let go under viewsMutex, which a fork takes too, so that a child lets go of
// exactly the views it maps.
std::mutex viewsMutex;
std::vector<platform::SharedBlock*> views[2];

void lockViews()
{
    viewsMutex.lock();
}

void unlockViews()
{
    viewsMutex.unlock();
}

// Reads a whole file of /proc.
std::string readAll(const char* path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// Whether this process holds a use of every block it maps: a description of the block's file that
// holds the shared lock on its use byte, as /proc tells of each description.
bool countsOnAllItMaps()
{
    const std::string maps = readAll("/proc/self/maps");
    const std::string shm = "/dev/shm/" + platform::scopedName(prefix);
    std::vector<std::pair<dev_t, ino_t>> mapped;
    for (std::size_t from = 0; from < maps.size();) {
        const std::size_t end = std::min(maps.find('\n', from), maps.size());
        const std::string line = maps.substr(from, end - from);
        from = end + 1;
        if (line.find(shm) == std::string::npos)
            continue;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %lu", &major, &minor, &inode) == 3)
            mapped.emplace_back(makedev(major, minor), inode);
    }
    for (const auto& [device, inode] : mapped) {
        bool counted = false;
        DIR* dir = ::opendir("/proc/self/fd");
        while (dir && !counted) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            const int fd = std::atoi(entry->d_name);
            struct stat st {};
            if (entry->d_name[0] == '.' || ::fstat(fd, &st) != 0 || st.st_dev != device || st.st_ino != inode)
                continue;
            const std::string info = readAll(("/proc/self/fdinfo/" + std::string(entry->d_name)).c_str());
            for (std::size_t at = info.find("lock:"); at != std::string::npos;
                 at = info.find("lock:", at + 1)) {
                const std::string lock = info.substr(at, info.find('\n', at) - at);
                counted = counted || (lock.find("OFDLCK") != std::string::npos &&
                                      lock.find("READ") != std::string::npos &&
                                      lock.size() > 4 && lock.compare(lock.size() - 4, 4, " 1 1") == 0);
            }
        }
        if (dir)
            ::closedir(dir);
        if (!counted)
            return false;
    }
    return true;
}

// Lets go of the views opened by the table `table`, or of all (-1).
void letGoOf(int table)
{
    const std::lock_guard lock(viewsMutex);
    for (int i = 0; i < 2; ++i) {
        if (table >= 0 && i != table)
            continue;
        for (platform::SharedBlock* view : views[i])
            delete view;
        views[i].clear();
    }
}

pid_t forkAs(Kind kind);

// A process of the storm right after its fork: counts itself, forks its own children when it is a
// child, lets go of its views and ends.
[[noreturn]] void runForked(Kind kind)
{
    counts->made[kind].fetch_add(1);
    if (!countsOnAllItMaps())
        counts->uncounted[kind].fetch_add(1);
    if (kind == OwnTableChild || kind == MainTableChild) {
        ::waitpid(forkAs(GrandchildOfMain), nullptr, 0);
        std::thread([] {
            if (::unshare(CLONE_FILES) == 0)
                ::waitpid(forkAs(GrandchildOfOwnTable), nullptr, 0);
        }).join();
    }
    letGoOf(-1);
    ::_exit(0);
}

pid_t forkAs(Kind kind)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        runForked(kind);
    return pid;
}

using Clock = std::chrono::steady_clock;

void openAndLetGo(int table, Clock::time_point until, unsigned seed)
{
    std::minstd_rand random(seed);
    for (; Clock::now() < until; std::this_thread::sleep_for(std::chrono::microseconds(100))) {
        // Paused between turns, so that forks get the lock too.
        const std::lock_guard lock(viewsMutex);
        std::vector<platform::SharedBlock*>& list = views[table];
        if (list.size() < 3 || random() % 2 == 0) {
            const std::string name = prefix + std::to_string(random() % kBlocks);
            auto view = platform::SharedBlock::createOrOpen(name, 4096);
            if (view)
                list.push_back(view.release());
        }
        if (list.size() > 3) {
            const std::size_t which = random() % list.size();
            delete list[which];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(which));
        }
    }
}

void awaitCount(const std::atomic<int>& count, int wanted)
{
    while (count.load() < wanted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// For SECONDS the main thread and a thread with a descriptor table of its own open and let go of the
// blocks PREFIX0..3 while a thread of each kind (its own table, the main table) forks over and over.
// Every child, and the grandchildren that it forks from its main thread and from a thread with a table
// of its own, tells whether it holds a use of every block it maps, then lets go of its views. Prints
// how many of each kind there were and were not counted, and how many names were left once every
// process had let go.
//
// A child copies the memory allocator as the other threads left it, and a sanitizer's allocator is not
// made ready for a fork: while any process forks, every thread of the storm allocates only under
// viewsMutex, which a fork takes, and threads start and end only while none forks.
int run(const std::string& name, int seconds)
{
    prefix = name;
    void* shared = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 2;
    counts = new (shared) Counts{};
    // After the library's first use, so that this process's views and the library's uses agree in
    // every child.
    std::unique_ptr<platform::SharedBlock> first = platform::SharedBlock::createOrOpen(prefix + "0", 4096);
    if (!first)
        return 2;
    ::pthread_atfork(lockViews, unlockViews, unlockViews);
    {
        const std::lock_guard lock(viewsMutex);
        views[0].push_back(first.release());
    }

    std::atomic<int> started{0};
    std::atomic<int> go{0};
    std::atomic<int> forkersDone{0};
    std::atomic<int> unshared{0};
    Clock::time_point until;
    std::thread opener([&] {
        const bool own = ::unshare(CLONE_FILES) == 0;
        unshared += own;
        ++started;
        awaitCount(go, 1);
        if (own)
            openAndLetGo(1, until, 2);
        awaitCount(forkersDone, 2);
        letGoOf(1);
    });
    const auto forker = [&](bool ownTable, Kind kind) {
        return std::thread([&, ownTable, kind] {
            const bool runs = !ownTable || ::unshare(CLONE_FILES) == 0;
            unshared += ownTable && runs;
            ++started;
            awaitCount(go, 1);
            while (runs && Clock::now() < until) {
                const pid_t child = forkAs(kind);
                if (child > 0)
                    ::waitpid(child, nullptr, 0);
            }
            ++forkersDone;
            awaitCount(forkersDone, 2);
        });
    };
    std::thread ownForker = forker(true, OwnTableChild);
    std::thread mainForker = forker(false, MainTableChild);
    awaitCount(started, 3);
    until = Clock::now() + std::chrono::seconds(seconds);
    go = 1;
    openAndLetGo(0, until, 1);
    awaitCount(forkersDone, 2);
    ownForker.join();
    mainForker.join();
    opener.join();
    letGoOf(0);
    if (unshared.load() != 2)
        std::printf("cannot unshare the descriptor table\n");

    for (int kind = 0; kind < kKinds; ++kind)
        std::printf("%s: %d, uncounted %d\n", kKindNames[kind], counts->made[kind].load(),
                    counts->uncounted[kind].load());
    int left = 0;
    for (int i = 0; i < kBlocks; ++i) {
        struct stat st {};
        left += ::lstat(("/dev/shm/" + platform::scopedName(prefix + std::to_string(i))).c_str(), &st) == 0;
    }
    std::printf("names left: %d of %d\n", left, kBlocks);
    return 0;
}

}  // namespace storm

// Sets COUNT distinct values PREFIX<n> in the settings of the config folder DIR, starting at the test's
// SIGUSR1 so that two writers run at once; tells how many writes returned false.
int fillSettings(const char* dir, const std::string& store, const std::string& prefix, int count)
{
    blockTurns();
    ::setenv("ZT_CONFIG_DIR", dir, 1);
    std::printf("ready %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    awaitTurn();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        const bool ok = store == "registry"
            ? platform::RegistryKey("Software\\Velkaro App\\Shared").setDword(name, std::uint32_t(i))
            : platform::AppProfile("Shared").writeInt("Shared", name, i);
        failed += ok ? 0 : 1;
    }
    std::printf("failed %d\n", failed);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: zt_platform_core_helper block-add NAME SIZE | block-hold NAME SIZE VALUE |"
                         " block-fork NAME SIZE VALUE PARENT CHILD [BEFORE] | block-churn NAME SIZE |"
                         " block-together NAME SIZE INDEX COUNT ROUNDS CPUS | block-spread PREFIX COUNT |"
                         " block-where CONTEXT NAME VALUE [fork] | block-drop NAME SIZE |"
                         " wait SECONDS | broadcast-recv NAME MS |"
                         " broadcast-send NAME W L | message-id NAME | registry-set KEY VALUE DATA |"
                         " registry-get KEY VALUE | block-storm PREFIX SECONDS |"
                         " settings-fill DIR registry|profile PREFIX COUNT\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "block-add" && argc == 4) {
        // word 1 = word 0 + 1; the exit code tells whether this process created the block.
        auto block = platform::SharedBlock::createOrOpen(argv[2], std::strtoul(argv[3], nullptr, 0));
        if (!block)
            return 2;
        auto* words = static_cast<std::atomic<std::uint32_t>*>(block->data());
        words[1].store(words[0].load() + 1);
        return block->created() ? 10 : 11;
    }
    if (command == "block-hold" && argc == 5) {
        // word 0 = VALUE, then the block stays mapped until the test kills this process.
        auto block = platform::SharedBlock::createOrOpen(argv[2], std::strtoul(argv[3], nullptr, 0));
        if (!block)
            return 2;
        static_cast<std::atomic<std::uint32_t>*>(block->data())[0].store(std::strtoul(argv[4], nullptr, 0));
        std::printf("ready %d\n", block->created() ? 1 : 0);
        std::fflush(stdout);
        holdOn();
        return 0;
    }
    if (command == "block-fork" && (argc == 7 || argc == 8))
        return forkAndStep(argv[2], std::strtoul(argv[3], nullptr, 0),
                           static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0)), argv[5], argv[6],
                           argc == 8 ? argv[7] : "");
    if (command == "block-churn" && argc == 4)
        return churn(argv[2], std::strtoul(argv[3], nullptr, 0));
    if (command == "block-together" && argc == 8)
        return together(argv[2], std::strtoul(argv[3], nullptr, 0), std::atoi(argv[4]),
                        static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 0)), std::atol(argv[6]),
                        std::atoi(argv[7]));
    if (command == "block-spread" && argc == 4)
        return spread(argv[2], std::atoi(argv[3]));
    if (command == "block-where" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "fork")))
        return openWhere(argv[2], argv[3], static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0)),
                         argc == 6);
    if (command == "block-drop" && argc == 4)
        return dropOnTurn(argv[2], std::strtoul(argv[3], nullptr, 0));
    if (command == "block-storm" && argc == 4)
        return storm::run(argv[2], std::atoi(argv[3]));
    if (command == "wait" && argc == 3) {
        std::printf("waiting\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
        return 0;
    }
    if (command == "broadcast-recv" && argc == 4) {
        Receiver receiver(platform::registerWindowMessage(argv[2]));
        const platform::WindowHandle handle = platform::registerTarget(&receiver);
        std::printf("ready\n");
        std::fflush(stdout);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[3]));
        while (!receiver.received && std::chrono::steady_clock::now() < deadline) {
            platform::waitForMessages(50);
            platform::dispatchPendingMessages();
        }
        platform::unregisterTarget(handle);
        return receiver.received ? 0 : 3;
    }
    if (command == "broadcast-send" && argc == 5) {
        platform::broadcastMessage(platform::registerWindowMessage(argv[2]), std::strtoull(argv[3], nullptr, 0),
                                   std::strtoll(argv[4], nullptr, 0));
        return 0;
    }
    if (command == "message-id" && argc == 3) {
        std::printf("%u\n", platform::registerWindowMessage(argv[2]));
        return 0;
    }
    if (command == "registry-set" && argc == 5)
        return platform::RegistryKey(argv[2]).setString(argv[3], argv[4]) ? 0 : 2;
    if (command == "settings-fill" && argc == 6)
        return fillSettings(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (command == "registry-get" && argc == 4) {
        const auto value = platform::RegistryKey(argv[2]).getString(argv[3]);
        if (!value)
            return 2;
        std::printf("%s\n", value->c_str());
        return 0;
    }
    return usage();
}
