// Start to first preview frame: `zthost --open ZTAllFormatView` from its start until its preview has
// drawn the first frame, paired in alternating rounds with a bare Qt program from its start until its
// one window is painted. Each zthost round is a user's first start of the day: an instance of its own
// (no broker running, no settings), in a fresh copy of the viewer's sample folder. Both programs run on
// the display of the environment (DISPLAY, or QT_QPA_PLATFORM=offscreen).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/paired_rounds.h"
#include "platform/core/instance.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 12;
constexpr int kNoticeTimeoutMs = 30000;
constexpr char kNotice[] = "first frame drawn\n";

// Our environment with `extra` ("NAME=value") in place of the variables of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.starts_with(name);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Ends what a round left behind: programs that a program of ours started detached (the broker) were
// adopted by this process, which is their subreaper.
void endAdopted()
{
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (pid_t pid; children >> pid;) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

// Starts the program in `cwd` and waits for the notice on its standard output: the seconds from its
// start to the notice, or -1 when none came in time (what it wrote is shown then). The program and its
// process group are ended either way, outside the measured time.
double secondsToNotice(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& cwd)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::vector<char*> argp = pointers(argv);
    const std::vector<char*> envp = pointers(env);

    const auto start = Clock::now();
    pid_t pid = -1;
    const bool started = ::posix_spawn(&pid, argp[0], &actions, &attributes, argp.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double seconds = -1;
    if (started) {
        std::string seen;
        const auto deadline = start + std::chrono::milliseconds(kNoticeTimeoutMs);
        while (seconds < 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{out[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, static_cast<std::size_t>(n));
            if (seen.find(kNotice) != std::string::npos)
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (seconds < 0)
            std::fprintf(stderr, "%s wrote:\n%s\n", argv[0].c_str(), seen.c_str());
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        endAdopted();
    }
    ::close(out[0]);
    return seconds;
}

class Startup {
public:
    Startup() : root_(fs::temp_directory_path() / ("zt-bench-startup-" + std::to_string(::getpid())))
    {
        // The runtime folder of every round: private, as a user's is.
        fs::create_directories(root_);
        fs::permissions(root_, fs::perms::owner_all);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~Startup()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    double host()
    {
        ++round_;
        const std::string instance = "bench-startup-" + std::to_string(::getpid()) + "-" + std::to_string(round_);
        const fs::path home = root_ / std::to_string(round_);
        const fs::path work = home / "work";
        fs::create_directories(work);
        fs::copy(ZT_VIEWER_SAMPLE_DIR, work, fs::copy_options::recursive);
        const double seconds =
            secondsToNotice({(platform::programDir() / "zthost").string(), "--open", "ZTAllFormatView"},
                            environmentWith({"ZT_FIRST_FRAME_NOTICE=1", "ZT_INSTANCE=" + instance,
                                             "XDG_RUNTIME_DIR=" + root_.string(),
                                             "XDG_CONFIG_HOME=" + (home / "config").string(),
                                             "XDG_DATA_HOME=" + (home / "data").string()}),
                            work);
        // The round's shared blocks (the settings block, the simulated sensor, the display).
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/dev/shm", ignored))
            if (entry.path().filename().string().starts_with("zt-" + instance + "-"))
                fs::remove(entry.path(), ignored);
        fs::remove_all(home, ignored);
        return noted(seconds, "zthost");
    }

    double bare()
    {
        return noted(secondsToNotice({(platform::programDir() / "bench_bare_window").string()},
                                     environmentWith({}), root_),
                     "bench_bare_window");
    }

    int failures() const { return failures_; }

private:
    double noted(double seconds, const char* program)
    {
        if (seconds < 0) {
            ++failures_;
            std::fprintf(stderr, "%s: no first frame within %d ms\n", program, kNoticeTimeoutMs);
        }
        return seconds;
    }

    fs::path root_;
    int round_ = 0;
    int failures_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    Startup startup;
    zt::bench::PairedRounds::instance()
        .addTimed(
            "Startup", "zthost-first-frame", "bare-qt-window", "640x480", [&] { return startup.host(); },
            [&] { return startup.bare(); },
            // One of each first: the programs and libraries are in the page cache, as on a second start.
            [&] { return startup.host() >= 0 && startup.bare() >= 0; })
        ->Iterations(kRounds);
    const int result = zt::bench::runBenchmarks(argc, argv);
    return startup.failures() != 0 ? 1 : result;
}
