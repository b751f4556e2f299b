// A second process for the platform tests: meets the test in blocks, broadcasts and settings.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

int usage()
{
    std::fprintf(stderr, "usage: zt_platform_core_helper block-add NAME SIZE | block-hold NAME SIZE VALUE |"
                         " broadcast-recv NAME MS |"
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
        for (int i = 0; i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
