// The engine's frame buffers.
#include "lumera/frame_buffers.h"

#include <mutex>
#include <new>

namespace lumera {

// Holds the frame storage as one set. New zeroed blocks are all obtained first and then moved in
// under the exclusive lock, so a failed request leaves the old set in use; the histogram block is
// made once and kept until release.
FrameBuffers::Bytes FrameBuffers::allocateZeroed(std::size_t bytes)
{
    return Bytes(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
}

bool FrameBuffers::allocate(std::size_t capacity, std::size_t allocation)
{
    if (allocation < capacity)
        allocation = capacity;
    auto display = allocateZeroed(allocation);
    auto processed = allocateZeroed(allocation);
    auto work = allocateZeroed(allocation);
    auto raw = allocateZeroed(allocation);
    auto histogram = histogram_ ? nullptr : allocateZeroed(kHistogramBufferSize);
    if (!display || !processed || !work || !raw || (!histogram_ && !histogram))
        return false;
    // Taken only after the allocations: readers with the shared lock finish with the old blocks
    // before the moves below free them.
    std::unique_lock lock(mutex_);
    display_ = std::move(display);
    processed_ = std::move(processed);
    work_ = std::move(work);
    raw_ = std::move(raw);
    if (histogram)
        histogram_ = std::move(histogram);
    capacity_ = capacity;
    return true;
}

void FrameBuffers::release()
{
    std::unique_lock lock(mutex_);
    display_.reset();
    processed_.reset();
    work_.reset();
    raw_.reset();
    histogram_.reset();
    capacity_ = 0;
}

} // namespace lumera
