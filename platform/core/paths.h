// Path helpers for files that come from Windows users.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/export.h"

namespace platform {

// "\ZTWorking\FuncEx\" -> "/ZTWorking/FuncEx/"; a drive prefix ("C:") is dropped.
PLATFORM_API std::string toNativePath(const std::string& windowsPath);

// The path as given when it exists, else the first entry that matches it component by component
// ignoring ASCII case; nullopt when none does.
PLATFORM_API std::optional<std::filesystem::path> findFileCaseInsensitive(const std::filesystem::path& path);

}  // namespace platform
