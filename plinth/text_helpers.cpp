// Small helpers on register text files: the leading-run skipper and the file check.
#include "plinth/register_files.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/paths.h"
#include "platform/core/unique_fd.h"

namespace {

// Whether a regular file opens so; never blocks (a FIFO waits for its other end).
bool opens(const std::filesystem::path& path, int flags)
{
    const platform::UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    return fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ZT_EXPORT char* RemoveWhiteSpace(char* line)
{
    if (!line)
        return line;
    while (*line == ' ' || *line == '#' || *line == '\t')
        ++line;
    return line;
}

ZT_EXPORT int NWFileCheck(std::string path, int forRead)
{
    if (path.empty())
        return 0;
    if (forRead) {
        const auto found = platform::findReadableFile(path);
        return found && opens(*found, O_RDONLY) ? 1 : 0;
    }
    // Writable without touching the content: an existing file opens for appending; a new one may
    // be created when its folder is writable (nothing is created here).
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return opens(path, O_WRONLY | O_APPEND) ? 1 : 0;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 1 : 0;
}
