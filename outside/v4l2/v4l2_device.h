// What the capture code needs of a V4L2 video node, behind an interface that tests fake: its
// capabilities, formats and frame sizes, format negotiation, streamed capture and output writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace outside::v4l2 {

constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16
        | std::uint32_t(std::uint8_t(d)) << 24;
}
// "YUYV" for its code; "" for codes with unprintable characters.
std::string fourccText(std::uint32_t code);
// The code of a four-character text; 0 for any other length.
std::uint32_t fourccFromText(const std::string& text);

struct Capability {
    std::string driver;
    std::string card;
    std::string busInfo;
    std::uint32_t version = 0;       // KERNEL_VERSION form
    std::uint32_t capabilities = 0;  // the node's V4L2_CAP_* bits
};

struct PixFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fourcc = 0;
    std::uint32_t bytesPerLine = 0;
    std::uint32_t sizeImage = 0;
};

// One entry of the frame-size enumeration: a discrete size has min == max and step 0.
struct FrameSizeRange {
    std::uint32_t minWidth = 0, maxWidth = 0, stepWidth = 0;
    std::uint32_t minHeight = 0, maxHeight = 0, stepHeight = 0;
};

enum class Direction { Capture, Output };

enum class ReadStatus {
    Frame,    // `bytes` holds the frame, `bytesUsed` long
    Timeout,  // nothing came in time
    Error,    // the device flagged or refused the buffer; it may recover
    Gone,     // the device went away or stopped working; no further frame will come
};

class Device {
public:
    virtual ~Device();
    virtual bool queryCapability(Capability& out) = 0;
    virtual std::vector<std::uint32_t> formats(Direction direction) = 0;
    virtual std::vector<FrameSizeRange> frameSizes(std::uint32_t fourcc) = 0;
    virtual bool getFormat(Direction direction, PixFormat& out) = 0;
    // The device may change what it cannot do; `format` then holds what it took.
    virtual bool setFormat(Direction direction, PixFormat& format) = 0;
    // Memory-mapped capture with that many buffers queued.
    virtual bool startStreaming(unsigned bufferCount) = 0;
    virtual void stopStreaming() = 0;
    virtual bool streaming() const = 0;
    virtual ReadStatus readFrame(std::vector<std::uint8_t>& bytes, std::uint32_t& bytesUsed, int timeoutMs) = 0;
    // One frame to an output node (write()); false when it was not taken whole.
    virtual bool writeFrame(const std::uint8_t* data, std::size_t size) = 0;
};

// Finds and opens video nodes; the system's /dev/video* unless a test installs its own.
class DeviceProvider {
public:
    virtual ~DeviceProvider();
    // The video nodes in ascending number.
    virtual std::vector<std::string> list() = 0;
    virtual std::unique_ptr<Device> open(const std::string& path) = 0;
};

DeviceProvider& deviceProvider();
// nullptr restores the system's nodes.
void setDeviceProvider(std::unique_ptr<DeviceProvider> provider);

}  // namespace outside::v4l2
