// Named shared blocks over shm_open and mmap, with the lifetime of a named file mapping.
#include "platform/core/shared_block.h"

#include <atomic>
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

// A block's lifetime is kept in open-file-description locks, which the kernel drops when a process ends
// however it ends. Every process that maps the block holds a shared lock on the use byte; whoever opens
// or lets go of the block holds the gate byte, so that deciding "nobody maps it" and acting on it is
// one step.
constexpr off_t kGateByte = 0;
constexpr off_t kUseByte = 1;

enum class Lock { Free, Held, Failed };

Lock lockRange(int fd, off_t start, off_t length, short type, bool wait)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    int result;
    do {
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Free;
    return errno == EAGAIN || errno == EACCES ? Lock::Held : Lock::Failed;
}

Lock lockByte(int fd, off_t byte, short type, bool wait)
{
    return lockRange(fd, byte, 1, type, wait);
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

// Removes the name if it still names the file `st` rather than one made under it since. The caller
// holds the file's gate, as every remover of a block's name does, so that nobody removes the name and
// makes a new block under it between the check and the removal. Looked up in the folder where
// shm_open keeps its names, so that it takes no descriptor: a process that has used up its descriptors
// still removes the name of a block it was the last to use.
bool unlinkIfNamed(const std::string& shm, const struct stat& st)
{
    const std::string path = "/dev/shm" + shm;
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == st.st_dev &&
           named.st_ino == st.st_ino && ::shm_unlink(shm.c_str()) == 0;
}

// Every description of a block is opened by its name: through /proc a thread would reach the main
// thread's descriptors rather than its own, none once the main thread has ended, and none where /proc
// is not mounted.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

// A block by its file, whatever name it was opened by.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

namespace {

FileId fileId(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

// A descriptor number is only good in the descriptor table it was taken in: a thread that has a table
// of its own (unshare(CLONE_FILES)) finds another file, or another description of the block, under the
// same number. So each description this library makes gets a mark of its own, its file offset (nothing
// reads or writes through these descriptors), and a number is acted on only while it names the marked
// description. Far above any block's size, so that no description opened elsewhere carries one.
off_t newMark()
{
    static std::atomic<off_t> next{off_t{1} << 48};
    return next++;
}

bool stamp(int fd, off_t mark)
{
    return ::lseek(fd, mark, SEEK_SET) == mark;
}

// Async-signal-safe, for the child of a fork.
bool isMarked(int fd, FileId id, off_t mark)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && fileId(st) == id && ::lseek(fd, 0, SEEK_CUR) == mark;
}

// A marked descriptor of a block that no use owns (yet).
struct Pending {
    int fd;
    FileId id;
    off_t mark;
};

}  // namespace

// This process's use of one block from one descriptor table: its descriptor holds the shared lock on
// the use byte while any view opened through it maps the block, and the gate is taken on it to let go.
// It is never mapped, so nothing but this process keeps its locks. The last view of the last process
// removes the name. A use whose last view a thread of another table lets go of cannot be let go there:
// it stays counted until its own table opens the block again or the process ends.
//
// A lock belongs to an open file description, which fork() shares: a child that did not exec would
// count as one user with its parent, and whichever let go first would remove the block under the
// other. So every fork gives the child descriptions of its own, each locked before the fork, while the
// parent keeps its own; and the child closes its copies of every description on which a thread of the
// parent may hold a gate. For that, every such descriptor is made and closed, and views are counted
// and handed down to children, under mutex(), which fork() takes too; no thread holds it while waiting
// for another process.
class BlockUse {
public:
    BlockUse(UniqueFd fd, off_t mark, FileId id, std::string shm)
        : fd_(std::move(fd)), mark_(mark), id_(id), shm_(std::move(shm))
    {
    }
    BlockUse(const BlockUse&) = delete;
    BlockUse& operator=(const BlockUse&) = delete;

    static std::mutex& mutex();
    // Descriptors of blocks that no use owns, on which a thread may hold a gate; under mutex().
    static std::vector<Pending>& pending()
    {
        static auto* all = new std::vector<Pending>;
        return *all;
    }

    // The use by which the calling thread's descriptor table maps the block `id`, or one that does not
    // count; the caller holds mutex().
    static BlockUse* find(FileId id);
    // A new use with the lock that the marked `fd` holds; the caller holds mutex().
    static BlockUse* enter(int fd, off_t mark, FileId id, std::string shm);

    // Whether it holds a use lock: a child forked when no descriptor was left maps without one.
    bool counts() const { return fd_.valid(); }
    // Counts again with the lock that the marked `fd` holds; the caller holds mutex().
    void adopt(int fd, off_t mark)
    {
        fd_.reset(fd);
        mark_ = mark;
    }
    // Views that map the block by this use; the caller holds mutex(). When dropView() tells that the
    // last one has gone, its caller calls release().
    void addView()
    {
        ++views_;
        stranded_ = false;
    }
    bool dropView() { return --views_ == 0; }
    // Lets go of the block once no view is left, and deletes this.
    void release();

private:
    ~BlockUse() = default;
    // Never destroyed: views kept in other statics let go of their blocks during exit.
    static std::vector<BlockUse*>& uses()
    {
        static auto* all = new std::vector<BlockUse*>;
        return *all;
    }
    static void prepareFork();
    static void parentAfterFork();
    static void childAfterFork();
    int fd() const { return fd_.get(); }
    // Whether its descriptor number names its description in the calling thread's table.
    bool isHere() const { return isMarked(fd_.get(), id_, mark_); }

    UniqueFd fd_;
    off_t mark_;
    // The child's own description of the block, made ready for the fork under way, and its mark.
    int forkFd_ = -1;
    off_t forkMark_ = 0;
    int views_ = 0;
    // Its last view was let go of from another descriptor table.
    bool stranded_ = false;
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

BlockUse* BlockUse::find(FileId id)
{
    for (BlockUse* use : uses())
        if (use->id_ == id && (use->views_ > 0 || use->stranded_) && (!use->counts() || use->isHere()))
            return use;
    return nullptr;
}

BlockUse* BlockUse::enter(int fd, off_t mark, FileId id, std::string shm)
{
    auto* use = new BlockUse(UniqueFd(fd), mark, id, std::move(shm));
    uses().push_back(use);
    return use;
}

void BlockUse::prepareFork()
{
    mutex().lock();
    for (BlockUse* use : uses()) {
        if (use->views_ == 0 || !use->fd_.valid())
            continue;
        // A new description of the same file. Once its name has gone, nobody can open the block to
        // count its users any more, and the child maps it without counting.
        const int own = ::shm_open(use->shm_.c_str(), kOpenFlags, 0);
        if (own < 0)
            continue;
        // With a mark of its own: opened in the forking thread's table, it may get the number that the
        // use has in another table, where the child must tell it from the parent's description.
        const off_t mark = newMark();
        struct stat st {};
        // Nobody holds the use byte exclusively while this process holds it shared.
        if (::fstat(own, &st) != 0 || fileId(st) != use->id_ || !stamp(own, mark) ||
            lockByte(own, kUseByte, F_RDLCK, false) != Lock::Free) {
            ::close(own);
            continue;
        }
        use->forkFd_ = own;
        use->forkMark_ = mark;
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
    // Only async-signal-safe calls here. Closing the parent's descriptions leaves their locks and gates
    // to it alone. The child's table is a copy of the forking thread's: a number taken in another table
    // of the parent names something else here, which stays, be it the child's own description of a
    // block.
    for (const Pending& fd : pending())
        if (isMarked(fd.fd, fd.id, fd.mark))
            ::close(fd.fd);
    pending().clear();
    for (BlockUse* use : uses()) {
        if (!use->isHere())
            use->fd_.release();
        if (use->views_ > 0 && use->forkFd_ >= 0) {
            use->fd_.reset(use->forkFd_);
            use->mark_ = use->forkMark_;
        } else {
            // Without a description of its own the child maps the block without counting as its user.
            if (use->forkFd_ >= 0)
                ::close(use->forkFd_);
            use->fd_.reset();
        }
        use->forkFd_ = -1;
    }
    // A use that a thread of the parent was letting go of, or that another table let go of: the child
    // maps no view of it.
    std::erase_if(uses(), [](const BlockUse* use) { return use->views_ == 0; });
    mutex().unlock();
}

void BlockUse::release()
{
    // No other thread touches the descriptor now: no view is left to open the block through this use.
    if (fd_.valid() && !isHere()) {
        std::lock_guard lock(mutex());
        stranded_ = true;
        return;
    }
    if (fd_.valid()) {
        if (lockByte(fd(), kGateByte, F_WRLCK, true) == Lock::Free) {
            struct stat st {};
            // Our shared lock turns exclusive only when no other process holds one.
            if (::fstat(fd(), &st) == 0 && st.st_nlink > 0 &&
                lockByte(fd(), kUseByte, F_WRLCK, false) == Lock::Free)
                unlinkIfNamed(shm_, st);
        }
        // The use lock goes before the gate, so that the next user through the gate does not count this
        // one; both explicitly, as a child forked meanwhile keeps the description until it has closed it.
        unlockByte(fd(), kUseByte);
        unlockByte(fd(), kGateByte);
    }
    {
        std::lock_guard lock(mutex());
        std::erase(uses(), this);
        fd_.reset();
    }
    delete this;
}

namespace {

// A marked descriptor of a block that no use owns (yet), on which the opening thread takes the gate.
// Made, listed and closed under the process-wide lock, so that a child forked meanwhile closes its copy.
class PendingFd {
public:
    PendingFd(const std::string& shm, int flags)
    {
        std::lock_guard lock(BlockUse::mutex());
        const int fd = ::shm_open(shm.c_str(), flags, 0);
        if (fd < 0 || ::fstat(fd, &file_) != 0 || !stamp(fd, mark_)) {
            error_ = errno;
            if (fd >= 0)
                ::close(fd);
            return;
        }
        fd_ = fd;
        BlockUse::pending().push_back({fd_, fileId(file_), mark_});
    }
    ~PendingFd()
    {
        if (fd_ < 0)
            return;
        // Whatever this thread holds on it goes now, not when the last copy of it is closed.
        lockRange(fd_, 0, 0, F_UNLCK, false);
        std::lock_guard lock(BlockUse::mutex());
        unlist();
        ::close(fd_);
    }
    PendingFd(const PendingFd&) = delete;
    PendingFd& operator=(const PendingFd&) = delete;

    int get() const { return fd_; }
    off_t mark() const { return mark_; }
    // The file as it was when opened.
    const struct stat& file() const { return file_; }
    int error() const { return error_; }
    // Hands the descriptor over to a use; the caller holds the process-wide lock.
    int take()
    {
        unlist();
        return std::exchange(fd_, -1);
    }

private:
    void unlist()
    {
        // By its mark: a thread with a table of its own may have a pending descriptor of the same number.
        std::erase_if(BlockUse::pending(), [this](const Pending& fd) { return fd.mark == mark_; });
    }

    int fd_ = -1;
    off_t mark_ = newMark();
    struct stat file_ {};
    int error_ = 0;
};

// A block's mapping until a view owns it. Left out of children forked meanwhile: they count no use of
// it, and could never unmap it.
class View {
public:
    View() = default;
    ~View()
    {
        if (data_)
            ::munmap(data_, length_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Maps `length` bytes of the file `fd`; nothing while the file is empty, which it is only while
    // another process creates the block. The caller holds the process-wide lock, so that no fork comes
    // between the mapping and keeping it from children.
    SharedBlockError map(int fd, std::size_t length)
    {
        if (length == 0)
            return SharedBlockError::None;
        void* data = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED)
            return SharedBlockError::Failed;
        data_ = data;
        length_ = length;
        return ::madvise(data_, length_, MADV_DONTFORK) == 0 ? SharedBlockError::None
                                                              : SharedBlockError::Failed;
    }
    // From now on children forked get the mapping too; the caller holds the process-wide lock.
    bool handDown() { return ::madvise(data_, length_, MADV_DOFORK) == 0; }
    std::size_t length() const { return length_; }
    void* release() { return std::exchange(data_, nullptr); }

private:
    void* data_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace

SharedBlock::SharedBlock(std::string name, void* data, std::size_t size, bool created, BlockUse* use)
    : use_(use), name_(std::move(name)), data_(data), size_(size), created_(created)
{
}

SharedBlock::~SharedBlock()
{
    bool last = false;
    {
        // Unmapped and counted in one step, so that a child forked meanwhile maps what it counts.
        std::lock_guard lock(BlockUse::mutex());
        ::munmap(data_, size_);
        last = use_->dropView();
    }
    if (last)
        use_->release();
}

std::unique_ptr<SharedBlock> SharedBlock::open(const std::string& name, std::size_t size, bool create,
                                              SharedBlockError& why)
{
    const std::string shm = shmName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The view first, through a description of its own that never holds a lock: a mapping keeps the
        // description it was made from alive in every child that inherits it, and a lock on it would
        // outlive this process. Its descriptor is closed before the use's is opened, so that an open
        // needs one descriptor to spare, and made and closed under the process-wide lock, so that no
        // fork copies it.
        View view;
        struct stat st {};
        {
            std::lock_guard lock(BlockUse::mutex());
            const int fd = ::shm_open(shm.c_str(), kOpenFlags | (create ? O_CREAT : 0), 0600);
            if (fd < 0) {
                why = openError(errno);
                return nullptr;
            }
            why = ::fstat(fd, &st) != 0 ? SharedBlockError::Failed
                  : !isOurs(st)         ? SharedBlockError::Refused
                                        : view.map(fd, create ? size : static_cast<std::size_t>(st.st_size));
            ::close(fd);
            if (why != SharedBlockError::None)
                return nullptr;
        }
        const FileId id = fileId(st);

        // Then the use, through a description of the same file that is never mapped.
        PendingFd gate(shm, kOpenFlags);
        if (gate.get() < 0 && gate.error() == ENOENT)
            continue;  // the name went since: open whatever has it now
        if (gate.get() < 0) {
            why = openError(gate.error());
            return nullptr;
        }
        if (fileId(gate.file()) != id)
            continue;
        // Waited for without the process-wide lock: another process may hold the gate for long.
        if (lockByte(gate.get(), kGateByte, F_WRLCK, true) != Lock::Free) {
            why = SharedBlockError::Failed;
            return nullptr;
        }
        // The last user removed the name while we waited at the gate: open whatever has the name now.
        if (::fstat(gate.get(), &st) != 0 || st.st_nlink == 0)
            continue;
        std::lock_guard lock(BlockUse::mutex());
        BlockUse* use = BlockUse::find(id);
        // A use that does not count (a child forked at its descriptor limit) has the block mapped, so
        // what the block holds stays even when nobody else uses it.
        const bool joins = !use || !use->counts();
        bool created = false;
        if (joins) {
            const Lock others = lockByte(gate.get(), kUseByte, F_WRLCK, false);
            if (others == Lock::Failed) {
                why = SharedBlockError::Failed;
                return nullptr;
            }
            if (others == Lock::Free && !use) {
                // Nobody maps it: what it holds is left from processes that have gone.
                if (!create) {
                    unlinkIfNamed(shm, st);
                    why = SharedBlockError::Missing;
                    return nullptr;
                }
                if (::ftruncate(gate.get(), 0) != 0 ||
                    ::ftruncate(gate.get(), static_cast<off_t>(size)) != 0) {
                    unlinkIfNamed(shm, st);
                    why = SharedBlockError::Failed;
                    return nullptr;
                }
                st.st_size = static_cast<off_t>(size);
                created = true;
            }
        }
        const std::size_t existing = static_cast<std::size_t>(st.st_size);
        if (existing == 0 || (create && existing < size)) {
            why = SharedBlockError::Refused;
            return nullptr;
        }
        // Made anew in another size since the view was mapped: map it again.
        if (!create && existing != view.length())
            continue;
        // Turning our exclusive lock shared, or joining the other users' shared locks; then the view is
        // counted, and children forked from now on map it too.
        if ((joins && lockByte(gate.get(), kUseByte, F_RDLCK, false) != Lock::Free) || !view.handDown()) {
            if (created)
                unlinkIfNamed(shm, st);
            why = SharedBlockError::Failed;
            return nullptr;
        }
        if (joins) {
            unlockByte(gate.get(), kGateByte);
            const off_t mark = gate.mark();
            if (use)
                use->adopt(gate.take(), mark);
            else
                use = BlockUse::enter(gate.take(), mark, id, shm);
        }
        use->addView();
        why = SharedBlockError::None;
        return std::unique_ptr<SharedBlock>(
            new SharedBlock(name, view.release(), view.length(), created, use));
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
    if (name.empty())
        return false;
    const std::string shm = shmName(name);
    PendingFd named(shm, kOpenFlags);
    const struct stat& st = named.file();
    if (named.get() < 0 || !isOurs(st)) {
        // A link or another's file, which no user of ours lets go of, goes as it is.
        const bool foreign = named.get() >= 0 || named.error() == ELOOP || named.error() == EACCES;
        return foreign && ::shm_unlink(shm.c_str()) == 0;
    }
    // Through the gate, as a let-go removes the name.
    return lockByte(named.get(), kGateByte, F_WRLCK, true) == Lock::Free && unlinkIfNamed(shm, st);
}

}  // namespace platform
