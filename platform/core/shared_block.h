// Named shared memory blocks (the counterpart of named file mappings).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/export.h"

namespace platform {

// A mapping of a named block, scoped by the instance (shm_open + mmap, mode 0600). The first
// process to open a name creates it zero-filled with the given size. Dropping the object unmaps
// this view only; the block lives on while any process maps it.
class PLATFORM_API SharedBlock {
public:
    // Opens the block, creating it with `size` bytes when it does not exist yet. An existing block
    // smaller than `size` is refused. nullptr on failure.
    static std::unique_ptr<SharedBlock> createOrOpen(const std::string& name, std::size_t size);
    // Opens an existing block only (whole size); nullptr when it does not exist.
    static std::unique_ptr<SharedBlock> openExisting(const std::string& name);
    // Removes the name (tests and clean-up); mappings stay valid.
    static bool unlink(const std::string& name);

    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool created() const { return created_; }
    const std::string& name() const { return name_; }

private:
    SharedBlock(std::string name, void* data, std::size_t size, bool created);

    std::string name_;
    void* data_;
    std::size_t size_;
    bool created_;
};

}  // namespace platform
