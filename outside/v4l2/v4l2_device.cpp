// V4L2 video nodes: the kernel interface behind outside::v4l2::Device.
#include "outside/v4l2/v4l2_device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "platform/core/unique_fd.h"

namespace outside::v4l2 {

// Drives video nodes through ioctl calls on non-blocking descriptors. deviceProvider() returns the
// system's provider or an installed one, whose open() yields a device; the system's wraps the
// descriptor in a Node. A Node negotiates formats, then streams capture frames through buffers
// mapped from the driver: poll, dequeue, copy into the caller's vector, requeue. The format has to
// be set before startStreaming(), because setFormat() refuses while streaming. A failed system
// call shows as false, null, a shorter list or a ReadStatus.
Device::~Device() = default;
DeviceProvider::~DeviceProvider() = default;

// Reads the code lowest byte first, the order fourcc() packs: 0x56595559 gives 0x59 'Y', 0x55 'U',
// 0x59 'Y', 0x56 'V'. One byte outside 0x20-0x7E empties the whole result, not just that
// character.
std::string fourccText(std::uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E)
            return {};
        text += c;
    }
    return text;
}

std::uint32_t fourccFromText(const std::string& text)
{
    return text.size() == 4 ? fourcc(text[0], text[1], text[2], text[3]) : 0;
}

namespace {

// Repeats a call that a signal interrupted, so callers see only real failures; errno still belongs
// to the last attempt when this returns -1.
int xioctl(int fd, unsigned long request, void* arg)
{
    int rc;
    do
        rc = ::ioctl(fd, request, arg);
    while (rc < 0 && errno == EINTR);
    return rc;
}

std::uint32_t bufType(Direction d)
{
    return d == Direction::Capture ? V4L2_BUF_TYPE_VIDEO_CAPTURE : V4L2_BUF_TYPE_VIDEO_OUTPUT;
}

// The kernel's text fields have a fixed size, so the length is bounded by the field and does not
// depend on a terminating NUL.
std::string text(const __u8* field, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), size));
}

// Separates errors that end the use of the node from those a later read may get past; readFrame()
// turns the former into Gone.
bool lost(int error)
{
    return error == ENODEV || error == ENXIO || error == EIO || error == EBADF;
}

// Owns the descriptor and the buffer mappings. The position of a mapping in maps_ equals the
// kernel's buffer index, which readFrame() relies on to find a dequeued frame.
class Node final : public Device {
public:
    explicit Node(platform::UniqueFd fd) : fd_(std::move(fd)) {}
    // The body runs before the members are destroyed, so the descriptor is still open for stopping
    // the stream and freeing the buffers.
    ~Node() override { stopStreaming(); }

    bool queryCapability(Capability& out) override
    {
        v4l2_capability cap{};
        if (xioctl(fd_.get(), VIDIOC_QUERYCAP, &cap) < 0)
            return false;
        out.driver = text(cap.driver, sizeof cap.driver);
        out.card = text(cap.card, sizeof cap.card);
        out.busInfo = text(cap.bus_info, sizeof cap.bus_info);
        out.version = cap.version;
        // cap.capabilities covers the whole physical device, which may have several nodes;
        // device_caps describes this node alone but is valid only when the flag is set.
        out.capabilities = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        return true;
    }

    std::vector<std::uint32_t> formats(Direction direction) override
    {
        std::vector<std::uint32_t> out;
        // The driver ends the enumeration by failing the call; the limit of 256 bounds the loop
        // should it never do so.
        for (std::uint32_t i = 0; i < 256; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = bufType(direction);
            if (xioctl(fd_.get(), VIDIOC_ENUM_FMT, &desc) < 0)
                break;
            out.push_back(desc.pixelformat);
        }
        return out;
    }

    std::vector<FrameSizeRange> frameSizes(std::uint32_t code) override
    {
        std::vector<FrameSizeRange> out;
        for (std::uint32_t i = 0; i < 256; ++i) {
            v4l2_frmsizeenum size{};
            size.index = i;
            size.pixel_format = code;
            if (xioctl(fd_.get(), VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const auto& d = size.discrete;
                out.push_back({d.width, d.width, 0, d.height, d.height, 0});
                continue;
            }
            // A stepwise or continuous answer describes the full range in its single entry at
            // index 0, so there is nothing further to enumerate.
            const auto& s = size.stepwise;
            out.push_back({s.min_width, s.max_width, s.step_width, s.min_height, s.max_height, s.step_height});
            break;
        }
        return out;
    }

    bool getFormat(Direction direction, PixFormat& out) override
    {
        v4l2_format f{};
        f.type = bufType(direction);
        if (xioctl(fd_.get(), VIDIOC_G_FMT, &f) < 0)
            return false;
        out = fromKernel(f.fmt.pix);
        return true;
    }

    bool setFormat(Direction direction, PixFormat& format) override
    {
        if (streaming_)
            return false;
        v4l2_format f{};
        f.type = bufType(direction);
        f.fmt.pix.width = format.width;
        f.fmt.pix.height = format.height;
        f.fmt.pix.pixelformat = format.fourcc;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        f.fmt.pix.bytesperline = format.bytesPerLine;
        f.fmt.pix.sizeimage = format.sizeImage;
        if (xioctl(fd_.get(), VIDIOC_S_FMT, &f) < 0)
            return false;
        // The driver may have adjusted size, code or line length without failing, so the caller
        // must go on with the values written back here.
        format = fromKernel(f.fmt.pix);
        return true;
    }

    // Requests, maps and queues the buffers before turning the stream on, so the driver has
    // somewhere to put the first frame. When already streaming it returns true and ignores
    // bufferCount.
    bool startStreaming(unsigned bufferCount) override
    {
        if (streaming_)
            return true;
        v4l2_requestbuffers req{};
        // A request for 0 becomes 1 and one for 40 becomes 32. The driver may change the count
        // again, hence the loop below runs to req.count.
        req.count = std::clamp(bufferCount, 1u, 32u);
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_.get(), VIDIOC_REQBUFS, &req) < 0 || req.count == 0)
            return false;
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (xioctl(fd_.get(), VIDIOC_QUERYBUF, &buf) < 0)
                return releaseBuffers(), false;
            void* p = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), buf.m.offset);
            if (p == MAP_FAILED)
                return releaseBuffers(), false;
            // Recorded before the buffer is queued, so that releaseBuffers() also unmaps this one
            // if queueing fails.
            maps_.push_back({p, buf.length});
            if (xioctl(fd_.get(), VIDIOC_QBUF, &buf) < 0)
                return releaseBuffers(), false;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_.get(), VIDIOC_STREAMON, &type) < 0)
            return releaseBuffers(), false;
        streaming_ = true;
        return true;
    }

    void stopStreaming() override
    {
        if (streaming_) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        releaseBuffers();
    }

    bool streaming() const override { return streaming_; }

    ReadStatus readFrame(std::vector<std::uint8_t>& bytes, std::uint32_t& bytesUsed, int timeoutMs) override
    {
        if (!streaming_)
            return ReadStatus::Error;
        pollfd p{fd_.get(), POLLIN, 0};
        int rc;
        do
            rc = ::poll(&p, 1, timeoutMs);
        while (rc < 0 && errno == EINTR);
        if (rc == 0)
            return ReadStatus::Timeout;
        // Error conditions are tested before dequeuing: a node that reports one counts as gone
        // even if POLLIN is set as well.
        if (rc < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return ReadStatus::Gone;
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        // With the non-blocking descriptor, EAGAIN means no buffer was ready after all, which is
        // treated like an elapsed wait.
        if (xioctl(fd_.get(), VIDIOC_DQBUF, &buf) < 0)
            return errno == EAGAIN ? ReadStatus::Timeout : lost(errno) ? ReadStatus::Gone : ReadStatus::Error;
        ReadStatus status = ReadStatus::Error;
        if (buf.index < maps_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
            const Map& m = maps_[buf.index];
            // Never copies past the mapping: 700000 reported bytes in a 614400-byte buffer give
            // 614400.
            bytesUsed = std::min<std::uint32_t>(buf.bytesused, std::uint32_t(m.length));
            bytes.assign(static_cast<const std::uint8_t*>(m.data), static_cast<const std::uint8_t*>(m.data) + bytesUsed);
            status = ReadStatus::Frame;
        }
        // Requeued only after the copy, since the driver may overwrite the buffer from then on.
        // Flagged buffers go back too; otherwise each would leave the driver one fewer to fill.
        if (xioctl(fd_.get(), VIDIOC_QBUF, &buf) < 0 && lost(errno))
            return ReadStatus::Gone;
        return status;
    }

    bool writeFrame(const std::uint8_t* data, std::size_t size) override
    {
        ssize_t n;
        do
            n = ::write(fd_.get(), data, size);
        while (n < 0 && errno == EINTR);
        return n >= 0 && std::size_t(n) == size;
    }

private:
    struct Map {
        void* data;
        std::size_t length;
    };

    static PixFormat fromKernel(const v4l2_pix_format& p)
    {
        return {p.width, p.height, p.pixelformat, p.bytesperline, p.sizeimage};
    }

    // Unmaps first, then requests zero buffers to make the driver free its own; a driver may
    // refuse that while mappings exist.
    void releaseBuffers()
    {
        for (const Map& m : maps_)
            ::munmap(m.data, m.length);
        if (!maps_.empty()) {
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            xioctl(fd_.get(), VIDIOC_REQBUFS, &req);
        }
        maps_.clear();
    }

    platform::UniqueFd fd_;
    std::vector<Map> maps_;
    bool streaming_ = false;
};

class SystemProvider final : public DeviceProvider {
public:
    std::vector<std::string> list() override
    {
        std::vector<std::pair<int, std::string>> nodes;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
            const std::string name = entry.path().filename().string();
            // Accepts "video" plus one to four digits, so "video" and "video1a" are skipped and
            // std::stoi below cannot overflow.
            if (name.rfind("video", 0) != 0 || name.size() == 5
                || name.find_first_not_of("0123456789", 5) != std::string::npos || name.size() > 9)
                continue;
            nodes.emplace_back(std::stoi(name.substr(5)), entry.path().string());
        }
        // Sorting by the number puts video2 before video10, which sorting by path would not.
        std::sort(nodes.begin(), nodes.end());
        std::vector<std::string> out;
        for (auto& n : nodes)
            out.push_back(std::move(n.second));
        return out;
    }

    std::unique_ptr<Device> open(const std::string& path) override
    {
        platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid())
            return nullptr;
        return std::make_unique<Node>(std::move(fd));
    }
};

// Owns the installed provider; lookups go through the atomic pointer below and do not touch this
// owner.
std::unique_ptr<DeviceProvider>& installed()
{
    static std::unique_ptr<DeviceProvider> provider;
    return provider;
}

std::atomic<DeviceProvider*> current{nullptr};

}  // namespace

DeviceProvider& deviceProvider()
{
    static SystemProvider system;
    DeviceProvider* p = current.load(std::memory_order_acquire);
    return p ? *p : system;
}

// Publishes the new pointer before the assignment destroys the previous provider, so later lookups
// cannot find the old one. References obtained earlier from deviceProvider() must no longer be in
// use.
void setDeviceProvider(std::unique_ptr<DeviceProvider> provider)
{
    current.store(provider.get(), std::memory_order_release);
    installed() = std::move(provider);
}

}  // namespace outside::v4l2
