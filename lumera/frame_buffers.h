// The engine's frame buffers: display, processed and work frames of one capacity, the copy of
// the last raw frame, and the histogram buffer. Re-allocation waits for every reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace lumera {

constexpr std::size_t kInitialFrameCapacity = 9438208; // 2048 x 1536 x 3 + 1024
constexpr std::size_t kHistogramBufferSize = 98336;
constexpr std::size_t kReallocationSlack = 1024;

class FrameBuffers {
public:
    // Allocates the three frames with `allocation` bytes each (at least `capacity`) and the
    // histogram buffer. The old buffers stay when memory is short; false then.
    bool allocate(std::size_t capacity, std::size_t allocation);
    void release();

    bool allocated() const { return display_ != nullptr; }
    std::size_t capacity() const { return capacity_; }
    std::uint8_t* display() const { return display_.get(); }
    std::uint8_t* processed() const { return processed_.get(); }
    std::uint8_t* work() const { return work_.get(); }
    // The last raw frame as the pipeline took it (after an unpack, the unpacked copy).
    std::uint8_t* raw() const { return raw_.get(); }
    std::uint8_t* histogram() const { return histogram_.get(); }

    // Readers on other threads (preview, viewers) hold this while they read the display or the
    // histogram buffer, and never while they wait for the capture context; the capture context
    // takes it exclusively to re-allocate and while it writes those two buffers, so a reader
    // sees whole frames.
    std::shared_lock<std::shared_mutex> lockForReading() const { return std::shared_lock(mutex_); }
    std::unique_lock<std::shared_mutex> lockForWriting() const { return std::unique_lock(mutex_); }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    // From calloc: the system hands out zeroed pages as they are first touched, so the frames of
    // the largest size cost nothing until a frame of that size arrives.
    using Bytes = std::unique_ptr<std::uint8_t[], Free>;
    static Bytes allocateZeroed(std::size_t bytes);

    mutable std::shared_mutex mutex_;
    Bytes display_;
    Bytes processed_;
    Bytes work_;
    Bytes raw_;
    Bytes histogram_;
    std::size_t capacity_ = 0;
};

} // namespace lumera
