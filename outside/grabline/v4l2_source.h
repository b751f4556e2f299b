// Frames of a V4L2 camera for the capture driver, and the choice of source by the settings.
#pragma once

#include <memory>
#include <string>

#include "outside/grabline/grabline.h"
#include "outside/v4l2/v4l2_device.h"

namespace grabline {

constexpr std::uint32_t kMaxV4l2Side = 16384;

struct V4l2SourceConfig {
    std::string path;            // shown in the messages
    std::uint32_t fourcc = 0;    // 0 keeps the device's format
    std::uint32_t width = 0;     // 0 keeps the device's size
    std::uint32_t height = 0;
    unsigned buffers = 4;
    int timeoutMs = 1000;
};

// Streams from the device on the driver's thread. A device that cannot be set up, disappears or
// keeps failing ends the capture: one message, then no further frame. Short and flagged buffers
// are dropped.
class V4l2Source : public FrameSource {
public:
    static constexpr int kMaxFailuresInRow = 30;

    V4l2Source(std::unique_ptr<outside::v4l2::Device> device, V4l2SourceConfig config);
    ~V4l2Source() override;

    bool next(Frame& frame) override;
    // The device paces the frames; an ended source only idles.
    int intervalMs() const override { return ended_ ? 100 : 0; }
    bool ended() const { return ended_; }
    const outside::v4l2::PixFormat& format() const { return format_; }

private:
    bool start();
    void end(const std::string& why);

    std::unique_ptr<outside::v4l2::Device> device_;
    V4l2SourceConfig config_;
    outside::v4l2::PixFormat format_;
    std::vector<std::uint8_t> buffer_;
    bool started_ = false;
    bool ended_ = false;
    int failures_ = 0;
};

// The source the settings select: a V4L2 source when "Capture" is "v4l2" (a device that cannot
// be opened gives a source that reports it and ends), else nullptr for the simulated sensor.
std::unique_ptr<FrameSource> configuredFrameSource();

}  // namespace grabline
