// Instance scoping and the folders every process of one instance shares.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/export.h"

namespace platform {

// $ZT_INSTANCE, else the user id as text. Only [A-Za-z0-9_.-] survive; other characters become '_'.
PLATFORM_API std::string instanceName();

// $XDG_RUNTIME_DIR/zt-<instance>, else /tmp/zt-<uid>-<instance>; created with mode 0700 and
// refused (empty path) when it exists but belongs to another user or is open to others.
PLATFORM_API std::filesystem::path runtimeDir();

// $ZT_CONFIG_DIR, else $XDG_CONFIG_HOME/ztools/<instance> (~/.config/...); created on demand,
// mode 0700.
PLATFORM_API std::filesystem::path configDir();

// $XDG_DATA_HOME/ztools/<instance>, else ~/.local/share/ztools/<instance>; created on demand,
// mode 0700.
PLATFORM_API std::filesystem::path dataDir();

// Folder of the module (shared object or program) that contains the given address.
PLATFORM_API std::filesystem::path moduleDirOf(const void* addressInModule);

// Folder of the running program (/proc/self/exe).
PLATFORM_API std::filesystem::path programDir();

// A process-wide name scoped by the instance, usable as a POSIX shm name or socket name part.
PLATFORM_API std::string scopedName(const std::string& name);

}  // namespace platform
