// CAviCapWnd: a capture window over a V4L2 camera. Lists the cameras, connects one, keeps its
// capabilities, status, capture parameters and video format, switches preview, overlay and
// streaming, grabs single frames into a frame callback and probes depths, sizes and buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "outside/v4l2/v4l2_device.h"

// Declares a camera window and the fixed-layout records it exchanges with its callers. Create
// comes first, then one of the connect calls, and after that the grab, preview, streaming and
// format calls; in the wrong order they are refused and LastError tells why. Frames arrive through
// plain function pointers, while progress and paint notices go through std::function members. The
// records given out are copies of the object's own, refreshed from the camera where it can answer.
class QTimer;

namespace lumera {

// The capture records in their callers' 32-bit layout.
struct CAPDRIVERCAPS {
    std::uint32_t wDeviceIndex;
    std::int32_t fHasOverlay, fHasDlgVideoSource, fHasDlgVideoFormat, fHasDlgVideoDisplay, fCaptureInitialized,
        fDriverSuppliesPalettes;
    std::uint32_t hVideoIn, hVideoOut, hVideoExtIn, hVideoExtOut;
};
// Eleven 4-byte fields; the handles are plain 32-bit numbers so that the size does not grow with
// the platform's pointers.
static_assert(sizeof(CAPDRIVERCAPS) == 44);

struct CAPSTATUS {
    std::uint32_t uiImageWidth, uiImageHeight;
    std::int32_t fLiveWindow, fOverlayWindow, fScale, ptScrollX, ptScrollY, fUsingDefaultPalette, fAudioHardware,
        fCapFileExists;
    std::uint32_t dwCurrentVideoFrame, dwCurrentVideoFramesDropped, dwCurrentWaveSamples, dwCurrentTimeElapsedMS,
        hPalCurrent;
    std::int32_t fCapturingNow;
    std::uint32_t dwReturn, wNumVideoAllocated, wNumAudioAllocated;
};
// Guards the layout: 19 fields of 4 bytes. A field added, removed or widened breaks the callers'
// view of the record.
static_assert(sizeof(CAPSTATUS) == 76);

struct CAPTUREPARMS {
    std::uint32_t dwRequestMicroSecPerFrame;
    std::int32_t fMakeUserHitOKToCapture;
    std::uint32_t wPercentDropForError;
    std::int32_t fYield;
    std::uint32_t dwIndexSize, wChunkGranularity;
    std::int32_t fUsingDOSMemory;
    std::uint32_t wNumVideoRequested;
    std::int32_t fCaptureAudio;
    std::uint32_t wNumAudioRequested, vKeyAbort;
    std::int32_t fAbortLeftMouse, fAbortRightMouse, fLimitEnabled;
    std::uint32_t wTimeLimit;
    std::int32_t fMCIControl, fStepMCIDevice;
    std::uint32_t dwMCIStartTime, dwMCIStopTime;
    std::int32_t fStepCaptureAt2x;
    std::uint32_t wStepCaptureAverageFrames, dwAudioBufferSize;
    std::int32_t fDisableWriteCache;
    std::uint32_t AVStreamMaster;
};
// 24 fields of 4 bytes. Flags are 32-bit integers and not bool, which would shrink the record.
static_assert(sizeof(CAPTUREPARMS) == 96);

struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth, biHeight;
    std::uint16_t biPlanes, biBitCount;
    std::uint32_t biCompression, biSizeImage;
    std::int32_t biXPelsPerMeter, biYPelsPerMeter;
    std::uint32_t biClrUsed, biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Describes one frame for the callbacks. It holds a pointer and a pointer-sized field, so its size
// depends on the platform and is not asserted. dwBufferLength is the size of the buffer,
// dwBytesUsed the part the camera filled.
struct VIDEOHDR {
    std::uint8_t* lpData;
    std::uint32_t dwBufferLength, dwBytesUsed, dwTimeCaptured;
    std::uintptr_t dwUser;
    std::uint32_t dwFlags;
};

// What GetDriverInfo fills.
struct CaptureDriverInfo {
    char name[128];
    int internalBuffers;
    int bitsPerPixel;
    // One bit per depth, from bit 0 up: 1, 4, 8, 16, 24, 32.
    int depthMask;
    int commonSize;
    std::uint32_t compression;
    int width, height;
    int hasFormatDialog, hasSourceDialog, hasDisplayDialog;
};

class CAviCapWnd;
using CapFrameCallback = void (*)(CAviCapWnd* window, VIDEOHDR* header);
using CapYieldCallback = int (*)(CAviCapWnd* window);
using CapErrorCallback = int (*)(CAviCapWnd* window, int id, const char* text);
using CapStreamCallback = int (*)(CAviCapWnd* window, VIDEOHDR* header);

// The connected operations run on the window's thread and may block it while a frame is awaited or
// a probe runs. They return 0 when refused or failed.
class CAviCapWnd : public QWidget {
public:
    static constexpr int kMaxDrivers = 10;
    static constexpr int kChildId = 65535;
    static constexpr std::uint32_t kWsVisible = 0x10000000;

    CAviCapWnd();
    ~CAviCapWnd() override;

    virtual bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, bool fitToFormat);
    // Disconnects and gives up the window (what destroying it does).
    void Destroy();
    bool HasWindow() const { return created_; }

    // An empty name, which is the default, connects the first listed driver.
    int ConnectDriverByName(const std::string& name = {});
    int ConnectDriverByName(int index);
    int ConnectDriver(int index);
    int DisconnectDriver();
    int GetDriverInfo(CaptureDriverInfo* info);
    int EnablePreview(bool on);
    int EnableOverlay(bool on);
    int EnableStreaming(bool on);
    int SetPreviewRate(int milliseconds);
    int SetYieldCallback(CapYieldCallback cb);
    int SetErrorCallback(CapErrorCallback cb);
    int SetStreamCallback(CapStreamCallback cb);
    int SetFrameCallback(CapFrameCallback cb);
    int FlushBufferedFrame();
    int GrabFrame();
    void CancelProbe();
    int SetCaptureParms(const CAPTUREPARMS& parms);
    int SetVideoFormat(const BITMAPINFOHEADER* format);
    int SetBitDepth(int bits);
    int SetFrameSize(int width, int height);
    int GetSupportedSize(int* width, int* height, int index);
    int IsBitDepthSupported(int bits);
    int GetDriverCaps(CAPDRIVERCAPS* caps);
    int GetCaptureStatus(CAPSTATUS* status);
    int GetCaptureParms(CAPTUREPARMS* parms);
    int GetDriverList(std::vector<std::string>* names, std::vector<std::string>* versions);
    int CountInternalBuffers();
    int GetDriverCount() const { return static_cast<int>(names_.size()); }
    std::string GetDriverName() const;
    std::string GetDriverVersion() const;
    virtual void ReportProgress(const std::string& text, int percent);
    // Passes through the virtual ReportProgress, so a subclass that overrides that one receives
    // this too.
    virtual void ReportDone(const std::string& text) { ReportProgress(text, 100); }

    int LastError() const { return lastError_; }
    int DriverIndex() const { return driverIndex_; }
    const BITMAPINFOHEADER* VideoFormat() const;
    // Each entry packs width << 16 | height. The list is empty until a size probe has run.
    const std::vector<std::uint32_t>& SupportedSizes() const { return sizes_; }
    // Runs parallel to SupportedSizes: entry i tells whether the test frame's byte count differed
    // from the uncompressed size.
    const std::vector<bool>& CompressedSizes() const { return sizeCompressed_; }
    int DepthMask() const { return depthMask_; }
    bool Previewing() const { return preview_; }
    bool Streaming() const { return streaming_; }

    // Set by the class's users (no operation of the class sets them).
    void setQuickConnect(bool on) { quickConnect_ = on; }
    void setStretchPaint(bool on) { stretchPaint_ = on; }
    void setProgressCallback(std::function<void(const std::string&, int)> cb) { progress_ = std::move(cb); }
    void setPaintCallback(std::function<void(bool stretched)> cb) { paintCallback_ = std::move(cb); }

    // Module-wide: the clock the grab measures with and the application's wait cursor.
    static void setClock(std::function<std::int64_t()> nowMs);
    // An empty function switches the cursor calls off; setClock with an empty one goes back to the
    // steady clock.
    static void setWaitCursor(std::function<void(bool)> waitCursor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Decides what onFrame does with a grabbed frame: Window hands it on, Skip first drops the
    // queued ones, Measure records its time and size and calls nobody.
    enum class FrameMode { Window, Skip, Measure };

    bool need(bool connected);
    void fillDriverList();
    void disconnectDevice();
    bool refreshCaps();
    bool refreshFormat();
    bool refreshStatus();
    void refit(bool resize);
    std::vector<std::uint8_t> buildFormat(int width, int height, int bits) const;
    bool setFormatBlock(const std::vector<std::uint8_t>& block);
    bool grabOne(bool measured);
    void onFrame(VIDEOHDR* header);
    bool cancelled() const;
    bool probeDepths();
    bool sizeTest(int width, int height);
    bool probeSizes();
    int probeBuffers();
    void streamTick();
    void previewTick();

    bool created_ = false;
    bool fitToFormat_ = false;
    // While true, connecting leaves out the probes; depths and sizes are then probed when first
    // asked for, and buffers by CountInternalBuffers.
    bool quickConnect_ = true;
    bool stretchPaint_ = false;
    // Set on some failures and not reset by success: -1 created twice, -3 empty driver list, -4
    // unknown name, -5 index out of range, -6 not opened, -7 state not readable, -9 no window, -10
    // no driver.
    int lastError_ = 0;
    // Index into the three lists below, -1 while no driver is connected.
    int driverIndex_ = -1;
    std::vector<std::string> names_;
    std::vector<std::string> versions_;
    std::vector<std::string> paths_;
    // Owns the open camera; a null pointer is what the class takes as not connected.
    std::unique_ptr<outside::v4l2::Device> device_;
    CAPDRIVERCAPS caps_{};
    CAPSTATUS status_{};
    CAPTUREPARMS parms_{};
    std::vector<std::uint8_t> format_;  // BITMAPINFO: header, palette, 64 spare bytes
    bool preview_ = false;
    bool overlay_ = false;
    bool streaming_ = false;
    // Milliseconds between preview ticks; 50 gives at most 20 pictures a second.
    int previewRate_ = 50;
    int depthMask_ = 0;
    std::vector<std::uint32_t> sizes_;
    std::vector<bool> sizeCompressed_;
    bool skipMode_ = false;
    // Queued frames found by the last buffer probe, from 0 to 10; GrabFrame drops this many before
    // it delivers one.
    int internalBuffers_ = 0;
    int smallestWidth_ = 0;
    int smallestHeight_ = 0;
    FrameMode frameMode_ = FrameMode::Window;
    CapYieldCallback yield_ = nullptr;
    CapErrorCallback error_ = nullptr;
    CapStreamCallback stream_ = nullptr;
    std::function<void(const std::string&, int)> progress_;
    std::function<void(bool)> paintCallback_;
    // Receives each frame read and is reused by the next read. Headers handed to callbacks and the
    // module's last header point into it.
    std::vector<std::uint8_t> frameBytes_;
    // Counts grabbed and streamed frames together and carries on across connections.
    std::uint32_t frameCount_ = 0;
    // Both timers are created in the constructor and owned by the window as their Qt parent, so
    // they need no delete.
    QTimer* previewTimer_;
    QTimer* streamTimer_;
};

}  // namespace lumera
