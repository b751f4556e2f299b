// Named shared memory blocks (the counterpart of named file mappings).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/export.h"

namespace platform {

// Why a block could not be had.
enum class SharedBlockError {
    None,
    Missing,  // no block of that name (openExisting only)
    Refused,  // it exists but is not ours alone, is not a plain block, or is smaller than asked
    Failed,   // the system refused to create, size or map it
};

class BlockUse;

// A mapping of a named block, scoped by the instance (shm_open + mmap, mode 0600). Like a named file
// mapping, a block lasts while any process maps it: the first opener creates it zero-filled with the
// given size, and once no process maps it any more (its last one let go, ended, or was killed) its
// name is gone or the next opener gets it new again. A child forked without exec is a user of its own,
// as a process that opens the block is, whichever thread forks it; it maps only the views its parent had
// opened by the fork, never one another thread was still opening. Dropping the object unmaps this view
// only. Opening and letting go may wait for another process doing the same with this block, never for
// anything else.
//
// A thread with a descriptor table of its own (unshare(CLONE_FILES)) opens and lets go of blocks, and
// forks, as any other. A view let go of by a thread of another table than the one that opened it is
// unmapped, but the process may stay counted as a user of the block until that table opens the block
// again or the process ends.
//
// The caller's own fork handlers (pthread_atfork): the first open or unlink of a block registers this
// class's handlers, which hold its lock from before a fork until after it. A handler registered before
// that runs while the lock is held (a prepare handler after this class's, a parent or child handler
// before it), so one that opens a block, lets go of one or forks waits for ever. One registered after
// it runs outside the lock.
class PLATFORM_API SharedBlock {
public:
    // Opens the block, creating it with `size` bytes when it does not exist yet. An existing block
    // must be a plain block owned by this user with no access for anyone else, and at least `size`
    // bytes long; else it is refused. nullptr on failure, with the reason in `error` when given.
    static std::unique_ptr<SharedBlock> createOrOpen(const std::string& name, std::size_t size,
                                                     SharedBlockError* error = nullptr);
    // Opens an existing block only (whole size), checked as above; nullptr when no process maps it or
    // it is refused.
    static std::unique_ptr<SharedBlock> openExisting(const std::string& name, SharedBlockError* error = nullptr);
    // Removes the name (tests and clean-up); mappings stay valid. Like opening, it may wait for another
    // process that opens or lets go of the block.
    static bool unlink(const std::string& name);

    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool created() const { return created_; }
    const std::string& name() const { return name_; }

private:
    SharedBlock(std::string name, void* data, std::size_t size, bool created, BlockUse* use);
    static std::unique_ptr<SharedBlock> open(const std::string& name, std::size_t size, bool create,
                                             SharedBlockError& why);

    BlockUse* use_;  // this process's claim on the block, shared by its views
    std::string name_;
    void* data_;
    std::size_t size_;
    bool created_;
};

}  // namespace platform
