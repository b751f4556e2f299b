// Named shared blocks over shm_open and mmap, with the lifetime of a named file mapping.
#include "platform/core/shared_block.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/instance.h"
#include "platform/core/unique_fd.h"

namespace platform {

namespace {

// A block's lifetime is kept in open-file-description locks on its own descriptor, which the kernel
// drops when a process ends however it ends. Every process that maps the block holds a shared lock on
// the use byte; whoever opens or lets go of the block holds the gate byte, so that deciding "nobody
// maps it" and acting on it is one step.
constexpr off_t kGateByte = 0;
constexpr off_t kUseByte = 1;

enum class Lock { Free, Held, Failed };

Lock lockByte(int fd, off_t byte, short type, bool wait)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = byte;
    request.l_len = 1;
    int result;
    do {
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Free;
    return errno == EAGAIN || errno == EACCES ? Lock::Held : Lock::Failed;
}

void unlockByte(int fd, off_t byte)
{
    lockByte(fd, byte, F_UNLCK, false);
}

std::string shmName(const std::string& name)
{
    // Appended rather than "/" + ..., which GCC 12 misreads as an overlapping copy (-Wrestrict).
    std::string shm = "/";
    shm += scopedName(name);
    return shm;
}

// Another account could plant the name first: a block we do not own alone would let it read and write
// what we map, or kill us by truncating it under our mapping, so the check is made on the open
// descriptor itself.
bool isOurs(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

SharedBlockError openError(int error)
{
    return error == ENOENT                                       ? SharedBlockError::Missing
           : error == ELOOP || error == EACCES || error == EPERM ? SharedBlockError::Refused
                                                                  : SharedBlockError::Failed;
}

void* mapShared(int fd, std::size_t size)
{
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return data == MAP_FAILED ? nullptr : data;
}

}  // namespace

// A block by its file, whatever name it was opened by.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// This process's use of one block: its descriptor holds the shared lock on the use byte while any view
// of the process maps the block. The last view of the last process removes the name.
//
// A lock belongs to an open file description, which fork() shares: a child that did not exec would
// count as one user with its parent, and whichever let go first would remove the block under the
// other. So every fork gives the child descriptions of its own, each locked before the fork, while
// the parent keeps its own; and no fork happens while a thread holds a gate, which the child would
// otherwise hold for good.
class BlockUse : public std::enable_shared_from_this<BlockUse> {
public:
    BlockUse(UniqueFd fd, FileId id, std::string shm) : fd_(std::move(fd)), id_(id), shm_(std::move(shm)) {}
    ~BlockUse();
    BlockUse(const BlockUse&) = delete;
    BlockUse& operator=(const BlockUse&) = delete;

    int fd() const { return fd_.get(); }

    // Held by whoever opens or lets go of a block, and across fork().
    static std::mutex& mutex();
    // The live use of this process for the block `id`, if any; the caller holds mutex().
    static std::shared_ptr<BlockUse> find(FileId id);
    // Adds a new use; the caller holds mutex().
    static std::shared_ptr<BlockUse> enter(UniqueFd fd, FileId id, std::string shm);

private:
    // Never destroyed: views kept in other statics let go of their blocks during exit.
    static std::vector<BlockUse*>& uses()
    {
        static auto* all = new std::vector<BlockUse*>;
        return *all;
    }
    static void prepareFork();
    static void parentAfterFork();
    static void childAfterFork();
    void release();

    UniqueFd fd_;
    // The child's own description of the block, made ready for the fork under way.
    int forkFd_ = -1;
    FileId id_;
    std::string shm_;
};

std::mutex& BlockUse::mutex()
{
    static auto* m = [] {
        auto* made = new std::mutex;
        ::pthread_atfork(prepareFork, parentAfterFork, childAfterFork);
        return made;
    }();
    return *m;
}

std::shared_ptr<BlockUse> BlockUse::find(FileId id)
{
    for (BlockUse* use : uses())
        if (use->id_ == id)
            if (std::shared_ptr<BlockUse> live = use->weak_from_this().lock())
                return live;
    return nullptr;
}

std::shared_ptr<BlockUse> BlockUse::enter(UniqueFd fd, FileId id, std::string shm)
{
    auto use = std::make_shared<BlockUse>(std::move(fd), id, std::move(shm));
    uses().push_back(use.get());
    return use;
}

void BlockUse::prepareFork()
{
    mutex().lock();
    for (BlockUse* use : uses()) {
        if (use->weak_from_this().expired() || !use->fd_.valid())
            continue;
        // A new description of the same file, whatever its name is now.
        const std::string self = "/proc/self/fd/" + std::to_string(use->fd());
        const int own = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
        if (own < 0)
            continue;
        // Nobody holds the use byte exclusively while this process holds it shared.
        if (lockByte(own, kUseByte, F_RDLCK, false) != Lock::Free) {
            ::close(own);
            continue;
        }
        use->forkFd_ = own;
    }
}

void BlockUse::parentAfterFork()
{
    // The child, if there is one, holds these descriptions alone now.
    for (BlockUse* use : uses()) {
        if (use->forkFd_ >= 0)
            ::close(use->forkFd_);
        use->forkFd_ = -1;
    }
    mutex().unlock();
}

void BlockUse::childAfterFork()
{
    // Only async-signal-safe calls here. Closing the parent's descriptions leaves their locks to it.
    for (BlockUse* use : uses()) {
        // A use being dropped by a thread that the child does not have is never dropped here.
        const bool live = !use->weak_from_this().expired();
        if (live && use->forkFd_ >= 0) {
            use->fd_.reset(use->forkFd_);
        } else {
            // Without a description of its own the child maps the block without counting as its user.
            if (use->forkFd_ >= 0)
                ::close(use->forkFd_);
            use->fd_.reset();
        }
        use->forkFd_ = -1;
    }
    mutex().unlock();
}

BlockUse::~BlockUse()
{
    std::lock_guard lock(mutex());
    std::erase(uses(), this);
    release();
}

void BlockUse::release()
{
    if (!fd_.valid() || lockByte(fd(), kGateByte, F_WRLCK, true) != Lock::Free)
        return;
    struct stat st {};
    // Our shared lock turns exclusive only when no other process holds one.
    if (::fstat(fd(), &st) == 0 && st.st_nlink > 0 && lockByte(fd(), kUseByte, F_WRLCK, false) == Lock::Free) {
        struct stat named {};
        const int raw = ::shm_open(shm_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (raw >= 0) {
            UniqueFd check(raw);
            if (::fstat(check.get(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
                ::shm_unlink(shm_.c_str());
        }
    }
    unlockByte(fd(), kGateByte);
    // Closing the descriptor drops the use lock.
}

SharedBlock::SharedBlock(std::string name, void* data, std::size_t size, bool created, std::shared_ptr<BlockUse> use)
    : use_(std::move(use)), name_(std::move(name)), data_(data), size_(size), created_(created)
{
}

SharedBlock::~SharedBlock()
{
    if (data_)
        ::munmap(data_, size_);
}

std::unique_ptr<SharedBlock> SharedBlock::open(const std::string& name, std::size_t size, bool create,
                                              SharedBlockError& why)
{
    const std::string shm = shmName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Declared before the lock: dropping the last use takes the lock itself.
        std::shared_ptr<BlockUse> use;
        // Also keeps fork() from copying a descriptor that holds the gate.
        std::lock_guard lock(BlockUse::mutex());
        const int raw = ::shm_open(shm.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (raw < 0) {
            why = openError(errno);
            return nullptr;
        }
        UniqueFd fd(raw);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) {
            why = SharedBlockError::Failed;
            return nullptr;
        }
        if (!isOurs(st)) {
            why = SharedBlockError::Refused;
            return nullptr;
        }
        if (lockByte(fd.get(), kGateByte, F_WRLCK, true) != Lock::Free) {
            why = SharedBlockError::Failed;
            return nullptr;
        }
        const int gate = fd.get();
        // The last user removed the name while we waited at the gate: open whatever has the name now.
        if (::fstat(gate, &st) != 0 || st.st_nlink == 0)
            continue;
        const FileId id{st.st_dev, st.st_ino};
        use = BlockUse::find(id);
        bool created = false;
        if (!use) {
            const Lock others = lockByte(gate, kUseByte, F_WRLCK, false);
            if (others == Lock::Failed) {
                unlockByte(gate, kGateByte);
                why = SharedBlockError::Failed;
                return nullptr;
            }
            if (others == Lock::Free) {
                // Nobody maps it: what it holds is left from processes that have gone.
                if (!create) {
                    ::shm_unlink(shm.c_str());
                    why = SharedBlockError::Missing;
                    return nullptr;
                }
                if (::ftruncate(gate, 0) != 0 || ::ftruncate(gate, static_cast<off_t>(size)) != 0) {
                    ::shm_unlink(shm.c_str());
                    why = SharedBlockError::Failed;
                    return nullptr;
                }
                st.st_size = static_cast<off_t>(size);
                created = true;
            }
            // Turning our exclusive lock shared, or joining the other users' shared locks.
            if (lockByte(gate, kUseByte, F_RDLCK, false) != Lock::Free) {
                unlockByte(gate, kGateByte);
                why = SharedBlockError::Failed;
                return nullptr;
            }
            use = BlockUse::enter(std::move(fd), id, shm);
        }
        const std::size_t existing = static_cast<std::size_t>(st.st_size);
        std::unique_ptr<SharedBlock> block;
        if (existing == 0 || (create && existing < size)) {
            why = SharedBlockError::Refused;
        } else if (void* data = mapShared(gate, create ? size : existing)) {
            why = SharedBlockError::None;
            block.reset(new SharedBlock(name, data, create ? size : existing, created, use));
        } else {
            why = SharedBlockError::Failed;
        }
        unlockByte(gate, kGateByte);
        return block;
    }
    why = SharedBlockError::Failed;
    return nullptr;
}

std::unique_ptr<SharedBlock> SharedBlock::createOrOpen(const std::string& name, std::size_t size,
                                                      SharedBlockError* error)
{
    SharedBlockError ignored;
    SharedBlockError& why = error ? *error : ignored;
    why = SharedBlockError::Failed;
    if (name.empty() || size == 0)
        return nullptr;
    return open(name, size, true, why);
}

std::unique_ptr<SharedBlock> SharedBlock::openExisting(const std::string& name, SharedBlockError* error)
{
    SharedBlockError ignored;
    SharedBlockError& why = error ? *error : ignored;
    why = SharedBlockError::Missing;
    if (name.empty())
        return nullptr;
    return open(name, 0, false, why);
}

bool SharedBlock::unlink(const std::string& name)
{
    return !name.empty() && ::shm_unlink(shmName(name).c_str()) == 0;
}

}  // namespace platform
