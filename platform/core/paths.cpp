// Path helpers for files that come from Windows users.
#include "platform/core/paths.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/ascii_case.h"
#include "platform/core/file_replace.h"
#include "platform/core/in_place_save.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Looks at the entry itself without following a symbolic link, so a dangling link counts as
// present. An entry that cannot be examined counts as absent.
bool present(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

}  // namespace

std::string toNativePath(const std::string& windowsPath)
{
    std::string path = windowsPath;
    // Only an ASCII letter before the colon makes a drive prefix. "C:\a\b.txt" becomes "/a/b.txt",
    // while "C:b.txt" becomes the relative "b.txt".
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.erase(0, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::optional<fs::path> findFileCaseInsensitive(const fs::path& path)
{
    if (path.empty())
        return std::nullopt;
    if (present(path))
        return path;

    // The walk starts at "/" for an absolute path and at an empty path for a relative one, then
    // grows by one component that exists on disk per round.
    fs::path found = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const std::string name = part.string();
        // These components have no spelling to look up; the empty one comes from a trailing slash.
        if (name.empty() || name == "." || name == "..") {
            found /= part;
            continue;
        }
        // An exact spelling wins over entries that differ in case, and saves reading the folder.
        if (present(found / part)) {
            found /= part;
            continue;
        }
        // Several entries may differ only in case: take the first in name order, so the answer is
        // the same on every call.
        const std::string wanted = lowerAscii(name);
        std::vector<std::string> matches;
        std::error_code ec;
        // An empty path cannot be listed, so the first component of a relative path is looked up
        // in the current folder.
        const fs::path dir = found.empty() ? fs::path(".") : found;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (lowerAscii(entry) == wanted)
                matches.push_back(entry);
        }
        if (matches.empty())
            return std::nullopt;
        // Order is by byte value, so "README" is taken before "Readme".
        found /= *std::min_element(matches.begin(), matches.end());
    }
    return found;
}

std::optional<fs::path> findReadableFile(const fs::path& path)
{
    std::optional<fs::path> found = findFileCaseInsensitive(path);
    std::error_code ec;
    // This check follows links, so a dangling link that the search accepted is refused here.
    if (!found || !fs::is_regular_file(*found, ec))
        return std::nullopt;
    return found;
}

int openReadableFd(const fs::path& path)
{
    const std::optional<fs::path> found = findReadableFile(path);
    if (!found)
        return -1;
    // Non-blocking, so that a FIFO swapped in after the check cannot stall the open.
    UniqueFd fd(::open(found->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // The flag was needed only for the open; callers get a descriptor with ordinary blocking
    // reads.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return -1;
    // Every reader of a file the program saves learns here that its last in-place save was cut.
    reportCutSave(*found);
    return fd.release();
}

int readableFileError(const fs::path& path)
{
    // openReadableFd can also fail without a failing system call, and a stale errno would then
    // pass for the reason.
    errno = 0;
    if (const UniqueFd fd(openReadableFd(path)); fd.valid())
        return 0;
    // Saved now because the lookup and stat below may overwrite errno.
    const int opening = errno;
    // With no match the path as given goes to stat, which then supplies the error, such as ENOENT.
    const fs::path found = findFileCaseInsensitive(path).value_or(path);
    struct stat st {};
    if (::stat(found.c_str(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return notRegularFileError();
    return opening != 0 ? opening : EACCES;
}

FilePtr openReadableFile(const fs::path& path)
{
    UniqueFd fd(openReadableFd(path));
    if (!fd.valid())
        return nullptr;
    // fdopen takes over the descriptor only when it succeeds, so fd keeps ownership until then and
    // closes it on failure.
    FilePtr file(::fdopen(fd.get(), "r"));
    if (file)
        fd.release();
    return file;
}

std::ifstream openReadableStream(const fs::path& path)
{
    std::ifstream in;
    if (const std::optional<fs::path> found = findReadableFile(path)) {
        in.open(*found, std::ios::binary);
        if (in.is_open())
            reportCutSave(*found);
    } else {
        in.setstate(std::ios::failbit);  // a refused file tests false, as a failed open does
    }
    return in;
}

std::string pathWithFolder(const std::string& path)
{
    std::error_code noFolder;
    const std::filesystem::path absolute = std::filesystem::absolute(path, noFolder);
    return noFolder ? path : absolute.string();
}

}  // namespace platform
