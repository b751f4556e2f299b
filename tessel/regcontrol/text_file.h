// Opening files and reading text lines the way the register files are read.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/paths.h"

namespace tessel {

using FilePtr = platform::FilePtr;

// Opens a file for reading ("r", "rb"), found by its exact name first, then ignoring case, and a
// regular file (a folder or FIFO of that name is refused like a missing file); or for appending ("a",
// "ab"). A file written anew is saved whole through platform::ReplacingFile instead: any other mode
// is refused (nullptr, errno EINVAL).
FilePtr openFile(const std::filesystem::path& path, const char* mode);

// Reads the next piece of a line, at most kLinePiece characters with its line end (a longer line
// comes as several pieces); a CR LF line end reads as "\n". false at the end of the file.
inline constexpr std::size_t kLinePiece = 255;
bool readLine(std::FILE* file, std::string& line);

// Writes a piece as read, every byte of it (fputs would stop at a NUL byte and lose the line end).
inline void writeLine(std::FILE* file, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), file);
}

// Whether the line begins with "@@".
inline bool isChapterLine(const std::string& line)
{
    return line.size() >= 2 && line[0] == '@' && line[1] == '@';
}

}  // namespace tessel
