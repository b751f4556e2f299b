// Whole reads and writes on a file descriptor.
#include "platform/core/fd_write.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/unique_fd.h"

namespace platform {

namespace {

// One loop for both kinds of write: `offset` < 0 writes at the descriptor's position.
bool writeLoop(int fd, const void* data, std::size_t size, off_t offset)
{
    const char* bytes = static_cast<const char*>(data);
    // A size of zero succeeds without any system call.
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of nothing counts as a failure, since trying again could loop forever.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // After 4 of 10 bytes, the next round writes the remaining 6 from where this one stopped.
        bytes += n;
        size -= std::size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

}  // namespace

bool writeFully(int fd, const void* data, std::size_t size)
{
    return writeLoop(fd, data, size, -1);
}

bool writeFullyAt(int fd, const void* data, std::size_t size, off_t offset)
{
    // A negative offset becomes 0, because writeLoop would take it to mean the descriptor's own
    // position.
    return writeLoop(fd, data, size, offset < 0 ? 0 : offset);
}

ssize_t readFullyAt(int fd, void* data, std::size_t size, off_t offset)
{
    char* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes read before the error are not reported.
        if (n < 0)
            return -1;
        // End of file: the count so far is returned, which may be 0.
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

void syncFolder(const std::filesystem::path& folder)
{
    // The parent path of a bare file name is empty and stands for the current folder.
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

}  // namespace platform
