// The capture engine: frame intake on the capture driver's context, the frame pipeline and the
// hand-over of every frame to the user-interface thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumera/frame_buffers.h"
#include "lumera/postmill_binding.h"
#include "lumera/ui_hand_over.h"
#include "lumera/viewer_state.h"
#include "platform/core/messages.h"
#include "plinth/plinth.h"

namespace platform {
class SharedBlock;
}

namespace lumera {

// Messages of the engine.
constexpr unsigned kFrameNotice = 0x8001;
constexpr unsigned kMsgCaptureRequest = platform::WM_USER + 3; // to the viewer dialog
constexpr unsigned kMsgLostBit = platform::WM_USER + 17; // to the lost-bit dialog
// Posted to the viewer dialog when a message box waits to be shown on its thread.
constexpr unsigned kMsgShowPendingBoxes = platform::WM_USER + 0x100;
constexpr unsigned kRequestResolution = 1;
constexpr unsigned kRequestCapture = 16;

// WM_USER notices to the host window (wParam).
enum HostNotification : unsigned {
    kHostDriverStarted = 48,
    kHostFrameProcessed = 64,
    kHostStillSaved = 96,
    kHostBeforeRealloc = 112,
    kHostAfterRealloc = 128,
    kHostEmptyDelivery = 144,
    kHostBadDelivery = 160,
    kHostSelectionDone = 256,
};

constexpr std::uint32_t kRawCallbackFigure = 7558272;
constexpr int kDriverFrameCounterRegister = 0x1002;
constexpr int kStartFrameWidth = 2048;
constexpr int kStartFrameHeight = 1536;
// Frames larger than this are refused: the size words come from other processes.
constexpr int kMaxFrameSide = 16384;
constexpr std::int64_t kMaxFrameBytes = std::int64_t{ 256 } << 20;

using RawFrameCallback = void (*)(std::uint8_t* frame, std::uint32_t size);
using ProcessedFrameCallback = void (*)(std::uint8_t* image, std::uint32_t width, std::uint32_t height);

class CaptureEngine {
public:
    CaptureEngine();
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // The engine the driver's frame callback feeds (set by the viewer; tests set their own).
    static CaptureEngine* current();
    static void setCurrent(CaptureEngine* engine);

    // Opens or creates the settings block of the camera and writes its defaults.
    bool openSettings(int cameraIndex);
    const ViewerState& state() const { return state_; }
    // Writes the defaults and remembers 640 x 480.
    void applyViewerDefaults();

    // The viewer's start: buffers of the initial capacity and the remembered 2048 x 1536.
    bool allocateBuffers();
    void releaseBuffers();
    // The chroma denoise filter for frames up to 4096 columns (word 408), and its end.
    void initDenoise();
    void closeDenoise();
    FrameBuffers& buffers() { return buffers_; }
    const FrameBuffers& buffers() const { return buffers_; }

    int frameWidth() const { return width_.load(); }
    int frameHeight() const { return height_.load(); }
    void setFrameSize(int width, int height);

    void setDialogWindow(platform::WindowHandle window) { dialog_ = window; }
    void setHostWindow(platform::WindowHandle window) { host_ = window; }
    void setLostBitDialog(platform::WindowHandle window) { lostBitDialog_ = window; }
    void setRawFrameCallback(RawFrameCallback cb) { rawCallback_ = cb; }
    void setProcessedFrameCallback(ProcessedFrameCallback cb) { processedCallback_ = cb; }
    void setPostmill(const PostmillEntryPoints& entry) { postmill_ = entry; }
    // The driver's 8-bit frame counter for the frame-rate measure.
    void setDriverFrameCounterReader(std::function<int()> reader) { readDriverCounter_ = std::move(reader); }
    // The stream capture's record writer, called once per processed frame while a recording is armed
    // (record type word at 10 or more); set before the driver starts.
    void setStreamRecordWriter(std::function<int()> writer) { streamRecordWriter_ = std::move(writer); }
    // Image import of the image processing dialog: processed instead of live frames.
    void setImageImport(bool active, std::vector<std::uint8_t> image);

    // The image exchange block of the white-balance dialog (mapped on the UI thread).
    void setImageExchange(std::unique_ptr<platform::SharedBlock> block);
    bool hasImageExchange() const { return exchange_.load() != nullptr; }

    // The capture driver's frame callback.
    void onFrameCaptured(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength);
    // One frame through the pipeline; `available` is how many bytes the frame really holds.
    void processFrame(std::uint8_t* frame, std::size_t available);
    int preCheckCaptureRequest(int dataLength);
    // The dialog has handled a frame notice.
    void frameNoticeHandled() { state_.subtractToZero(vs::kPendingNotices, 8); }
    int fireCaptureRequest();

    // The UI thread calls this before it stops the capture driver: from then on no frame is taken
    // in and nothing the capture context does waits on the UI thread, so the stop is immediate.
    // resumeHandOvers() before the driver starts again.
    void stopHandOvers() { handOver_->stop(); }
    void resumeHandOvers() { handOver_->resume(); }
    bool handOversStopped() const { return handOver_->stopped(); }
    // Sends to a window of the UI thread and waits for its answer, unless stopped (then 0).
    platform::LParam sendToUi(platform::WindowHandle target, unsigned msg, platform::WParam wParam,
        platform::LParam lParam) const
    {
        return handOver_->send(target, msg, wParam, lParam);
    }
    platform::WindowHandle hostWindow() const { return host_.load(); }

    // Queues a message box for the UI thread, where it comes up once that thread is back in its event
    // loop: from any thread, and from a still capture, which holds the frames (and, on a sent request,
    // the capture context) until it ends, so that the preview streams on while the box is up.
    void postBoxOnUiThread(std::string text);
    // On the UI thread: shows the queued message boxes.
    void showPendingMessageBoxes();

    // Words of the frame-rate clock (milliseconds); tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

private:
    struct StreamOutBinding {
        std::uint8_t* area = nullptr;
        std::uint32_t* header = nullptr;
    };

    void notifyHost(unsigned code, platform::LParam lParam = 0) const;
    void broadcastFrame(platform::LParam lParam);
    bool resizeFor(int width, int height, std::uint32_t length, std::uint32_t dataLength);
    void failCaptureRequest();
    std::int64_t bytesReadByConversion(int format) const;
    bool decodeJpeg(const std::uint8_t* jpeg, int length);
    // `copyLimit`: the frame's data bytes that fit the buffers, for the unconverted copy.
    void convertBayer(std::uint8_t* frame, std::uint8_t* m, std::uint8_t* w, int width, int height, int order,
        std::size_t copyLimit);
    void rebuildEdgeRows(const std::uint8_t* frame, std::uint8_t* m, std::uint8_t* w, int width, int height);
    void exchangeRegion(std::uint8_t* m, int width, int height);
    // True when the conversion itself may write the image upside down in place of the chain's flip.
    bool flipsInConversion(int format) const;
    // Converted: M holds the new frame. Kept: nothing could be converted, M keeps the previous
    // (already adjusted) image and the frame goes on without it. Dropped: the plug-in ends the frame.
    // `bottomUp`: write the rows bottom-up (only where flipsInConversion allows it).
    enum class Conversion { Converted, Kept, Dropped };
    Conversion convert(std::uint8_t*& frame, std::size_t& available, int format, bool bottomUp);
    // `flipped`: the conversion already turned the image upside down.
    void adjust(std::uint8_t* m, int width, int height, bool flipped);
    void measureFrameRate();
    void streamOut(const std::uint8_t* frame, std::size_t available);

    std::unique_ptr<UiHandOver> handOver_;
    ViewerState state_;
    std::unique_ptr<platform::SharedBlock> block_;
    FrameBuffers buffers_;
    std::atomic<int> width_{ kStartFrameWidth };
    std::atomic<int> height_{ kStartFrameHeight };
    int lastFormat_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    std::atomic<platform::WindowHandle> dialog_{ 0 };
    std::atomic<platform::WindowHandle> host_{ 0 };
    std::atomic<platform::WindowHandle> lostBitDialog_{ 0 };
    std::atomic<RawFrameCallback> rawCallback_{ nullptr };
    std::atomic<ProcessedFrameCallback> processedCallback_{ nullptr };
    PostmillEntryPoints postmill_;
    std::function<int()> readDriverCounter_;
    std::function<int()> streamRecordWriter_;
    std::function<std::int64_t()> clock_;
    unsigned ztDisplay_ = 0;
    std::uint32_t broadcastCounter_ = 0;
    std::int64_t lastRateTick_ = 0;
    StreamOutBinding streamOut_;
    std::unique_ptr<platform::SharedBlock> exchangeBlock_;
    std::atomic<std::uint8_t*> exchange_{ nullptr };
    std::mutex importMutex_;
    bool importActive_ = false;
    std::vector<std::uint8_t> imported_;
    std::mutex boxMutex_;
    std::vector<std::string> pendingBoxes_;
};

// The frame callback handed to the capture driver: feeds CaptureEngine::current().
void OnFrameCaptured(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength);

} // namespace lumera
