// The capture engine: frame intake, the frame pipeline and the hand-over to the UI thread.
#include "lumera/capture_engine.h"

#include <algorithm>
#include <cstring>

#include "ImageProc/ImgProc/uv_denoise_filter.h"
#include "lumera/pipeline_routines.h"
#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"

namespace lumera {

namespace {

std::atomic<CaptureEngine*> currentEngine{ nullptr };

std::int32_t clampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Bytes an RGB24 frame of that size needs in a frame buffer (rows padded, converter slack).
std::int64_t rgb24Bytes(int width, int height)
{
    return static_cast<std::int64_t>(rgb24Stride(width)) * height + 32;
}

bool sizeAcceptable(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide
        && rgb24Bytes(width, height) <= kMaxFrameBytes;
}

} // namespace

CaptureEngine::CaptureEngine()
    : handOver_(std::make_unique<UiHandOver>())
    , readDriverCounter_([] { return ReadRBUSMP(DriverDeviceId, kDriverFrameCounterRegister, 0xFFFF); })
{
    ztDisplay_ = platform::registerWindowMessage("ZT Display");
}

void CaptureEngine::initDenoise()
{
    imgproc::UVDenoiseInit(4096, kStartFrameHeight);
    state_.set(vs::kDenoiseWidth, 4096);
}

void CaptureEngine::closeDenoise()
{
    imgproc::UVDenoiseClose();
}

CaptureEngine::~CaptureEngine()
{
    CaptureEngine* self = this;
    currentEngine.compare_exchange_strong(self, nullptr);
}

CaptureEngine* CaptureEngine::current()
{
    return currentEngine.load();
}

void CaptureEngine::setCurrent(CaptureEngine* engine)
{
    currentEngine.store(engine);
}

void OnFrameCaptured(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength)
{
    if (CaptureEngine* engine = CaptureEngine::current())
        engine->onFrameCaptured(buffer, length, dataLength);
}

bool CaptureEngine::openSettings(int cameraIndex)
{
    auto block = OpenOrCreateVCamSettings(cameraIndex);
    if (!block)
        return false;
    block_ = std::move(block);
    state_ = viewerStateOf(*block_);
    applyViewerDefaults();
    return true;
}

void CaptureEngine::applyViewerDefaults()
{
    ApplyViewerDefaults(state_);
    setFrameSize(640, 480);
}

void CaptureEngine::setFrameSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

bool CaptureEngine::allocateBuffers()
{
    if (!buffers_.allocate(kInitialFrameCapacity, kInitialFrameCapacity))
        return false;
    state_.set(vs::kBufferCapacity, static_cast<std::int32_t>(kInitialFrameCapacity));
    setFrameSize(kStartFrameWidth, kStartFrameHeight);
    return true;
}

void CaptureEngine::releaseBuffers()
{
    buffers_.release();
}

void CaptureEngine::setImageImport(bool active, std::vector<std::uint8_t> image)
{
    std::lock_guard lock(importMutex_);
    importActive_ = active;
    imported_ = std::move(image);
}

void CaptureEngine::setImageExchange(std::unique_ptr<platform::SharedBlock> block)
{
    if (!block)
        return;
    // The capture context may be writing into the previous view, so views are kept for good.
    std::uint8_t* view = static_cast<std::uint8_t*>(block->data());
    static std::mutex keptMutex;
    static std::vector<std::unique_ptr<platform::SharedBlock>> kept;
    std::lock_guard lock(keptMutex);
    kept.push_back(std::move(block));
    exchange_ = view;
}

void CaptureEngine::notifyHost(unsigned code, platform::LParam lParam) const
{
    // Sent: the host may rely on what it was told (old buffers stay valid until it has handled 112).
    // A UI thread stopping the driver cuts the wait short (UiHandOver). What the notice reports has
    // happened, so a stop never loses it (the host counts frames by notice 64) - except 112, which
    // announces a re-allocation that a stop then calls off.
    const platform::WindowHandle host = host_.load();
    if (!host)
        return;
    if (code == kHostBeforeRealloc)
        handOver_->send(host, platform::WM_USER, code, lParam);
    else
        handOver_->report(host, platform::WM_USER, code, lParam);
}

void CaptureEngine::postBoxOnUiThread(std::string text)
{
    {
        std::lock_guard lock(boxMutex_);
        pendingBoxes_.push_back(std::move(text));
    }
    if (const platform::WindowHandle dialog = dialog_.load())
        platform::postMessage(dialog, kMsgShowPendingBoxes, 0, 0);
}

void CaptureEngine::showPendingMessageBoxes()
{
    std::vector<std::string> boxes;
    {
        std::lock_guard lock(boxMutex_);
        boxes.swap(pendingBoxes_);
    }
    for (const std::string& text : boxes)
        platform::messageBox(text);
}

void CaptureEngine::broadcastFrame(platform::LParam lParam)
{
    platform::broadcastMessage(ztDisplay_, 48, lParam);
}

bool CaptureEngine::resizeFor(int width, int height, std::uint32_t length, std::uint32_t dataLength)
{
    const ViewerState& s = state_;
    const std::int64_t needed = rgb24Bytes(width, height);
    const std::int64_t pixelBytes = std::int64_t{ width } * height * 3;
    if (pixelBytes > s.get(vs::kBufferCapacity) || static_cast<std::size_t>(needed) > buffers_.capacity()) {
        if (s.get(vs::kIntakeBusy) > 0) {
            s.subtractToZero(vs::kIntakeBusy, 1);
            s.add(vs::kRefusedBusy, 1);
            return false;
        }
        if (s.get(vs::kPendingNotices) > 0) {
            s.subtractToZero(vs::kPendingNotices, 1);
            s.add(vs::kWithoutNotice, 1);
            return false;
        }
        notifyHost(kHostBeforeRealloc);
        if (handOver_->stopped())
            return false; // the driver is stopping: nothing is freed under the host any more
        // Word 171 holds the capacity as the host computes it; the buffers also hold the row padding.
        const std::int64_t capacity
            = std::max<std::int64_t>({ static_cast<std::int64_t>(length), dataLength, pixelBytes + 32 });
        const std::int64_t usable = std::max(capacity, needed);
        if (!buffers_.allocate(
                static_cast<std::size_t>(usable), static_cast<std::size_t>(usable) + kReallocationSlack))
            return false; // the old buffers stay; the next frame tries again
        s.set(vs::kBufferCapacity, clampToInt32(capacity));
        notifyHost(kHostAfterRealloc);
    }
    if (s.get(vs::kDenoiseWidth) < width) {
        s.set(vs::kDenoiseWidth, width);
        imgproc::UVDenoiseClose();
        imgproc::UVDenoiseInit(width, height);
    }
    setFrameSize(width, height);
    s.set(vs::kPointX, width / 2);
    s.set(vs::kPointY, height / 2);
    if (s.get(vs::kSizeBroadcast) == 1)
        platform::broadcastMessage(ztDisplay_, 80, 0);
    s.set(vs::kProcessingEnabled, 1);
    return true;
}

void CaptureEngine::onFrameCaptured(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength)
{
    const ViewerState& s = state_;
    if (!s.valid() || !buffers_.allocated() || handOver_->stopped())
        return;
    const std::size_t skip = static_cast<std::size_t>(std::clamp(s.get(vs::kHeaderSkip), 0, 512));
    if (!buffer) {
        notifyHost(length == 0 ? kHostEmptyDelivery : kHostBadDelivery);
        return;
    }
    std::uint8_t* frame = buffer + std::min<std::size_t>(skip, length);
    std::size_t available = length > skip ? length - skip : 0;

    const int markerMode = s.get(vs::kRequestMode);
    if (markerMode == 1) {
        s.set(vs::kMarkerSeen, length >= 2 ? (buffer[1] & 0x20) : 0);
    } else if (markerMode == 2) {
        if (available >= 4 && frame[0] == 0x55 && frame[1] == 0xAA && frame[2] == 0xFF && frame[3] == 0x00) {
            s.set(vs::kMarkerSeen, 1);
            const std::size_t marker
                = std::min<std::size_t>(s.get(vs::kSyncMarkerLength) == 1 ? 5 : 4, available);
            frame += marker;
            available -= marker;
        } else {
            s.set(vs::kMarkerSeen, 0);
        }
    }

    const int width = s.get(vs::kWidth);
    const int height = s.get(vs::kHeight);
    // No size told yet: the defaults hold none, and the sensor sends from the driver's start on,
    // before the start-up file's size line. Such a frame is a good one the engine cannot place
    // yet, not a bad delivery: dropped without a notice, as a frame of another length is.
    if (width == 0 && height == 0)
        return;
    if (s.get(vs::kFixedSize) != 0) {
        // No re-allocation here, so the fixed size must fit the buffers as they are.
        if (!sizeAcceptable(width, height)
            || static_cast<std::size_t>(rgb24Bytes(width, height)) > buffers_.capacity()) {
            notifyHost(kHostBadDelivery);
            return;
        }
        setFrameSize(width, height);
        s.set(vs::kPointX, width / 2);
        s.set(vs::kPointY, height / 2);
    } else if (width != width_.load() || height != height_.load()) {
        if (!sizeAcceptable(width, height)) {
            notifyHost(kHostBadDelivery);
            return;
        }
        if (!resizeFor(width, height, length, dataLength))
            return;
    }

    // Busy: a frame that arrives while another is handled is refused and counted.
    if (s.lowerOrRaise(vs::kIntakeBusy, 8) > 0) {
        s.add(vs::kRefusedBusy, 1);
        return;
    }

    [&] {
        if (s.get(vs::kRequestPending) == 1
            && preCheckCaptureRequest(static_cast<int>(std::min<std::uint32_t>(dataLength, INT32_MAX))) < 0)
            return;
        if (s.get(vs::kProcessingEnabled) == 0)
            return;
        const std::size_t data = std::min<std::size_t>(dataLength, available);
        s.set(vs::kDataLength, static_cast<std::int32_t>(std::min<std::size_t>(data, INT32_MAX)));

        const int format = s.get(vs::kPixelFormat);
        const int w = width_.load();
        const int h = height_.load();
        if (format != lastFormat_ || w != lastWidth_ || h != lastHeight_) {
            lastFormat_ = format;
            lastWidth_ = w;
            lastHeight_ = h;
            s.set(vs::kExpectedLength, clampToInt32(ExpectedFrameLength(format, w, h)));
            if (s.get(vs::kFixedSize) == 0 && s.get(vs::kDriverRevision) > 768
                && static_cast<std::uint32_t>(s.get(vs::kDriverResCode))
                    != DriverResCodeForBytes(RawSizeForResCode(format, w, h))) {
                s.set(vs::kResolutionValid, 0);
                if (const platform::WindowHandle dialog = dialog_.load())
                    platform::postMessage(dialog, kMsgCaptureRequest, kRequestResolution, 0);
                return;
            }
        }
        if (s.get(vs::kLengthCheck) == 1 && s.get(vs::kExpectedLength) != 0
            && s.get(vs::kExpectedLength) != s.get(vs::kDataLength)) {
            s.set(vs::kExpectedLength, clampToInt32(ExpectedFrameLength(format, w, h)));
            return;
        }

        const int mode = s.get(vs::kHandOverMode);
        if (((mode >> 4) & 0xF) == 1) {
            if (((mode >> 8) & 0xF) != 1) {
                const auto lock = buffers_.lockForWriting();
                std::memcpy(buffers_.display(), frame,
                    std::min<std::size_t>({ static_cast<std::size_t>(std::max(s.get(vs::kDataLength), 0)),
                        data, buffers_.capacity() }));
            }
        } else {
            std::unique_lock lock(importMutex_);
            if (importActive_) {
                const std::int64_t bytes = rgb24Bytes(w, h) - 32;
                if (static_cast<std::int64_t>(imported_.size()) >= bytes) {
                    s.set(vs::kDataLength, clampToInt32(static_cast<std::int64_t>(w) * h * 3));
                    processFrame(imported_.data(), imported_.size());
                }
            } else {
                lock.unlock();
                processFrame(frame, available);
            }
        }

        if (s.get(vs::kRequestPending) == 1)
            fireCaptureRequest();

        const int notice = mode & 0xF;
        if (notice == 1 || notice == 2) {
            if (s.lowerOrRaise(vs::kPendingNotices, 8) > 0) {
                s.add(vs::kWithoutNotice, 1);
            } else if (const platform::WindowHandle dialog = dialog_.load()) {
                if (notice == 1)
                    platform::postMessage(dialog, kFrameNotice, 0, 0);
                else
                    handOver_->send(dialog, kFrameNotice, 0, 0);
            }
        }
    }();
    s.subtractToZero(vs::kIntakeBusy, 8);
}

} // namespace lumera
