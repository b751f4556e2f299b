// Where the virtual camera's samples go: an in-memory sink, or a v4l2loopback node that other
// programs open as a camera.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "outside/v4l2/v4l2_device.h"
#include "vispera/com_types.h"
#include "vispera/vcam_stream.h"

namespace vispera {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // One delivered sample of the given type; false when it could not be taken.
    virtual bool deliver(const MediaSample& sample, const MediaType& type) = 0;
};

class MemoryFrameSink final : public FrameSink {
public:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        MediaType type;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    bool deliver(const MediaSample& sample, const MediaType& type) override;
    // Waits until more than `count` frames arrived; false after the time-out.
    bool waitForMoreThan(std::size_t count, int timeoutMs);
    std::vector<Frame> frames() const;
    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Frame> frames_;
};

// Writes top-down BGR24 frames to an output node, setting its format whenever the size changes.
class V4l2LoopbackSink final : public FrameSink {
public:
    explicit V4l2LoopbackSink(std::unique_ptr<outside::v4l2::Device> device) : device_(std::move(device)) {}
    bool deliver(const MediaSample& sample, const MediaType& type) override;

private:
    std::unique_ptr<outside::v4l2::Device> device_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> rows_;
};

// The loopback node the settings name, when it opens as a video output; else nullptr.
std::unique_ptr<FrameSink> configuredLoopbackSink();

}  // namespace vispera
