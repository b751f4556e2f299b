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
    // Appended rather than "/" + ..., which GCC 12 misreads as an overlapping copy (-Wrestrict).
    std::string shm = "/";
    shm += scopedName(name);
    return shm;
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

// Opens an existing block; `why` is None on success, else the reason. Another account could plant
// the name first: a block we do not own alone would let it read and write what we map, or kill us
// by truncating it under our mapping, so the check is made on the open descriptor itself.
UniqueFd openOurs(const std::string& shm, SharedBlockError& why)
{
    const int raw = ::shm_open(shm.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0) {
        why = errno == ENOENT                                      ? SharedBlockError::Missing
              : errno == ELOOP || errno == EACCES || errno == EPERM ? SharedBlockError::Refused
                                                                     : SharedBlockError::Failed;
        return {};
    }
    UniqueFd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        why = SharedBlockError::Failed;
        return {};
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        why = SharedBlockError::Refused;
        return {};
    }
    why = SharedBlockError::None;
    return fd;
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

std::unique_ptr<SharedBlock> SharedBlock::createOrOpen(const std::string& name, std::size_t size,
                                                      SharedBlockError* error)
{
    SharedBlockError ignored;
    SharedBlockError& why = error ? *error : ignored;
    why = SharedBlockError::Failed;
    if (name.empty() || size == 0)
        return nullptr;
    const std::string shm = shmName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL decides who creates: exactly one process sizes the new block.
        int raw = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
            why = SharedBlockError::None;
            return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, size, true));
        }
        if (errno != EEXIST)
            return nullptr;
        UniqueFd fd = openOurs(shm, why);
        if (!fd.valid()) {
            if (why == SharedBlockError::Missing)
                continue;  // unlinked between the two opens: try to create it again
            return nullptr;
        }
        const off_t existing = waitForSize(fd.get(), size);
        if (existing < static_cast<off_t>(size)) {
            why = SharedBlockError::Refused;
            return nullptr;
        }
        void* data = mapShared(fd.get(), size);
        if (!data) {
            why = SharedBlockError::Failed;
            return nullptr;
        }
        return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, size, false));
    }
    why = SharedBlockError::Failed;
    return nullptr;
}

std::unique_ptr<SharedBlock> SharedBlock::openExisting(const std::string& name, SharedBlockError* error)
{
    SharedBlockError ignored;
    SharedBlockError& why = error ? *error : ignored;
    why = SharedBlockError::Missing;
    if (name.empty())
        return nullptr;
    UniqueFd fd = openOurs(shmName(name), why);
    if (!fd.valid())
        return nullptr;
    const off_t size = waitForSize(fd.get(), 0);
    if (size <= 0) {
        why = SharedBlockError::Refused;
        return nullptr;
    }
    void* data = mapShared(fd.get(), static_cast<std::size_t>(size));
    if (!data) {
        why = SharedBlockError::Failed;
        return nullptr;
    }
    return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, static_cast<std::size_t>(size), false));
}

bool SharedBlock::unlink(const std::string& name)
{
    return !name.empty() && ::shm_unlink(shmName(name).c_str()) == 0;
}

}  // namespace platform
