// A private instance for one test: its own ZT_INSTANCE, config, data and runtime folders.
#pragma once

#include <filesystem>
#include <string>

namespace zt::test {

// Sets ZT_INSTANCE, ZT_CONFIG_DIR, XDG_DATA_HOME and XDG_RUNTIME_DIR to fresh values under a temp
// folder, so no two tests share shared blocks, sockets or settings. The destructor removes the
// instance's shared blocks and folders. Set it up before anything opens a block.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::string& instance() const { return instance_; }

private:
    void remove() const;
    friend void removeLiveTestEnvs();

    std::filesystem::path root_;
    std::string instance_;
};

// Removes what every TestEnv still alive has made, for a process that ends without unwinding them.
void removeLiveTestEnvs();

// A file of tests/data.
std::filesystem::path dataFile(const std::string& relative);

}  // namespace zt::test
