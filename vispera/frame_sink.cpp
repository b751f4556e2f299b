// The virtual camera's frame sinks.
#include "vispera/frame_sink.h"

#include <chrono>
#include <cstring>

#include "outside/hardware_settings.h"
#include "platform/core/settings.h"

namespace vispera {

// Takes finished samples to one of two places. The memory sink stores a copy of each under a mutex
// and wakes whoever waits for it; the loopback sink repacks the picture into tight top-down rows
// and writes them to a video node opened from the settings. Both refuse a sample without data. The
// loopback sink keeps its size and row buffer without a lock, so calls to it must not overlap.
bool MemoryFrameSink::deliver(const MediaSample& sample, const MediaType& type)
{
    if (!sample.data)
        return false;
    {
        std::lock_guard lock(mutex_);
        frames_.push_back({std::vector<std::uint8_t>(sample.data, sample.data + sample.size), type, sample.start,
                           sample.end});
    }
    // Called after the lock is released, so a woken waiter can take the mutex at once.
    cv_.notify_all();
    return true;
}

bool MemoryFrameSink::waitForMoreThan(std::size_t count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping and after each wake-up, so frames already stored
    // return at once and a spurious wake-up does not count.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() > count; });
}

std::vector<MemoryFrameSink::Frame> MemoryFrameSink::frames() const
{
    std::lock_guard lock(mutex_);
    // Copies the stored frames, pixels included, while the lock keeps deliver out.
    return frames_;
}

std::size_t MemoryFrameSink::count() const
{
    std::lock_guard lock(mutex_);
    return frames_.size();
}

bool V4l2LoopbackSink::deliver(const MediaSample& sample, const MediaType& type)
{
    const BitmapInfoHeader& h = type.format.bmiHeader;
    if (!device_ || !sample.data || h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight == 0)
        return false;
    const std::int32_t width = h.biWidth;
    const std::int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows in the sample are padded to a multiple of 4 bytes: a width of 642 takes 1926 bytes of
    // pixels and a stride of 1928.
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t row = std::size_t(width) * 3;
    // The last row may come without its padding: 2 x 2 pixels need 8 + 6 = 14 bytes, not 16.
    if (sample.size < stride * (height - 1) + row)
        return false;
    if (width != width_ || height != height_) {
        outside::v4l2::PixFormat f{std::uint32_t(width), std::uint32_t(height), outside::v4l2::fourcc('B', 'G', 'R', '3'),
                                   std::uint32_t(row), std::uint32_t(row * height)};
        // A V4L2 driver may adjust the format it is asked for, so the result is compared with the
        // request before rows are written in that shape.
        if (!device_->setFormat(outside::v4l2::Direction::Output, f) || f.width != std::uint32_t(width)
            || f.height != std::uint32_t(height) || f.fourcc != outside::v4l2::fourcc('B', 'G', 'R', '3'))
            return false;
        // Remembered only after success, so a refused size is tried again with the next frame.
        width_ = width;
        height_ = height;
    }
    // A positive height is a bottom-up picture; V4L2 wants the top row first.
    rows_.resize(row * height);
    for (std::int32_t y = 0; y < height; ++y) {
        // With a positive height of 480, output row 0 reads source row 479.
        const std::int32_t src = h.biHeight > 0 ? height - 1 - y : y;
        std::memcpy(rows_.data() + row * y, sample.data + stride * src, row);
    }
    return device_->writeFrame(rows_.data(), rows_.size());
}

std::unique_ptr<FrameSink> configuredLoopbackSink()
{
    const std::string path
        = platform::RegistryKey(outside::hw::kKey).getString(outside::hw::kLoopbackDevice).value_or("");
    if (path.empty())
        return nullptr;
    std::unique_ptr<outside::v4l2::Device> device = outside::v4l2::deviceProvider().open(path);
    outside::v4l2::Capability cap;
    // V4L2_CAP_VIDEO_OUTPUT
    if (!device || !device->queryCapability(cap) || !(cap.capabilities & 0x00000002))
        return nullptr;
    return std::make_unique<V4l2LoopbackSink>(std::move(device));
}

}  // namespace vispera
