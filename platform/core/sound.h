// Playing a sound from a file or from a module's resources, through a hook the process installs.
#pragma once

#include <functional>
#include <string>

#include "platform/core/export.h"

namespace platform {

struct SoundRequest {
    // A file path, or with a module the name of the module's sound resource.
    std::string name;
    std::string module;
    // Waits until the sound has played; otherwise returns once it has started.
    bool wait = false;

    bool operator==(const SoundRequest&) const = default;
};

// Where a module's sound resource lives among the Qt resources: ":/<module>/<name>.wav".
PLATFORM_API std::string soundResourcePath(const std::string& module, const std::string& name);

// Plays through the installed player; false when none is installed or the sound cannot be played
// (never the system's default sound instead).
PLATFORM_API bool playSound(const SoundRequest& request);

using SoundHook = std::function<bool(const SoundRequest&)>;
// Installs a player (nullptr: none); returns the previous one.
PLATFORM_API SoundHook setSoundHook(SoundHook hook);

}  // namespace platform
