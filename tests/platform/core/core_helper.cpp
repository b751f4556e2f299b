// A second process for the platform tests: meets the test in blocks, broadcasts and settings.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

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

// Maps the block with word 0 = VALUE and forks; the parent then takes the steps of PARENT, the child
// those of CHILD (comma-separated), one per SIGUSR1 sent to it, each told on a line:
// drop (lets go of its views), read (words 0 and 1), open (opens another view), exit (returns from
// main), exec (runs "wait" in place of itself). Afterwards it holds on until killed.
int forkAndStep(const std::string& name, std::size_t size, std::uint32_t value, const std::string& parentSteps,
                const std::string& childSteps)
{
    sigset_t turn;
    sigemptyset(&turn);
    sigaddset(&turn, SIGUSR1);
    sigprocmask(SIG_BLOCK, &turn, nullptr);
    std::vector<std::unique_ptr<platform::SharedBlock>> views;
    views.push_back(platform::SharedBlock::createOrOpen(name, size));
    if (!views.back())
        return 2;
    const auto word = [&](int i) { return static_cast<std::atomic<std::uint32_t>*>(views.back()->data())[i].load(); };
    static_cast<std::atomic<std::uint32_t>*>(views.back()->data())[0].store(value);
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    const char* role = child == 0 ? "child" : "parent";
    std::printf("%s ready %d\n", role, static_cast<int>(::getpid()));
    std::fflush(stdout);
    const std::string steps = child == 0 ? childSteps : parentSteps;
    for (std::size_t from = 0; from < steps.size();) {
        const std::size_t comma = std::min(steps.find(',', from), steps.size());
        const std::string step = steps.substr(from, comma - from);
        from = comma + 1;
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
        } else {
            return 64;
        }
        std::fflush(stdout);
    }
    holdOn();
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: zt_platform_core_helper block-add NAME SIZE | block-hold NAME SIZE VALUE |"
                         " block-fork NAME SIZE VALUE PARENT CHILD | wait SECONDS | broadcast-recv NAME MS |"
                         " broadcast-send NAME W L | message-id NAME | registry-set KEY VALUE DATA |"
                         " registry-get KEY VALUE\n");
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
    if (command == "block-fork" && argc == 7)
        return forkAndStep(argv[2], std::strtoul(argv[3], nullptr, 0),
                           static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0)), argv[5], argv[6]);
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
    if (command == "registry-get" && argc == 4) {
        const auto value = platform::RegistryKey(argv[2]).getString(argv[3]);
        if (!value)
            return 2;
        std::printf("%s\n", value->c_str());
        return 0;
    }
    return usage();
}
