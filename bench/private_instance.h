// A private instance, runtime, settings and data folder for a benchmark process, so a bench never
// touches a user's settings, shared memory or running programs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/core/shared_block.h"

namespace zt::bench {

struct PrivateInstance {
    // `blocks`: the shared blocks the bench may create, removed when it ends.
    explicit PrivateInstance(const std::string& tag, std::vector<std::string> blocks = {})
        : blocks(std::move(blocks))
    {
        const std::string pid = std::to_string(::getpid());
        ::setenv("ZT_INSTANCE", ("bench-" + tag + pid).c_str(), 1);
        runtime = "/tmp/zt-bench-" + tag + pid;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("ZT_CONFIG_DIR", (runtime + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (runtime + "/data").c_str(), 1);
    }
    ~PrivateInstance()
    {
        for (const std::string& name : blocks)
            platform::SharedBlock::unlink(name);
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    PrivateInstance(const PrivateInstance&) = delete;
    PrivateInstance& operator=(const PrivateInstance&) = delete;

    std::string runtime;
    std::vector<std::string> blocks;
};

}  // namespace zt::bench
