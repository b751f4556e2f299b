// Path helpers for files that come from Windows users.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/export.h"

namespace platform {

// "\ZTWorking\FuncEx\" -> "/ZTWorking/FuncEx/"; a drive prefix ("C:") is dropped.
PLATFORM_API std::string toNativePath(const std::string& windowsPath);

// The path as given when it exists, else the first entry that matches it component by component
// ignoring ASCII case; nullopt when none does.
PLATFORM_API std::optional<std::filesystem::path> findFileCaseInsensitive(const std::filesystem::path& path);

// The file a user named, to read: found as findFileCaseInsensitive finds it, and a regular file once
// symbolic links are followed. A folder opens and reads as an empty file here and a FIFO blocks its
// reader, so neither is a file to read: nullopt, as for a missing file.
PLATFORM_API std::optional<std::filesystem::path> findReadableFile(const std::filesystem::path& path);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file findReadableFile finds, for reading, without ever blocking: the type is checked on
// the opened descriptor, so a FIFO or device put in the file's place meanwhile is refused too. -1 or
// nullptr when there is no such file.
PLATFORM_API int openReadableFd(const std::filesystem::path& path);
PLATFORM_API FilePtr openReadableFile(const std::filesystem::path& path);
// Why openReadableFd cannot open the file: 0 when it can; ENOENT when there is none, EISDIR for a
// folder, notRegularFileError() for anything else that is no regular file, else the open's errno.
// For fileErrorText().
PLATFORM_API int readableFileError(const std::filesystem::path& path);
// An input stream (binary) on the file findReadableFile finds; not open when there is none.
PLATFORM_API std::ifstream openReadableStream(const std::filesystem::path& path);

// A path as a message names it: with its folder, also where it is the current one, so the user knows
// which file is meant; as given when the current folder is gone.
PLATFORM_API std::string pathWithFolder(const std::string& path);

}  // namespace platform
