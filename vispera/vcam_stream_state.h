// The state the virtual camera's pin and its frame callback share: ready flag, frame size, the
// camera's record, the frame buffers, the published output sample and the frame event.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vispera {

inline constexpr std::size_t kRgbStartBytes = 9437192;  // 2048 x 1536 x 3 + 8
inline constexpr int kMaxFrameSide = 8192;

// Manual-reset event: set stays set until reset.
class FrameEvent {
public:
    void set();
    void reset();
    // true when it was set within the time.
    bool wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

struct VCamStreamState {
    std::atomic<bool> ready{false};
    std::atomic<int> width{640};
    std::atomic<int> height{480};
    std::atomic<std::int32_t*> record{nullptr};

    // Written by the frame callback only.
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> rgb;

    FrameEvent frameEvent;

    // The sample FillBuffer waits to be filled; the frame callback copies into it under the same
    // lock, so publishing, withdrawing and the copy never overlap.
    std::mutex publishMutex;
    std::uint8_t* published = nullptr;
    std::size_t publishedSize = 0;

    // A new sample clears the event, so that only a frame copied into it (or the wait's end)
    // releases it: a frame that came while nothing was published must not.
    void publish(std::uint8_t* buffer, std::size_t size)
    {
        std::lock_guard lock(publishMutex);
        published = buffer;
        publishedSize = size;
        if (buffer)
            frameEvent.reset();
    }
    void withdraw() { publish(nullptr, 0); }
};

}  // namespace vispera
