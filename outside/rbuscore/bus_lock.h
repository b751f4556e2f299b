// The lock that makes a read-modify-write of one bus atomic across the programs of an instance.
#pragma once

#include <filesystem>

namespace outside {

// An exclusive lock held while the object lives (flock on a lock file). A lock that could not be
// taken (no usable lock file) is empty: the caller goes on unlocked rather than failing the access.
class BusLock {
public:
    BusLock() = default;
    // Waits for the lock of `file`, created 0600 when missing. A fresh descriptor per lock, so that
    // threads of one process exclude each other as well as other processes.
    static BusLock acquire(const std::filesystem::path& file);
    // Takes over a descriptor on which the caller already holds an flock.
    explicit BusLock(int lockedFd) : fd_(lockedFd) {}
    ~BusLock();
    BusLock(BusLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    BusLock& operator=(BusLock&& other) noexcept;
    BusLock(const BusLock&) = delete;
    BusLock& operator=(const BusLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace outside
