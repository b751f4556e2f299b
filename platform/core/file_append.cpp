// Appending to a file whole or not at all.
#include "platform/core/file_append.h"

#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fd_write.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

struct AppendTarget {
    UniqueFd fd;
    fs::path path;  // where it was opened, links followed when it had to be created
    bool created = false;
    int error = 0;
};

// O_NONBLOCK only so that a FIFO at the path fails at once instead of waiting for a reader; it does
// nothing to a regular file.
constexpr int kAppendOpenFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;

AppendTarget openAppendTarget(const fs::path& path)
{
    AppendTarget file;
    file.path = path;
    for (int hops = 0; hops < 40; ++hops) {
        file.fd.reset(::open(file.path.c_str(), kAppendOpenFlags));
        if (file.fd.valid())
            return file;
        if (errno != ENOENT) {
            file.error = errno;
            return file;
        }
        // Created exclusively, so that a failed append knows the file is its own to remove.
        file.fd.reset(::open(file.path.c_str(), kAppendOpenFlags | O_CREAT | O_EXCL, 0666));
        if (file.fd.valid()) {
            file.created = true;
            return file;
        }
        if (errno != EEXIST) {
            file.error = errno;
            return file;
        }
        // A dangling symbolic link: the file to make is the one it names. Anything else was made
        // meanwhile and opens on the next round.
        char buffer[PATH_MAX];
        const ssize_t size = ::readlink(file.path.c_str(), buffer, sizeof buffer);
        if (size >= 0 && std::size_t(size) < sizeof buffer) {
            const fs::path link(std::string(buffer, std::size_t(size)));
            file.path = link.is_absolute() ? link : file.path.parent_path() / link;
        }
    }
    file.error = ELOOP;
    return file;
}

}  // namespace

int appendWhole(const fs::path& path, std::string_view bytes)
{
    AppendTarget file = openAppendTarget(path);
    if (!file.fd.valid())
        return file.error;
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0) {
        const int error = errno;
        if (file.created)
            ::unlink(file.path.c_str());
        return error;
    }
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    const off_t oldLength = st.st_size;
    const auto undo = [&](int error) {
        if (file.created)
            ::unlink(file.path.c_str());
        else if (file.fd.valid())
            (void)::ftruncate(file.fd.get(), oldLength);
        else
            (void)::truncate(file.path.c_str(), oldLength);
        return error;
    };
    if (!writeFully(file.fd.get(), bytes.data(), bytes.size()))
        return undo(errno);
    if (::fsync(file.fd.get()) != 0)
        return undo(errno);
    if (::close(file.fd.release()) != 0)
        return undo(errno);
    // The new name lasts only once its folder is synced too.
    if (file.created)
        syncFolder(file.path.parent_path());
    return 0;
}

}  // namespace platform
