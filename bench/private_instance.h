// A private instance and runtime folder for a benchmark process, so a bench never touches a user's
// settings block or shared memory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "lumera/capture_engine.h"
#include "platform/core/shared_block.h"

namespace zt::bench {

struct PrivateInstance {
    explicit PrivateInstance(const std::string& tag)
    {
        const std::string pid = std::to_string(::getpid());
        ::setenv("ZT_INSTANCE", ("bench-" + tag + pid).c_str(), 1);
        runtime = "/tmp/zt-bench-" + tag + pid;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~PrivateInstance()
    {
        platform::SharedBlock::unlink(lumera::vcamSettingsName(0));
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    PrivateInstance(const PrivateInstance&) = delete;
    PrivateInstance& operator=(const PrivateInstance&) = delete;

    std::string runtime;
};

}  // namespace zt::bench
