// Appending to a file whole or not at all, for writers whose files grow run by run (run outputs, logs).
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/core/export.h"

namespace platform {

// Appends `bytes` to the file at `path` (through a symbolic link to the file it names), creating it
// when there is none (0666 less the umask), and syncs it. 0 on success, else the errno of the step that
// failed: the file is then cut back to the length it had, or removed when this call created it, so a
// full disk never leaves half a record behind and a failed first append leaves no empty file. Anything
// but a regular file at the path (a folder, a device, a FIFO) is refused without being written.
PLATFORM_API int appendWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
