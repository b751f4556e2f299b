// Named shared memory blocks over shm_open and mmap.
#include "platform/core/shared_block.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/instance.h"
#include "platform/core/unique_fd.h"

namespace platform {

namespace {

// A creator sizes the block right after creating it; an opener that finds it still empty waits this
// long before concluding the creator died and sizing it itself.
constexpr int kSizeWaitMs = 500;

std::string shmName(const std::string& name)
{
    return "/" + scopedName(name);
}

off_t currentSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The size of a block another process created, once that process has sized it. A block left empty
// (its creator died between creating and sizing it) is sized here when `size` is given.
off_t waitForSize(int fd, std::size_t size)
{
    for (int waited = 0;; ++waited) {
        ::flock(fd, LOCK_EX);
        off_t current = currentSize(fd);
        if (current == 0 && size > 0 && waited >= kSizeWaitMs) {
            if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
                current = static_cast<off_t>(size);
        }
        ::flock(fd, LOCK_UN);
        if (current != 0 || waited >= kSizeWaitMs)
            return current;
        ::usleep(1000);
    }
}

void* mapShared(int fd, std::size_t size)
{
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return data == MAP_FAILED ? nullptr : data;
}

}  // namespace

SharedBlock::SharedBlock(std::string name, void* data, std::size_t size, bool created)
    : name_(std::move(name)), data_(data), size_(size), created_(created)
{
}

SharedBlock::~SharedBlock()
{
    if (data_)
        ::munmap(data_, size_);
}

std::unique_ptr<SharedBlock> SharedBlock::createOrOpen(const std::string& name, std::size_t size)
{
    if (name.empty() || size == 0)
        return nullptr;
    const std::string shm = shmName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL decides who creates: exactly one process sizes the new block.
        int raw = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (raw >= 0) {
            UniqueFd fd(raw);
            ::flock(fd.get(), LOCK_EX);
            const bool sized = ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0;
            ::flock(fd.get(), LOCK_UN);
            if (!sized) {
                ::shm_unlink(shm.c_str());
                return nullptr;
            }
            void* data = mapShared(fd.get(), size);
            if (!data)
                return nullptr;
            return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, size, true));
        }
        if (errno != EEXIST)
            return nullptr;
        raw = ::shm_open(shm.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (raw < 0) {
            if (errno == ENOENT)
                continue;  // unlinked between the two opens: try to create it again
            return nullptr;
        }
        UniqueFd fd(raw);
        const off_t existing = waitForSize(fd.get(), size);
        if (existing < static_cast<off_t>(size))
            return nullptr;
        void* data = mapShared(fd.get(), size);
        if (!data)
            return nullptr;
        return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, size, false));
    }
    return nullptr;
}

std::unique_ptr<SharedBlock> SharedBlock::openExisting(const std::string& name)
{
    if (name.empty())
        return nullptr;
    const int raw = ::shm_open(shmName(name).c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (raw < 0)
        return nullptr;
    UniqueFd fd(raw);
    const off_t size = waitForSize(fd.get(), 0);
    if (size <= 0)
        return nullptr;
    void* data = mapShared(fd.get(), static_cast<std::size_t>(size));
    if (!data)
        return nullptr;
    return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, static_cast<std::size_t>(size), false));
}

bool SharedBlock::unlink(const std::string& name)
{
    return !name.empty() && ::shm_unlink(shmName(name).c_str()) == 0;
}

}  // namespace platform
