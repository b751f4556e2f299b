// The capture window over a V4L2 camera.
#include "lumera/avi_cap_wnd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "platform/core/clock.h"
#include "platform/qt/window_frame.h"

namespace lumera {

namespace v4l2 = outside::v4l2;

namespace {

// Runs one V4L2 camera behind a window: lists the devices, connects one by index, mirrors its
// format into a bitmap header block and hands frames to callbacks. Single grabs, the preview timer
// and the probes read through grabOne, and onFrame sorts those frames by frameMode_; streamTick
// reads by itself and bypasses that mode. Format changes go through setFormatBlock and are
// followed by refreshFormat, so that format_ shows what the camera took. The window must be
// created before a driver connects, and a driver connected before capture calls work. The frame
// callback, cancel flag and last header are shared by all instances.
constexpr std::uint32_t kCapVideoCapture = 0x00000001;
constexpr std::uint32_t kCapVideoOverlay = 0x00000004;
constexpr std::uint32_t kCompressionYuy2 = v4l2::fourcc('Y', 'U', 'Y', '2');
constexpr std::uint32_t kCompressionMjpg = v4l2::fourcc('M', 'J', 'P', 'G');
// The index in this table is the bit number in depthMask_: a camera that takes 8 and 24 bits gives
// (1 << 1) | (1 << 4) = 18.
constexpr int kDepths[6] = {1, 4, 8, 16, 24, 32};
constexpr int kReadTimeoutMs = 1000;

// The frame-callback state is module-wide: one instance grabs at a time.
struct Module {
    // Called from onFrame in Window and Skip mode. DisconnectDriver clears it for the whole
    // module, so it has to be set again after a new connection.
    CapFrameCallback userCallback = nullptr;
    // A copy of the header, not of the pixels: lpData still points into the frameBytes_ of the
    // window that read the frame.
    VIDEOHDR lastHeader{};
    bool haveHeader = false;
    // Polled between the probes of a connection and between the grabs of GrabFrame; it does not
    // interrupt a read that is already waiting.
    bool cancel = false;
    bool frameArrived = false;
    int callbackCount = 0;
    // Frames that Skip mode drops before one reaches the callback, so that a grab does not deliver
    // a picture queued earlier.
    int framesToSkip = 0;
    std::int64_t grabStart = 0;
    std::int64_t lastIntervalMs = 0;
    std::uint32_t lastBytes = 0;
    std::vector<std::uint8_t> savedFormat;
    std::function<std::int64_t()> clock;
    std::function<void(bool)> waitCursor;
};

Module& module()
{
    // A function-local static is built on first use, so setClock and setWaitCursor may be called
    // before any window exists.
    static Module m;
    return m;
}

std::int64_t nowMs()
{
    if (module().clock)
        return module().clock();
    // The steady clock does not jump when the system time is changed, which keeps the measured
    // intervals from going negative.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void waitCursor(bool on)
{
    if (module().waitCursor)
        module().waitCursor(on);
}

// The V4L2 format a bitmap format asks for; 0 when the camera has none for it.
std::uint32_t fourccFor(int bits, std::uint32_t compression)
{
    // YUY2 is the bitmap name and YUYV the V4L2 name of the same byte layout, so the code has to
    // be translated here and back in bitmapFormatOf.
    if (compression == kCompressionYuy2)
        return v4l2::fourcc('Y', 'U', 'Y', 'V');
    if (compression == kCompressionMjpg)
        return v4l2::fourcc('M', 'J', 'P', 'G');
    // Any other compression is refused, even one that bitmapFormatOf passed through from the
    // camera; setFormatBlock then fails before it touches the device.
    if (compression != 0)
        return 0;
    switch (bits) {
    case 8: return v4l2::fourcc('G', 'R', 'E', 'Y');
    case 16: return v4l2::fourcc('R', 'G', 'B', 'P');
    case 24: return v4l2::fourcc('B', 'G', 'R', '3');
    case 32: return v4l2::fourcc('B', 'G', 'R', '4');
    // Depths 1 and 4 end here, so probeDepths finds them unsupported without asking the camera.
    default: return 0;
    }
}

// The reverse of fourccFor. An unlisted code is reported as 24 bits with the raw code as its
// compression; MJPG takes this way and maps back, because its compression value equals its V4L2
// code.
void bitmapFormatOf(std::uint32_t code, int& bits, std::uint32_t& compression)
{
    compression = 0;
    if (code == v4l2::fourcc('G', 'R', 'E', 'Y'))
        bits = 8;
    else if (code == v4l2::fourcc('R', 'G', 'B', 'P'))
        bits = 16;
    else if (code == v4l2::fourcc('B', 'G', 'R', '3'))
        bits = 24;
    else if (code == v4l2::fourcc('B', 'G', 'R', '4'))
        bits = 32;
    else if (code == v4l2::fourcc('Y', 'U', 'Y', 'V'))
        bits = 16, compression = kCompressionYuy2;
    else
        bits = 24, compression = code;
}

std::uint32_t paletteBytes(int bits, std::uint32_t colours)
{
    // An explicit colour count wins over the depth; each palette entry takes 4 bytes, so the
    // defaults below are 2, 16 and 256 entries.
    if (colours)
        return colours * 4;
    return bits == 1 ? 8 : bits == 4 ? 64 : bits == 8 ? 1024 : 0;
}

std::uint64_t uncompressedBytes(std::uint64_t width, std::uint64_t height, int bits)
{
    // The arithmetic is 64-bit, so large sizes do not overflow: 640 x 480 at 24 bits is 307200 * 3
    // = 921600 bytes. Rows are counted without padding.
    const std::uint64_t pixels = width * height;
    switch (bits) {
    case 1: return pixels / 8;
    case 4: return pixels / 2;
    default: return pixels * std::uint64_t(std::max(bits, 0) / 8);
    }
}

const BITMAPINFOHEADER* headerOf(const std::vector<std::uint8_t>& block)
{
    // Returns null for an empty or short block, which is how the callers see that no format is
    // known. The pointer aims into the vector and dies when the vector is replaced.
    return block.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<const BITMAPINFOHEADER*>(block.data())
                                                     : nullptr;
}

}  // namespace

CAviCapWnd::CAviCapWnd() : previewTimer_(new QTimer(this)), streamTimer_(new QTimer(this))
{
    // Both timers are children of the window and call back on its thread, so ticks and the public
    // calls do not run in parallel.
    connect(previewTimer_, &QTimer::timeout, this, [this] { previewTick(); });
    connect(streamTimer_, &QTimer::timeout, this, [this] { streamTick(); });
}

CAviCapWnd::~CAviCapWnd()
{
    Destroy();
}

void CAviCapWnd::setClock(std::function<std::int64_t()> clock)
{
    module().clock = std::move(clock);
}

void CAviCapWnd::setWaitCursor(std::function<void(bool)> cursor)
{
    module().waitCursor = std::move(cursor);
}

bool CAviCapWnd::Create(std::uint32_t style, const QRect& rect, QWidget* parent, bool fitToFormat)
{
    // A second Create without Destroy in between is refused and leaves the existing window as it
    // was.
    if (created_) {
        lastError_ = -1;
        return false;
    }
    // Setting a parent hides a Qt widget, so the visible style is applied by show() at the end.
    setParent(parent);
    setObjectName(QString::number(kChildId));
    setWindowTitle("AviCap_Basic");
    platform::setFrameGeometry(*this, rect);
    fitToFormat_ = fitToFormat;
    created_ = true;
    fillDriverList();
    if (style & kWsVisible)
        show();
    return true;
}

void CAviCapWnd::Destroy()
{
    if (!created_)
        return;
    // Has to run while created_ is still true: DisconnectDriver starts with need(false) and would
    // return without closing the device.
    DisconnectDriver();
    created_ = false;
    names_.clear();
    versions_.clear();
    paths_.clear();
}

bool CAviCapWnd::need(bool connected)
{
    // The common guard of the public calls: -9 means no window, -10 no connected driver. It leaves
    // lastError_ alone on success, so an old code stays readable after a later call that worked.
    if (!created_) {
        lastError_ = -9;
        return false;
    }
    if (connected && !device_) {
        lastError_ = -10;
        return false;
    }
    return true;
}

void CAviCapWnd::fillDriverList()
{
    names_.clear();
    versions_.clear();
    paths_.clear();
    // The three lists are filled together, so one index addresses the name, version and path of
    // the same camera. Each device is opened just for the query and closed at the end of its
    // round.
    for (const std::string& path : v4l2::deviceProvider().list()) {
        if (int(names_.size()) >= kMaxDrivers)
            break;
        std::unique_ptr<v4l2::Device> device = v4l2::deviceProvider().open(path);
        v4l2::Capability cap;
        // Nodes that cannot be opened or do not report video capture are left out, so a driver
        // index can differ from the position in the provider's list.
        if (!device || !device->queryCapability(cap) || !(cap.capabilities & kCapVideoCapture))
            continue;
        char version[96];
        // The version is packed one byte per part: 0x060102 prints as 6.1.2 after the driver name.
        std::snprintf(version, sizeof version, "%s %u.%u.%u", cap.driver.c_str(), (cap.version >> 16) & 0xFF,
                      (cap.version >> 8) & 0xFF, cap.version & 0xFF);
        names_.push_back(cap.card);
        versions_.push_back(version);
        paths_.push_back(path);
    }
}

int CAviCapWnd::GetDriverList(std::vector<std::string>* names, std::vector<std::string>* versions)
{
    // The list is cached and scanned again here just while it is empty; a camera plugged in later
    // does not show up in a list that already has entries.
    if (names_.empty())
        fillDriverList();
    if (names)
        *names = names_;
    if (versions)
        *versions = versions_;
    return GetDriverCount();
}

std::string CAviCapWnd::GetDriverName() const
{
    return device_ && driverIndex_ >= 0 && driverIndex_ < GetDriverCount() ? names_[driverIndex_] : std::string();
}

std::string CAviCapWnd::GetDriverVersion() const
{
    return device_ && driverIndex_ >= 0 && driverIndex_ < GetDriverCount() ? versions_[driverIndex_] : std::string();
}

int CAviCapWnd::ConnectDriverByName(const std::string& name)
{
    if (!need(false))
        return 0;
    // A cancel left from an earlier probe would make ConnectDriver give up right after opening the
    // device.
    module().cancel = false;
    if (name.empty())
        return ConnectDriver(0);
    if (names_.empty()) {
        lastError_ = -3;
        return 0;
    }
    // With two cameras of the same name the first one is found; the other can be reached by its
    // index.
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) {
        lastError_ = -4;
        return 0;
    }
    return ConnectDriver(int(it - names_.begin()));
}

int CAviCapWnd::ConnectDriverByName(int index)
{
    // -1 stands for the first driver; other negative values reach ConnectDriver and fail there
    // with -5.
    return ConnectDriver(index == -1 ? 0 : index);
}

// Opens the device, reads capabilities, status and format, then probes depths, sizes and buffers
// unless quickConnect_ is set. The failures after opening close the device again and switch the
// wait cursor off, and new exits have to do the same.
int CAviCapWnd::ConnectDriver(int index)
{
    if (!need(false))
        return 0;
    if (index < 0 || index >= GetDriverCount()) {
        lastError_ = -5;
        return 0;
    }
    // The old device is closed before the new one is opened, so reconnecting to the same index
    // does not meet a node this window still holds.
    if (device_)
        DisconnectDriver();
    waitCursor(true);
    device_ = v4l2::deviceProvider().open(paths_[index]);
    v4l2::Capability cap;
    const bool accepted = device_ && device_->queryCapability(cap);
    // Tested after opening because the wait cursor callback or the open itself may have led to
    // CancelProbe.
    if (module().cancel) {
        disconnectDevice();
        waitCursor(false);
        return 0;
    }
    if (!accepted) {
        device_.reset();
        waitCursor(false);
        lastError_ = -6;
        return 0;
    }
    // Set before refreshCaps, which copies the index into caps_.
    driverIndex_ = index;
    parms_ = {};
    // 66667 microseconds are about 15 frames a second; this holds during the probes and is
    // replaced by 20000, or 50 a second, once the connection stands.
    parms_.dwRequestMicroSecPerFrame = 66667;
    parms_.wPercentDropForError = 10;
    parms_.wNumVideoRequested = 4;
    bool ok = refreshCaps();
    if (!ok) {
        // The capabilities get one second try after 20 ms; if that fails too, the cleared records
        // keep nothing of the previous camera.
        platform::sleepMs(20);
        ok = refreshCaps();
        if (!ok) {
            caps_ = {};
            status_ = {};
        }
    }
    if (!ok || !refreshStatus() || !refreshFormat()) {
        lastError_ = -7;
        disconnectDevice();
        waitCursor(false);
        return 0;
    }
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide();
    if (!quickConnect_) {
        // The order matters: the size probe keeps the depth in force, and the buffer probe picks
        // its format from the depths and sizes found before it. Cancel is looked at after each
        // step, so a running step is finished first.
        const bool done = probeDepths() && !cancelled() && probeSizes() && !cancelled() && probeBuffers() >= 0
            && !cancelled();
        if (!done) {
            disconnectDevice();
            waitCursor(false);
            return 0;
        }
    }
    // From here on GrabFrame can succeed, because frameArrived is set in Skip mode and not in
    // Window mode.
    skipMode_ = true;
    frameMode_ = FrameMode::Skip;
    parms_.dwRequestMicroSecPerFrame = 20000;
    parms_.fYield = 1;
    if (wasVisible)
        show();
    waitCursor(false);
    return 1;
}

bool CAviCapWnd::cancelled() const
{
    return module().cancel;
}

void CAviCapWnd::CancelProbe()
{
    // The flag stays set until ConnectDriverByName with a name or GrabFrame clears it.
    module().cancel = true;
}

void CAviCapWnd::disconnectDevice()
{
    // The timers are stopped before the device goes away, so that no further tick is due for a
    // closed camera.
    previewTimer_->stop();
    streamTimer_->stop();
    device_.reset();
    driverIndex_ = -1;
    preview_ = overlay_ = streaming_ = false;
}

int CAviCapWnd::DisconnectDriver()
{
    if (!need(false))
        return 0;
    if (device_) {
        module().userCallback = nullptr;
        stream_ = nullptr;
        // Needs device_ still open, since EnableStreaming checks for a connected driver before it
        // stops the timer.
        EnableStreaming(false);
        disconnectDevice();
        format_.clear();
        skipMode_ = false;
        frameMode_ = FrameMode::Window;
    }
    return device_ ? 0 : 1;
}

bool CAviCapWnd::refreshCaps()
{
    v4l2::Capability cap;
    if (!device_ || !device_->queryCapability(cap))
        return false;
    caps_ = {};
    caps_.wDeviceIndex = std::uint32_t(std::max(driverIndex_, 0));
    // The record is cleared before this, and the dialog flags are not filled in, so they read 0.
    caps_.fHasOverlay = (cap.capabilities & kCapVideoOverlay) ? 1 : 0;
    caps_.fCaptureInitialized = 1;
    return true;
}

bool CAviCapWnd::refreshStatus()
{
    if (!device_)
        return false;
    v4l2::PixFormat f;
    if (!device_->getFormat(v4l2::Direction::Capture, f))
        return false;
    status_ = {};
    status_.uiImageWidth = f.width;
    status_.uiImageHeight = f.height;
    // The camera supplies the size; the live, overlay and capturing flags come from this object's
    // own switches.
    status_.fLiveWindow = preview_;
    status_.fOverlayWindow = overlay_;
    status_.fCapturingNow = streaming_;
    status_.dwCurrentVideoFrame = frameCount_;
    status_.wNumVideoAllocated = parms_.wNumVideoRequested;
    return true;
}

// Rebuilds format_ from what the camera reports now. The block is replaced, so pointers from an
// earlier VideoFormat() call are invalid afterwards.
bool CAviCapWnd::refreshFormat()
{
    v4l2::PixFormat f;
    if (!device_ || !device_->getFormat(v4l2::Direction::Capture, f))
        return false;
    int bits = 24;
    std::uint32_t compression = 0;
    bitmapFormatOf(f.fourcc, bits, compression);
    std::vector<std::uint8_t> block = buildFormat(int(f.width), int(f.height), bits);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    h->biCompression = compression;
    // Compressed frames have no fixed size, so the camera's own figure is used; otherwise the size
    // follows from the dimensions and depth.
    h->biSizeImage = compression ? f.sizeImage : std::uint32_t(uncompressedBytes(f.width, f.height, bits));
    // Builds a grey palette: entry i gets i in its three colour bytes and keeps 0 in the fourth.
    // buildFormat has reserved the 1024 bytes this needs at 8 bits.
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            std::memset(block.data() + sizeof(BITMAPINFOHEADER) + 4 * i, i, 3);
    format_ = std::move(block);
    if (fitToFormat_)
        refit(true);
    return true;
}

void CAviCapWnd::refit(bool resize)
{
    const BITMAPINFOHEADER* h = headerOf(format_);
    QSize size = this->size();
    // The absolute value is needed because a bitmap header may carry a negative height for
    // top-down rows.
    if (resize && h)
        size = QSize(h->biWidth, std::abs(h->biHeight));
    QRect client;
    if (parentWidget())
        client = parentWidget()->rect();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        client = screen->availableGeometry();
    // Centres the window: 640 x 480 in a 1000 x 800 parent lands at (180, 160). A window larger
    // than its parent is placed at 0, so its top left corner stays visible.
    const int x = std::max((client.width() - size.width()) / 2, 0);
    const int y = std::max((client.height() - size.height()) / 2, 0);
    // The geometry is left alone when it already fits, which saves a needless move at each
    // refreshFormat.
    if (const QRect place(x, y, size.width(), size.height()); frameGeometry() != place)
        platform::setFrameGeometry(*this, place);
}

const BITMAPINFOHEADER* CAviCapWnd::VideoFormat() const
{
    return headerOf(format_);
}

std::vector<std::uint8_t> CAviCapWnd::buildFormat(int width, int height, int bits) const
{
    // Depth 0 means keep the current depth, or 24 when no format is known yet. Compression stays
    // 0, so the block asks for an uncompressed format.
    if (bits == 0)
        bits = VideoFormat() ? VideoFormat()->biBitCount : 24;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bits);
    std::vector<std::uint8_t> block(sizeof h + paletteBytes(bits, 0) + 64, 0);
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

// Asks the camera for the format and returns true just when it kept the pixel code. The size is
// not compared, so callers that need an exact size must read it back, as sizeTest does.
bool CAviCapWnd::setFormatBlock(const std::vector<std::uint8_t>& block)
{
    const BITMAPINFOHEADER* h = headerOf(block);
    if (!device_ || !h || h->biWidth <= 0 || h->biHeight == 0)
        return false;
    const std::uint32_t code = fourccFor(h->biBitCount, h->biCompression);
    if (code == 0)
        return false;
    // V4L2 drivers refuse a format change while buffers are in use, so streaming stops first. It
    // is not started again here; the next grabOne does that.
    device_->stopStreaming();
    v4l2::PixFormat f{std::uint32_t(h->biWidth), std::uint32_t(std::abs(h->biHeight)), code, 0, 0};
    return device_->setFormat(v4l2::Direction::Capture, f) && f.fourcc == code;
}

int CAviCapWnd::SetVideoFormat(const BITMAPINFOHEADER* format)
{
    if (!need(true) || !format)
        return 0;
    std::vector<std::uint8_t> block(sizeof *format + paletteBytes(format->biBitCount, format->biClrUsed));
    // Just the header is copied; the palette bytes behind it stay zero.
    std::memcpy(block.data(), format, sizeof *format);
    const bool ok = setFormatBlock(block);
    // Runs after a refusal as well, because the camera may have changed its format even though the
    // request was not met.
    refreshFormat();
    return ok ? 1 : 0;
}

// Reads one frame, waiting up to kReadTimeoutMs, and passes it to onFrame. Returns false without
// calling onFrame when there is no device, streaming does not start or no frame comes.
bool CAviCapWnd::grabOne(bool measured)
{
    if (!device_)
        return false;
    if (!device_->streaming() && !device_->startStreaming(std::max<std::uint32_t>(parms_.wNumVideoRequested, 1)))
        return false;
    Module& m = module();
    // Taken just before the read, so the interval measured in onFrame is the time spent waiting
    // for the frame.
    m.grabStart = nowMs();
    std::uint32_t used = 0;
    if (device_->readFrame(frameBytes_, used, kReadTimeoutMs) != v4l2::ReadStatus::Frame)
        return false;
    ++frameCount_;
    // The header lends out frameBytes_: its data is valid until the next read into that buffer, so
    // a callback that keeps the picture must copy it.
    VIDEOHDR header{frameBytes_.data(), std::uint32_t(frameBytes_.size()), used,
                    std::uint32_t(m.grabStart & 0xFFFFFFFF), 0, 0};
    const FrameMode mode = frameMode_;
    // Measure mode holds for this one frame and the former mode is put back afterwards; a measured
    // frame does not reach the user callback.
    if (measured)
        frameMode_ = FrameMode::Measure;
    onFrame(&header);
    frameMode_ = mode;
    return true;
}

void CAviCapWnd::onFrame(VIDEOHDR* header)
{
    Module& m = module();
    m.lastHeader = *header;
    m.haveHeader = true;
    switch (frameMode_) {
    case FrameMode::Measure:
        m.lastIntervalMs = nowMs() - m.grabStart;
        m.lastBytes = header->dwBytesUsed;
        return;
    case FrameMode::Skip:
        // With framesToSkip = 2 the counts 1 and 2 return here and the third frame is delivered.
        // Later frames pass too, until GrabFrame resets the count.
        if (++m.callbackCount <= m.framesToSkip)
            return;
        m.frameArrived = true;
        if (m.userCallback)
            m.userCallback(this, header);
        return;
    case FrameMode::Window:
        if (m.userCallback)
            m.userCallback(this, header);
        return;
    }
}

int CAviCapWnd::GrabFrame()
{
    // Without a user callback there is nobody to take the picture, so the call is refused before a
    // frame is read.
    if (!need(true) || !module().userCallback)
        return 0;
    Module& m = module();
    m.cancel = false;
    m.frameArrived = false;
    m.callbackCount = 0;
    // As many frames are dropped as the buffer probe found queued; without a probe this is 0 and
    // the first frame is delivered.
    m.framesToSkip = internalBuffers_;
    // At most ten reads. A failed read uses up a round, so a silent camera ends the loop after
    // about ten seconds.
    for (int i = 0; i < 10 && !m.frameArrived && !m.cancel; ++i)
        grabOne(false);
    return m.frameArrived ? 1 : 0;
}

int CAviCapWnd::FlushBufferedFrame()
{
    if (!need(true) || internalBuffers_ > 1)
        return 0;
    Module& m = module();
    const CapFrameCallback user = m.userCallback;
    // The callback is taken out for one read, so the stale frame leaves the queue unseen, and is
    // put back whether or not the read worked.
    m.userCallback = nullptr;
    const bool ok = grabOne(false);
    m.userCallback = user;
    return ok ? 1 : 0;
}

int CAviCapWnd::SetFrameCallback(CapFrameCallback cb)
{
    if (!need(true))
        return 0;
    module().userCallback = cb;
    return 1;
}

int CAviCapWnd::SetYieldCallback(CapYieldCallback cb)
{
    if (!need(true))
        return 0;
    yield_ = cb;
    return 1;
}

int CAviCapWnd::SetErrorCallback(CapErrorCallback cb)
{
    if (!need(true))
        return 0;
    error_ = cb;
    return 1;
}

int CAviCapWnd::SetStreamCallback(CapStreamCallback cb)
{
    if (!need(true))
        return 0;
    stream_ = cb;
    return 1;
}

int CAviCapWnd::EnablePreview(bool on)
{
    if (!need(true))
        return 0;
    if (on != preview_) {
        if (on)
            previewTimer_->start(previewRate_);
        else
            previewTimer_->stop();
        preview_ = on;
    }
    return 1;
}

int CAviCapWnd::EnableOverlay(bool on)
{
    if (!need(true))
        return 0;
    if (on != overlay_) {
        // Overlay can be switched on just where the camera reports it; turning on an overlay that
        // is already on returns 1 without this test.
        if (!caps_.fHasOverlay)
            return 0;
        overlay_ = on;
    }
    return 1;
}

int CAviCapWnd::SetPreviewRate(int milliseconds)
{
    if (!need(true) || milliseconds < 0)
        return 0;
    previewRate_ = milliseconds;
    // Starting a running timer again applies the new interval at once; otherwise the rate waits
    // for the next EnablePreview.
    if (preview_)
        previewTimer_->start(previewRate_);
    return 1;
}

int CAviCapWnd::EnableStreaming(bool on)
{
    if (!need(true))
        return 0;
    if (on) {
        parms_.fYield = 1;
        if (!device_->streaming() && !device_->startStreaming(std::max<std::uint32_t>(parms_.wNumVideoRequested, 1)))
            return 0;
        // Whole milliseconds with a floor of 1: 20000 microseconds give 20 ms, while 500 would
        // give 0 and a timer that fires without pause.
        streamTimer_->start(int(std::max<std::uint32_t>(parms_.dwRequestMicroSecPerFrame / 1000, 1)));
        streaming_ = true;
        return 1;
    }
    // Stops the timer but leaves the device streaming, so a following grab need not start it
    // again.
    if (streaming_)
        streamTimer_->stop();
    streaming_ = false;
    return 1;
}

void CAviCapWnd::streamTick()
{
    if (!device_ || !streaming_)
        return;
    std::uint32_t used = 0;
    // A timeout of 0 keeps the tick from blocking the window's thread; when no frame is ready the
    // next tick tries again.
    const v4l2::ReadStatus status = device_->readFrame(frameBytes_, used, 0);
    if (status == v4l2::ReadStatus::Gone) {
        if (error_)
            error_(this, 1, "Video device lost");
        // Stops the ticks, so the error callback is not called over and over for the same lost
        // device.
        EnableStreaming(false);
        return;
    }
    if (status != v4l2::ReadStatus::Frame)
        return;
    ++frameCount_;
    VIDEOHDR header{frameBytes_.data(), std::uint32_t(frameBytes_.size()), used,
                    std::uint32_t(nowMs() & 0xFFFFFFFF), 0, 0};
    // Stored as in onFrame, so that paintEvent can recognise and draw a streamed frame.
    module().lastHeader = header;
    module().haveHeader = true;
    if (stream_)
        stream_(this, &header);
    if (yield_)
        yield_(this);
}

void CAviCapWnd::previewTick()
{
    // Goes through onFrame like a single grab, so preview frames also reach the user callback. A
    // repaint is asked for just when a new frame came.
    if (grabOne(false))
        update();
}

int CAviCapWnd::SetCaptureParms(const CAPTUREPARMS& parms)
{
    if (!need(true))
        return 0;
    // Running capture is not restarted: the frame interval counts from the next EnableStreaming,
    // the buffer count from the next start of the device.
    parms_ = parms;
    refreshFormat();
    return 1;
}

int CAviCapWnd::GetDriverCaps(CAPDRIVERCAPS* caps)
{
    if (!need(true) || !caps || !refreshCaps())
        return 0;
    *caps = caps_;
    return 1;
}

int CAviCapWnd::GetCaptureStatus(CAPSTATUS* status)
{
    if (!need(true) || !status || !refreshStatus())
        return 0;
    *status = status_;
    return 1;
}

int CAviCapWnd::GetCaptureParms(CAPTUREPARMS* parms)
{
    if (!need(true) || !parms)
        return 0;
    *parms = parms_;
    return 1;
}

int CAviCapWnd::GetDriverInfo(CaptureDriverInfo* info)
{
    if (!need(true) || !info)
        return 0;
    refreshCaps();
    const BITMAPINFOHEADER* h = VideoFormat();
    *info = {};
    // The limit of 80 leaves 79 characters and the end mark, so a longer name is cut.
    std::snprintf(info->name, 80, "%s", GetDriverName().c_str());
    info->internalBuffers = internalBuffers_;
    info->depthMask = depthMask_;
    if (h) {
        info->bitsPerPixel = h->biBitCount;
        info->compression = h->biCompression;
        info->width = h->biWidth;
        info->height = h->biHeight;
    }
    auto common = [](int w) { return w == 320 || w == 640 || w == 160 || w == 400; };
    // Without a size list the current width decides; with one, a single listed width of 160, 320,
    // 400 or 640 is enough.
    if (sizes_.empty())
        info->commonSize = common(info->width);
    else
        info->commonSize = std::any_of(sizes_.begin(), sizes_.end(), [&](std::uint32_t s) { return common(int(s >> 16)); });
    info->hasFormatDialog = caps_.fHasDlgVideoFormat;
    info->hasSourceDialog = caps_.fHasDlgVideoSource;
    info->hasDisplayDialog = caps_.fHasDlgVideoDisplay;
    return 1;
}

int CAviCapWnd::IsBitDepthSupported(int bits)
{
    if (!need(true))
        return 0;
    // A mask of 0 means not probed yet, so the first question after a quick connection runs the
    // probe, which switches the camera through the depths and back.
    if (depthMask_ == 0) {
        waitCursor(true);
        probeDepths();
        waitCursor(false);
    }
    for (int i = 0; i < 6; ++i)
        if (kDepths[i] == bits)
            return (depthMask_ >> i) & 1;
    return 0;
}

int CAviCapWnd::SetBitDepth(int bits)
{
    if (!need(true) || !IsBitDepthSupported(bits) || !refreshStatus())
        return 0;
    // The size is read fresh from the camera by refreshStatus, so only the depth is meant to
    // change.
    const bool ok = setFormatBlock(buildFormat(int(status_.uiImageWidth), int(status_.uiImageHeight), bits));
    refreshFormat();
    return ok ? 1 : 0;
}

int CAviCapWnd::SetFrameSize(int width, int height)
{
    if (!need(true))
        return 0;
    // Asking for the size already in force returns at once and does not interrupt streaming.
    if (const BITMAPINFOHEADER* h = VideoFormat(); h && h->biWidth == width && std::abs(h->biHeight) == height)
        return 1;
    const bool ok = setFormatBlock(buildFormat(width, height, 0));
    refreshFormat();
    refreshStatus();
    // Takes the size from the format if the window follows it; otherwise the window keeps its size
    // and is just centred again.
    refit(fitToFormat_);
    return ok ? 1 : 0;
}

int CAviCapWnd::GetSupportedSize(int* width, int* height, int index)
{
    if (!need(true))
        return 0;
    // The first request after a quick connection runs the slow size probe; the list is kept, so
    // later requests read from it.
    if (sizes_.empty()) {
        waitCursor(true);
        probeSizes();
        waitCursor(false);
        if (sizes_.empty())
            return 0;
    }
    if (index < 0 || index >= int(sizes_.size()) || !width || !height)
        return 0;
    *width = int(sizes_[index] >> 16);
    *height = int(sizes_[index] & 0xFFFF);
    return 1;
}

int CAviCapWnd::CountInternalBuffers()
{
    if (!need(true))
        return 0;
    return probeBuffers();
}

void CAviCapWnd::ReportProgress(const std::string& text, int percent)
{
    if (progress_)
        progress_(text, percent);
}

bool CAviCapWnd::probeDepths()
{
    depthMask_ = 0;
    // A copy is needed: refreshFormat replaces format_ in each round, while current and the
    // restore at the end rely on the old block.
    const std::vector<std::uint8_t> saved = format_;
    const BITMAPINFOHEADER* current = headerOf(saved);
    const int width = current ? current->biWidth : 0, height = current ? std::abs(current->biHeight) : 0;
    for (int i = 0; i < 6; ++i) {
        const bool accepted = setFormatBlock(buildFormat(width, height, kDepths[i]));
        refreshFormat();
        // Counts a depth when the camera took the format and also reports that depth when read
        // back.
        if (accepted && VideoFormat() && VideoFormat()->biBitCount == kDepths[i])
            depthMask_ |= 1 << i;
        ReportProgress("Testing resolutions...", 15 * (i + 1));
    }
    setFormatBlock(saved);
    refreshFormat();
    ReportProgress("Testing resolutions...", 100);
    return true;
}

// Tries one size at the current depth and reads it back, since a camera may round to a
// neighbouring size and still accept. Each success adds one entry to sizeCompressed_, which the
// caller must match in sizes_ or remove.
bool CAviCapWnd::sizeTest(int width, int height)
{
    const bool accepted = setFormatBlock(buildFormat(width, height, 0));
    refreshFormat();
    const BITMAPINFOHEADER* h = VideoFormat();
    if (!accepted || !h || h->biWidth != width || std::abs(h->biHeight) != height)
        return false;
    // Cleared so that a failed grab does not leave the byte count of the size tested before.
    module().lastBytes = 0;
    grabOne(true);
    sizeCompressed_.push_back(module().lastBytes != uncompressedBytes(width, height, h->biBitCount));
    return true;
}

// Tests the usual sizes, looks for a step by which the camera scales, then lists the sizes along
// that step.
bool CAviCapWnd::probeSizes()
{
    sizes_.clear();
    sizeCompressed_.clear();
    const std::vector<std::uint8_t> saved = format_;
    auto add = [&](int w, int h) {
        if (sizeTest(w, h)) {
            // Width goes in the high 16 bits and height in the low: 640 x 480 is stored as
            // 0x028001E0.
            sizes_.push_back(std::uint32_t(w) << 16 | std::uint32_t(h));
            return true;
        }
        return false;
    };
    // Tests a size without listing it (the walks that look for a step).
    auto accepts = [&](int w, int h) {
        const bool ok = sizeTest(w, h);
        // Drops the entry sizeTest added, so the two lists keep the same length.
        if (ok)
            sizeCompressed_.pop_back();
        return ok;
    };
    ReportProgress("Seaching for PAL/SECAM formats...", 0);
    add(384, 288);
    ReportProgress("Seaching for PAL/SECAM formats...", 50);
    add(768, 576);
    ReportProgress("Seaching for PAL/SECAM formats...", 100);
    ReportProgress("Seaching for NTSC formats...", 0);
    const bool has160 = add(160, 120);
    ReportProgress("Seaching for NTSC formats...", 10);
    const bool has320 = add(320, 240);
    ReportProgress("Seaching for NTSC formats...", 20);
    const bool has640 = add(640, 480);
    ReportProgress("Seaching for NTSC formats...", 30);

    // 320 is preferred as the starting point, then 640, then 160; with none of them there is no
    // search for a step.
    int startW = has320 ? 320 : has640 ? 640 : has160 ? 160 : 0;
    int stepW = 0, stepH = 0;
    if (startW) {
        const int startH = startW * 3 / 4;
        const int upTo = startW == 320 ? 620 : startW == 640 ? 1600 : 300;
        const int downTo = startW == 320 ? 180 : startW == 640 ? 380 : 80;
        // Moves in 4:3 steps of 20 x 15 away from the start and stops at the first hit. From 320 x
        // 240, an accepted 360 x 270 gives a step of 40 x 30. The downward walk runs just when
        // this one finds nothing.
        for (int w = startW + 20, h = startH + 15; w <= upTo && !stepW; w += 20, h += 15)
            if (accepts(w, h))
                stepW = w - startW, stepH = h - startH;
        for (int w = startW - 20, h = startH - 15; w >= downTo && !stepW; w -= 20, h -= 15)
            if (accepts(w, h))
                stepW = startW - w, stepH = startH - h;
    }
    int result = 1;
    if (stepW) {
        // Lists from 320 x 240 upwards whatever the start was. 640 x 480 is left out because it
        // was tested above, as is 160 x 120 on the way down, which avoids duplicates.
        for (int w = 320 + stepW, h = 240 + stepH; w <= 1600; w += stepW, h += stepH)
            if (!(w == 640 && h == 480))
                add(w, h);
        ReportProgress("Seaching for NTSC formats...", 50);
        for (int w = 320 - stepW, h = 240 - stepH; w >= 60 && h > 0; w -= stepW, h -= stepH)
            if (!(w == 160 && h == 120))
                add(w, h);
        ReportProgress("Seaching for NTSC formats...", 100);
    } else {
        ReportProgress("Seaching for NTSC formats...", 90);
        setFormatBlock(saved);
        refreshFormat();
        // A camera that took none of the tested sizes is at least listed with its current one, so
        // the list is not left empty when that size works.
        if (sizes_.empty() && VideoFormat()) {
            const int w = VideoFormat()->biWidth, h = std::abs(VideoFormat()->biHeight);
            add(w, h);
        }
        ReportProgress("Seaching for NTSC formats...", 100);
    }
    smallestWidth_ = smallestHeight_ = 0;
    int smallest = 2048;
    // The narrowest listed size is what probeBuffers uses; on equal widths the first one stays.
    for (std::uint32_t s : sizes_)
        if (int(s >> 16) < smallest) {
            smallest = int(s >> 16);
            smallestWidth_ = smallest;
            smallestHeight_ = int(s & 0xFFFF);
        }
    if (stepW) {
        result = setFormatBlock(saved) ? 1 : 0;
        refreshFormat();
    }
    return result == 1;
}

// Counts the frames the camera had queued: after a pause it reads until one read has to wait, then
// restores mode and format.
int CAviCapWnd::probeBuffers()
{
    Module& m = module();
    ReportProgress("Seaching for buffers...", 0);
    // Stays in force for the whole probe: grabOne(false) keeps the mode it finds, so these frames
    // are timed and not delivered.
    frameMode_ = FrameMode::Measure;
    m.savedFormat = format_;
    // The smallest size at the lowest depth keeps each frame small, so that copying it adds little
    // to the measured time. The mask test also guarantees that the loop below ends.
    if (depthMask_ != 0 && !sizes_.empty()) {
        int lowest = 0;
        while (!((depthMask_ >> lowest) & 1))
            ++lowest;
        setFormatBlock(buildFormat(smallestWidth_, smallestHeight_, kDepths[lowest]));
        refreshFormat();
    }
    ReportProgress("Seaching for buffers...", 20);
    // The camera fills its buffers while we wait; the grabs that return at once were queued.
    if (!device_->streaming())
        device_->startStreaming(std::max<std::uint32_t>(parms_.wNumVideoRequested, 1));
    platform::sleepMs(200);
    ReportProgress("Seaching for buffers...", 50);
    int attempts = 0;
    for (int i = 0; i < 10; ++i) {
        m.lastIntervalMs = 0;
        const bool got = grabOne(false);
        ReportProgress("Seaching for buffers...", 60 + 10 * i);
        // A read of up to 19 ms counts as served from the queue. Waits of 0, 1, 0 and 33 ms give 3
        // buffers; the cap is ten.
        if (!got || m.lastIntervalMs > 19)
            break;
        ++attempts;
    }
    // Measure mode must end here, or later frames would not reach the user callback. During a
    // connection skipMode_ is still false, and ConnectDriver sets Skip afterwards.
    frameMode_ = skipMode_ ? FrameMode::Skip : FrameMode::Window;
    internalBuffers_ = attempts;
    m.framesToSkip = attempts;
    setFormatBlock(m.savedFormat);
    refreshFormat();
    ReportProgress("Seaching for buffers...", 100);
    return internalBuffers_;
}

void CAviCapWnd::paintEvent(QPaintEvent*)
{
    if (!stretchPaint_)
        return;
    const BITMAPINFOHEADER* h = VideoFormat();
    const Module& m = module();
    bool stretched = false;
    // The last header is shared by all windows, so the address check makes sure the frame is this
    // window's own and its buffer has not moved since.
    if (h && m.haveHeader && m.lastHeader.lpData == frameBytes_.data()) {
        const int w = h->biWidth, ht = std::abs(h->biHeight);
        QImage::Format f = h->biCompression ? QImage::Format_Invalid
            : h->biBitCount == 24           ? QImage::Format_BGR888
            : h->biBitCount == 32           ? QImage::Format_RGB32
            : h->biBitCount == 8            ? QImage::Format_Grayscale8
                                            : QImage::Format_Invalid;
        // Rows lie without padding: 640 pixels at 24 bits take 1920 bytes. The size check below
        // keeps a short or outdated buffer from being read past its end.
        const std::size_t stride = std::size_t(w) * (h->biBitCount / 8);
        if (f != QImage::Format_Invalid && frameBytes_.size() >= stride * ht) {
            // The image wraps frameBytes_ without copying, which works because it is gone before
            // the next read can change the buffer.
            const QImage image(frameBytes_.data(), w, ht, int(stride), f);
            QPainter painter(this);
            stretched = size() != QSize(w, ht);
            painter.drawImage(rect(), image);
        }
    }
    // Called even if no frame was drawn; the flag is then false.
    if (paintCallback_)
        paintCallback_(stretched);
}

void CAviCapWnd::mousePressEvent(QMouseEvent*) {}

void CAviCapWnd::mouseDoubleClickEvent(QMouseEvent*) {}

}  // namespace lumera
