// Binding of the image plug-in Postmill: its five entry points, looked up by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace platform {
class Module;
}

namespace lumera {

using PostmillInitFn = void (*)();
using PostmillCloseFn = void (*)();
using PlugInPreProcessingFn = void (*)(std::int32_t* settings, std::uint8_t* frame);
using PlugInMidProcessingFn = void (*)(std::int32_t* settings, std::uint8_t* frame, std::uint8_t* processed);
using PlugInPostProcessingFn = void (*)(std::int32_t* settings, std::uint8_t* processed);

constexpr std::int32_t kPlugInDropVerdict = 0x99;
constexpr const char* kPostmillFileName = "Postmill.so";

struct PostmillEntryPoints {
    PostmillInitFn init = nullptr;
    PlugInPreProcessingFn pre = nullptr;
    PlugInMidProcessingFn mid = nullptr;
    PlugInPostProcessingFn post = nullptr;
    PostmillCloseFn close = nullptr;
};

struct PostmillBinding {
    std::unique_ptr<platform::Module> module;
    PostmillEntryPoints entry;
};

// Loads the library and binds what it has. 0 all bound, 1 no library, 2 to 6 the first missing
// entry point (init, pre, mid, post, close); the library stays loaded whatever the result.
int LoadPostmill(const std::filesystem::path& path, PostmillBinding& binding);

} // namespace lumera
