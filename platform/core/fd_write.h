// Whole reads and writes on a file descriptor and the folder sync that makes a new name last.
#pragma once

#include <cstddef>
#include <filesystem>

#include <sys/types.h>

#include "platform/core/export.h"

namespace platform {

// Writes all `size` bytes, going on after short writes and interruptions. False with errno set when a
// write fails (ENOSPC where the system wrote nothing and said no more).
PLATFORM_API bool writeFully(int fd, const void* data, std::size_t size);
// The same at `offset`, leaving the descriptor's position alone.
PLATFORM_API bool writeFullyAt(int fd, const void* data, std::size_t size, off_t offset);

// Reads up to `size` bytes at `offset`, going on after short reads and interruptions, and returns how
// many there were: fewer only where the file ends. -1 with errno set when a read fails.
PLATFORM_API ssize_t readFullyAt(int fd, void* data, std::size_t size, off_t offset);

// Syncs a folder, so that a name just made or renamed in it outlasts a crash. Errors are ignored: the
// file's own content has been synced already.
PLATFORM_API void syncFolder(const std::filesystem::path& folder);

}  // namespace platform
