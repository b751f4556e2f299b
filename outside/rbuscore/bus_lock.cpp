// The lock that makes a read-modify-write of one bus atomic across the programs of an instance.
#include "outside/rbuscore/bus_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace outside {

BusLock BusLock::acquire(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return {};
    }
    return BusLock(fd);
}

BusLock::~BusLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing the last descriptor of the open file releases the flock
}

BusLock& BusLock::operator=(BusLock&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace outside
