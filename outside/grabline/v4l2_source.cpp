// Frames of a V4L2 camera for the capture driver.
#include "outside/grabline/v4l2_source.h"

#include "outside/grabline/v4l2_frame_format.h"
#include "outside/hardware_settings.h"
#include "platform/core/settings.h"
#include "platform/core/ui_hooks.h"

namespace grabline {

using namespace outside::v4l2;

// Feeds the capture driver with frames from a V4L2 device chosen in the settings. The device is
// set up lazily: next() runs start() until it has succeeded once, then reads one buffer per call
// and converts it with toEngineFrame under the format agreed there. A failed start, a vanished
// device or a long run of bad frames goes through end(), after which next() gives false at once.
// Callers get the same false for a timeout or a single bad frame.
V4l2Source::V4l2Source(std::unique_ptr<Device> device, V4l2SourceConfig config)
    : device_(std::move(device)), config_(std::move(config))
{
}

V4l2Source::~V4l2Source()
{
    // Runs even if streaming never began or end() has already stopped it.
    if (device_)
        device_->stopStreaming();
}

void V4l2Source::end(const std::string& why)
{
    // Set before the message box, so that a next() call made while it is open already returns
    // false.
    ended_ = true;
    if (device_)
        device_->stopStreaming();
    platform::messageBox("Video device '" + config_.path + "': " + why, "Capture");
}

bool V4l2Source::start()
{
    if (!device_)
        return end("cannot be opened"), false;
    Capability cap;
    if (!device_->queryCapability(cap))
        return end("is not a V4L2 device"), false;
    if (!device_->getFormat(Direction::Capture, format_))
        return end("gives no capture format"), false;
    if (config_.fourcc || config_.width || config_.height) {
        PixFormat wanted = format_;
        if (config_.fourcc)
            wanted.fourcc = config_.fourcc;
        // A size counts only with both sides given; 640 x 0 keeps the device's current one.
        if (config_.width && config_.height) {
            wanted.width = config_.width;
            wanted.height = config_.height;
        }
        // The old format's stride and image size would not fit a new width or pixel format.
        wanted.bytesPerLine = 0;
        wanted.sizeImage = 0;
        if (!device_->setFormat(Direction::Capture, wanted))
            return end("refused the format"), false;
        format_ = wanted;
    }
    // Checked on the format finally in force, which may be the device's own.
    if (!engineFormatOf(format_.fourcc))
        return end("sends " + fourccText(format_.fourcc) + ", which the engine cannot take"), false;
    if (!device_->startStreaming(config_.buffers))
        return end("cannot stream"), false;
    started_ = true;
    return true;
}

bool V4l2Source::next(Frame& frame)
{
    if (ended_ || (!started_ && !start()))
        return false;
    std::uint32_t used = 0;
    switch (device_->readFrame(buffer_, used, config_.timeoutMs)) {
    case ReadStatus::Gone:
        end("has gone away");
        return false;
    // A timeout neither adds to the run of failures nor resets it.
    case ReadStatus::Timeout:
        return false;
    case ReadStatus::Error:
        break;
    case ReadStatus::Frame:
        if (toEngineFrame(format_, buffer_.data(), used, frame.bytes) == ConvertResult::Done) {
            failures_ = 0;
            frame.dataLength = static_cast<std::uint32_t>(frame.bytes.size());
            return true;
        }
        break;
    }
    // Read errors and unconvertible buffers count together; one converted frame starts the count
    // again.
    if (++failures_ >= kMaxFailuresInRow)
        end("sends only short or broken frames");
    return false;
}

std::unique_ptr<FrameSource> configuredFrameSource()
{
    const platform::RegistryKey key(outside::hw::kKey);
    if (key.getString(outside::hw::kCapture).value_or("") != outside::hw::kCaptureV4l2)
        return nullptr;
    V4l2SourceConfig config;
    config.path = key.getString(outside::hw::kVideoDevice).value_or("/dev/video0");
    config.fourcc = fourccFromText(key.getString(outside::hw::kVideoFormat).value_or(""));
    // A size beyond any sensor keeps the device's own.
    const std::uint32_t width = key.getDword(outside::hw::kVideoWidth).value_or(0);
    const std::uint32_t height = key.getDword(outside::hw::kVideoHeight).value_or(0);
    // One side over the limit discards the other too.
    if (width <= kMaxV4l2Side && height <= kMaxV4l2Side) {
        config.width = width;
        config.height = height;
    }
    return std::make_unique<V4l2Source>(deviceProvider().open(config.path), config);
}

}  // namespace grabline
