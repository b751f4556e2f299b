// A scripted V4L2 device and provider for tests: formats it offers and takes, frames it returns,
// and a record of what was asked of it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/v4l2/v4l2_device.h"

namespace zt::test {

namespace v4l2 = outside::v4l2;

// Stands in for a V4L2 driver. A test fills a FakeV4l2State and installs it under a path with
// FakeV4l2Nodes, and the code under test then opens it as a FakeV4l2Device. The state is shared by
// pointer, so the test can change the script while the device is in use and read the record after
// the device is closed. A format has to be set before streaming starts, since setFormat refuses it
// during a stream, and readFrame gives an error until startStreaming has succeeded.
struct FakeV4l2State {
    struct Read {
        v4l2::ReadStatus status = v4l2::ReadStatus::Frame;
        std::vector<std::uint8_t> bytes;
    };

    mutable std::mutex mutex;
    bool capabilityOk = true;
    v4l2::Capability capability{"fakedrv", "Fake Camera", "platform:fake", 0x060100, 0x04000001};
    std::vector<std::uint32_t> captureFormats;
    std::vector<std::uint32_t> outputFormats;
    std::vector<v4l2::FrameSizeRange> sizes;
    v4l2::PixFormat capture{640, 480, v4l2::fourcc('Y', 'U', 'Y', 'V'), 1280, 640 * 480 * 2};
    v4l2::PixFormat output;
    // Adjusts or refuses a format being set; the default takes it with packed rows.
    std::function<bool(v4l2::Direction, v4l2::PixFormat&)> acceptFormat;
    // Scripted reads first; then `makeFrame` (when set) or a time-out.
    std::deque<Read> reads;
    // Gets the current capture format. Like acceptFormat it runs with the mutex held, so it must
    // not lock the mutex or call back into the device.
    std::function<std::vector<std::uint8_t>(const v4l2::PixFormat&)> makeFrame;
    std::function<void()> onRead;  // e.g. advances a test clock
    bool refuseStreaming = false;

    std::vector<v4l2::PixFormat> formatsSet;
    std::vector<std::vector<std::uint8_t>> written;
    int starts = 0;
    // Counts only the stopStreaming calls that ended a running stream; closing the device adds
    // nothing.
    int stops = 0;
    // Counts the reads made while streaming, time-outs and scripted errors included.
    int readCount = 0;
    unsigned buffers = 0;
    bool streaming = false;
    bool open = false;
};

class FakeV4l2Device final : public v4l2::Device {
public:
    explicit FakeV4l2Device(std::shared_ptr<FakeV4l2State> s) : s_(std::move(s)) { s_->open = true; }
    ~FakeV4l2Device() override
    {
        std::lock_guard lock(s_->mutex);
        s_->open = false;
        s_->streaming = false;
    }

    bool queryCapability(v4l2::Capability& out) override
    {
        std::lock_guard lock(s_->mutex);
        out = s_->capability;
        return s_->capabilityOk;
    }
    std::vector<std::uint32_t> formats(v4l2::Direction d) override
    {
        std::lock_guard lock(s_->mutex);
        return d == v4l2::Direction::Capture ? s_->captureFormats : s_->outputFormats;
    }
    std::vector<v4l2::FrameSizeRange> frameSizes(std::uint32_t) override
    {
        std::lock_guard lock(s_->mutex);
        return s_->sizes;
    }
    bool getFormat(v4l2::Direction d, v4l2::PixFormat& out) override
    {
        std::lock_guard lock(s_->mutex);
        out = d == v4l2::Direction::Capture ? s_->capture : s_->output;
        return true;
    }
    // An acceptFormat hook replaces the default sizing altogether. Without one, YUYV at 640 x 480
    // with sizeImage 0 becomes 1280 bytes a row and 614400 in all, while another format with no
    // row length gets 3 bytes a pixel, 921600. A sizeImage that is already set stays. Only
    // accepted formats are recorded, as adjusted.
    bool setFormat(v4l2::Direction d, v4l2::PixFormat& f) override
    {
        std::lock_guard lock(s_->mutex);
        if (s_->streaming)
            return false;
        if (s_->acceptFormat && !s_->acceptFormat(d, f))
            return false;
        if (!s_->acceptFormat) {
            f.bytesPerLine = f.fourcc == v4l2::fourcc('Y', 'U', 'Y', 'V') ? f.width * 2 : f.bytesPerLine;
            if (f.sizeImage == 0)
                f.sizeImage = f.bytesPerLine ? f.bytesPerLine * f.height : f.width * f.height * 3;
        }
        s_->formatsSet.push_back(f);
        (d == v4l2::Direction::Capture ? s_->capture : s_->output) = f;
        return true;
    }
    bool startStreaming(unsigned count) override
    {
        std::lock_guard lock(s_->mutex);
        if (s_->refuseStreaming)
            return false;
        ++s_->starts;
        s_->buffers = count;
        s_->streaming = true;
        return true;
    }
    void stopStreaming() override
    {
        std::lock_guard lock(s_->mutex);
        if (s_->streaming)
            ++s_->stops;
        s_->streaming = false;
    }
    bool streaming() const override
    {
        std::lock_guard lock(s_->mutex);
        return s_->streaming;
    }
    // Does not wait: the last argument is ignored and an empty script answers at once. On a
    // time-out the caller's bytes stay as they were and used is their size, so the status has to
    // be looked at first. Without a stream it returns before onRead runs or used is set.
    v4l2::ReadStatus readFrame(std::vector<std::uint8_t>& bytes, std::uint32_t& used, int) override
    {
        std::function<void()> onRead;
        v4l2::ReadStatus status = v4l2::ReadStatus::Timeout;
        {
            std::lock_guard lock(s_->mutex);
            if (!s_->streaming)
                return v4l2::ReadStatus::Error;
            ++s_->readCount;
            // Copied under the lock and called after its release, so the hook may lock the state
            // or call the device.
            onRead = s_->onRead;
            if (!s_->reads.empty()) {
                FakeV4l2State::Read r = std::move(s_->reads.front());
                s_->reads.pop_front();
                status = r.status;
                bytes = std::move(r.bytes);
            } else if (s_->makeFrame) {
                status = v4l2::ReadStatus::Frame;
                bytes = s_->makeFrame(s_->capture);
            }
        }
        if (onRead)
            onRead();
        used = static_cast<std::uint32_t>(bytes.size());
        return status;
    }
    // Copies the data, and takes it whether or not a stream is running.
    bool writeFrame(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard lock(s_->mutex);
        s_->written.emplace_back(data, data + size);
        return true;
    }

private:
    std::shared_ptr<FakeV4l2State> s_;
};

// Nodes by path; opening a path that is not there gives nullptr.
class FakeV4l2Provider final : public v4l2::DeviceProvider {
public:
    explicit FakeV4l2Provider(std::map<std::string, std::shared_ptr<FakeV4l2State>> nodes) : nodes_(std::move(nodes)) {}
    std::vector<std::string> list() override
    {
        std::vector<std::string> out;
        for (const auto& n : nodes_)
            out.push_back(n.first);
        return out;
    }
    // Two opens of one path give two devices over one state, and closing either marks that state
    // closed.
    std::unique_ptr<v4l2::Device> open(const std::string& path) override
    {
        const auto it = nodes_.find(path);
        return it == nodes_.end() ? nullptr : std::make_unique<FakeV4l2Device>(it->second);
    }

private:
    std::map<std::string, std::shared_ptr<FakeV4l2State>> nodes_;
};

// Installs a provider for the test's lifetime and restores the system's after.
struct FakeV4l2Nodes {
    explicit FakeV4l2Nodes(std::map<std::string, std::shared_ptr<FakeV4l2State>> nodes)
    {
        v4l2::setDeviceProvider(std::make_unique<FakeV4l2Provider>(std::move(nodes)));
    }
    ~FakeV4l2Nodes() { v4l2::setDeviceProvider(nullptr); }
    // A copy's destructor would take the provider away while the first object still needs it.
    FakeV4l2Nodes(const FakeV4l2Nodes&) = delete;
    FakeV4l2Nodes& operator=(const FakeV4l2Nodes&) = delete;
};

}  // namespace zt::test
