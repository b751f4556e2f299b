// The virtual camera's output pin.
#include "vispera/vcam_stream.h"

#include <algorithm>
#include <cstring>

#include "brokel/reg_if_client.h"
#include "platform/core/instance.h"
#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"
#include "plinth/vcam_block.h"
#include "vetrine/db_detect.h"

namespace vispera {

namespace {

// Brings up the camera behind the pin and offers its picture as an RGB24 stream. The constructor
// builds the capture graph, connects the broker and detector and opens the settings block, and
// only if all of that succeeds does state_.ready let the format and streaming calls through.
// Formats carry the size of the current sensor mode, whatever size the caller asked for. While
// streaming, FillBuffer lends the sample's memory through state_, which the grabber shares, waits
// for the frame event and takes the memory back. A mode change goes through applyMode, which
// updates both state_ and the record words.
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 480;

// DIB rows are padded to four bytes: 639 pixels take 1917 bytes, stored as 1920. Negative sizes
// count as 0, and a product beyond 32 bits is cut to the largest value instead of wrapping.
std::uint32_t dibImageSize(int width, int height)
{
    const std::int64_t row = (std::int64_t(std::max(width, 0)) * 3 + 3) & ~std::int64_t(3);
    return std::uint32_t(std::clamp<std::int64_t>(row * std::max(height, 0), 0, UINT32_MAX));
}

// The header is reset first, so nothing of a caller's own bitmap header survives. A positive
// height means a bottom-up picture in a DIB.
void setRgb24Header(VideoInfoHeader& v, int width, int height)
{
    v.bmiHeader = {};
    v.bmiHeader.biWidth = width;
    v.bmiHeader.biHeight = height;
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = 24;
    v.bmiHeader.biSizeImage = dibImageSize(width, height);
}

}  // namespace

// The services are replaceable functions, so the pin itself does not depend on how the broker,
// detector, graph and settings block are made.
VCamServices defaultVCamServices()
{
    VCamServices s;
    s.connectBroker = []() -> std::unique_ptr<brokel::IRegIF> {
        // The address of this function identifies the module it lives in, so the broker program is
        // looked for beside that module and not in the current directory.
        const auto program = platform::moduleDirOf(reinterpret_cast<const void*>(&defaultVCamServices)) / "brokel";
        brokel::ConnectResult result;
        return brokel::RegIfClient::connect(program, &result);
    };
    s.createDetector = [] { return std::unique_ptr<vetrine::IDBDetect>(CreateDBDetect()); };
    s.makeGraph = makeGrablineCaptureGraph;
    s.openSettings = [](int index) {
        return platform::SharedBlock::createOrOpen(plinth::vcamBlockName(index), plinth::VCamBlockSize);
    };
    return s;
}

CZTTLVCamStream::CZTTLVCamStream(VCamServices services, std::mutex& filterLock)
    : services_(std::move(services)), filterLock_(filterLock), grabber_(state_)
{
    // Set before construct(), so the pin has a complete media type even when the set-up fails.
    current_ = rgb24(kStartWidth, kStartHeight);
    state_.ready = construct();
}

// Readiness goes first, so that calls checking it are refused during the teardown. The graph was
// built on grabber_, which uses state_, and is released while the record pointer is still set.
CZTTLVCamStream::~CZTTLVCamStream()
{
    state_.ready = false;
    if (graph_)
        releaseGraph();
    if (broker_ && cameraIndex_ >= 0) {
        int rt = 0;
        broker_->ZTCamDisconnect(cameraIndex_, &rt);
    }
    state_.record = nullptr;
}

// Each step needs the ones before it: the broker supplies the camera index, the index names the
// settings block, and the block holds the record that resetRecord and applyMode write to. A
// failure returns false and leaves the pin not ready.
bool CZTTLVCamStream::construct()
{
    if (services_.makeGraph)
        graph_ = services_.makeGraph();
    if (!graph_ || !graph_->build(grabber_))
        return releaseGraph(), false;
    try {
        state_.rgb.assign(kRgbStartBytes, 0);
    } catch (const std::bad_alloc&) {
        platform::messageBox("222", "Error");
        // The graph is kept on this path; the destructor releases it.
        return false;
    }
    if (services_.connectBroker)
        broker_ = services_.connectBroker();
    if (services_.createDetector)
        detector_ = services_.createDetector();
    if (!broker_ || !detector_)
        return releaseGraph(), false;
    int index = -1;
    broker_->ZTCamConnect(&index);
    if (index < 0)
        return releaseGraph(), false;
    cameraIndex_ = index;
    if (services_.openSettings)
        block_ = services_.openSettings(index);
    // The size is checked before a pointer into the block is formed, because the record is reached
    // by a fixed offset and written without further checks.
    if (!block_ || block_->size() < std::size_t(plinth::VCamBlockSize))
        return releaseGraph(), false;
    // Points into the shared block, so block_ has to stay open as long as the record is in use.
    state_.record = reinterpret_cast<std::int32_t*>(static_cast<char*>(block_->data()) + plinth::ViewerStateOffset);
    resetRecord();
    state_.width = kStartWidth;
    state_.height = kStartHeight;

    detector_->DBParameterAutoInit();
    detector_->SensorDetect(0);
    detector_->GetNumofChapter(&modeCount_);
    applyMode(0);
    return true;
}

void CZTTLVCamStream::releaseGraph()
{
    if (!graph_) {
        platform::messageBox("Sessssection Error", "Error");
        return;
    }
    graph_->release();
    graph_.reset();
}

// Only the words from 128 on are cleared; of those below, just word 0 is written. The defaults lie
// inside the cleared range and so must be stored after the loop. The magnifier shift of 3 means
// eightfold.
void CZTTLVCamStream::resetRecord()
{
    std::int32_t* rec = state_.record.load();
    for (int n = 128; n < plinth::ViewerStateWords; ++n)
        storeWord(rec, n, 0);
    storeWord(rec, word::kDefaultWidth, kStartWidth);
    storeWord(rec, word::kDefaultHeight, kStartHeight);
    storeWord(rec, word::kMagnifier, 0);
    storeWord(rec, word::kMagnifierX, 100);
    storeWord(rec, word::kMagnifierY, 100);
    storeWord(rec, word::kMagnifierHalf, 100);
    storeWord(rec, word::kMagnifierShift, 3);
    storeWord(rec, word::kDepthEffect, 0);
    storeWord(rec, 0, 16);
}

void CZTTLVCamStream::applyMode(int chapter)
{
    // The starting values stand in for anything the detector does not fill in.
    int width = 0, height = 0, mode = 0, order = 0, fps = 1500;
    detector_->GetInfofromNavro(chapter, &width, &height, &mode, &order, &fps);
    // A size below 4 becomes 4, so no empty or negative picture gets into the formats: 0 or -1
    // gives 4, while 5 stays 5.
    state_.width = width > 3 ? width : 4;
    state_.height = height > 3 ? height : 4;
    if (std::int32_t* rec = state_.record.load()) {
        storeWord(rec, word::kFrameRate, std::max(fps, 0));
        storeWord(rec, word::kPixelFormat, std::max(mode, 0));
        storeWord(rec, word::kOrder, std::max(order, 0));
    }
    // Sent last, when state_ and the record already describe the new mode.
    detector_->SendNavroChapter(chapter);
}

// Returns true when the caller must give up, after showing the message; callers answer with
// E_FAIL.
bool CZTTLVCamStream::notReady(const char* text)
{
    if (state_.ready.load())
        return false;
    platform::messageBox(text, "Error");
    return true;
}

MediaType CZTTLVCamStream::rgb24(int width, int height) const
{
    MediaType t;
    t.majortype = MEDIATYPE_Video;
    t.subtype = MEDIASUBTYPE_RGB24;
    t.formattype = FORMAT_VideoInfo;
    t.bFixedSizeSamples = true;
    t.bTemporalCompression = false;
    setRgb24Header(t.format, width, height);
    t.format.AvgTimePerFrame = kFrameDuration;
    t.lSampleSize = t.format.bmiHeader.biSizeImage;
    return t;
}

void* CZTTLVCamStream::QueryInterface(const Guid& iid)
{
    if (!state_.ready.load())
        return nullptr;
    // The cast matters because the result is a void pointer: with several base classes the
    // IVCamReg part may lie at another address than the object. The identifiers below get the
    // object's own pointer, to be cast back to CZTTLVCamStream.
    if (iid == IID_IVCamReg)
        return static_cast<IVCamReg*>(this);
    if (iid == IID_IAMStreamConfig || iid == IID_IKsPropertySet || iid == IID_ISpecifyPropertyPages)
        return this;
    return nullptr;
}

// Index 0 is the type in force, 4 is fixed at 640 x 480, and the others up to 8 give the sensor's
// present size. The index is checked before the pointer, so index 9 ends the list even with a null
// type.
HRESULT CZTTLVCamStream::GetMediaType(int i, MediaType* type)
{
    if (i < 0)
        return E_INVALIDARG;
    if (i > 8)
        return VFW_S_NO_MORE_ITEMS;
    if (!type)
        return E_POINTER;
    if (i == 0)
        *type = current_;
    else if (i == 4)
        *type = rgb24(kStartWidth, kStartHeight);
    else
        *type = rgb24(state_.width.load(), state_.height.load());
    return S_OK;
}

HRESULT CZTTLVCamStream::CheckMediaType(const MediaType& type)
{
    if (notReady("S33aaaaaon Error"))
        return E_FAIL;
    // Only the type in force is accepted; a similar one with another size or frame time is
    // refused.
    return type == current_ ? S_OK : E_INVALIDARG;
}

HRESULT CZTTLVCamStream::SetMediaType(const MediaType& type)
{
    if (notReady("S66aaaaaon Error"))
        return E_FAIL;
    MediaType t = type;
    // The caller's size is replaced by the sensor's, so the type kept can differ from the one
    // passed in.
    setRgb24Header(t.format, state_.width.load(), state_.height.load());
    current_ = t;
    return S_OK;
}

// Asks for one buffer of the current image size, 921600 bytes at 640 x 480, so the media type must
// be settled first. The allocator may grant more but not less, and the size granted is what goes
// into the record.
HRESULT CZTTLVCamStream::DecideBufferSize(MemAllocator& allocator)
{
    if (notReady("S22aaaaaon Error"))
        return E_FAIL;
    std::lock_guard lock(filterLock_);
    AllocatorProperties request;
    request.cBuffers = 1;
    request.cbBuffer = long(current_.format.bmiHeader.biSizeImage);
    AllocatorProperties actual;
    const HRESULT hr = allocator.SetProperties(request, &actual);
    if (hr < 0)
        return hr;
    if (actual.cbBuffer < request.cbBuffer)
        return E_FAIL;
    storeWord(state_.record.load(), word::kSampleSize, std::int32_t(actual.cbBuffer));
    return S_OK;
}

HRESULT CZTTLVCamStream::GetNumberOfCapabilities(int* count, int* size)
{
    if (notReady("SFF99aaaaaon Error"))
        return E_FAIL;
    if (!count || !size)
        return E_POINTER;
    *count = kCapabilityCount;
    *size = kCapabilityRecordSize;
    return S_OK;
}

HRESULT CZTTLVCamStream::GetStreamCaps(int i, MediaType* type, VideoStreamConfigCaps* caps)
{
    if (notReady("SFF88aaaaaon Error"))
        return E_FAIL;
    // Sizes run from 80 x 60 (i = 1) to 640 x 480 (i = 8); 0 stands for 4.
    if (i < 0 || i > kCapabilityCount)
        return E_INVALIDARG;
    if (!type || !caps)
        return E_POINTER;
    // Index 0 becomes 4 and so reports 320 x 240.
    const int step = i == 0 ? 4 : i;
    *type = rgb24(step * 80, step * 60);
    *caps = {};
    caps->guid = FORMAT_VideoInfo;
    caps->InputSize = {640, 480};
    caps->MinCroppingSize = {80, 60};
    caps->MaxCroppingSize = {640, 480};
    caps->CropGranularityX = 80;
    caps->CropGranularityY = 60;
    caps->MinOutputSize = {80, 60};
    caps->MaxOutputSize = {640, 480};
    // Intervals are in units of 100 ns: 20 ms, or 50 frames a second, up to 5 s. The bit rates
    // follow from them at 24 bits a pixel: 80 x 60 x 24 / 5 = 23040 and 640 x 480 x 24 x 50 =
    // 368640000.
    caps->MinFrameInterval = 200000;
    caps->MaxFrameInterval = 50000000;
    caps->MinBitsPerSecond = 23040;
    caps->MaxBitsPerSecond = 368640000;
    return S_OK;
}

HRESULT CZTTLVCamStream::GetFormat(MediaType* type)
{
    if (!type)
        return E_POINTER;
    // Asking for the format also updates current_ to the sensor's present size, so later
    // CheckMediaType calls compare with the refreshed type.
    setRgb24Header(current_.format, state_.width.load(), state_.height.load());
    current_.format.AvgTimePerFrame = kFrameDuration;
    *type = current_;
    type->majortype = MEDIATYPE_Video;
    type->subtype = MEDIASUBTYPE_RGB24;
    type->formattype = FORMAT_VideoInfo;
    type->lSampleSize = current_.format.bmiHeader.biSizeImage;
    return S_OK;
}

HRESULT CZTTLVCamStream::SetFormat(MediaType* type)
{
    if (notReady("S11aaaaaon Error"))
        return E_FAIL;
    if (!type)
        return E_POINTER;
    MediaType t = *type;
    // The caller chooses the frame time but not the size. Its own structure gets the new sample
    // size below, while the bitmap header in it is left as passed.
    setRgb24Header(t.format, state_.width.load(), state_.height.load());
    t.format.rcSource = {};
    t.format.rcTarget = {};
    t.format.AvgTimePerFrame = type->format.AvgTimePerFrame;
    current_ = t;
    type->majortype = MEDIATYPE_Video;
    type->subtype = MEDIASUBTYPE_RGB24;
    type->formattype = FORMAT_VideoInfo;
    type->bFixedSizeSamples = false;
    type->bTemporalCompression = false;
    type->lSampleSize = t.format.bmiHeader.biSizeImage;
    // Called after current_ is replaced, so that the renegotiation sees the new type.
    if (connected_ && reconnect_)
        reconnect_();
    return S_OK;
}

void CZTTLVCamStream::setConnected(bool connected, std::function<void()> reconnect)
{
    connected_ = connected;
    reconnect_ = std::move(reconnect);
}

HRESULT CZTTLVCamStream::Set(const Guid&, std::uint32_t)
{
    if (notReady("SFF55aaaaaon Error"))
        return E_FAIL;
    return E_NOTIMPL;
}

HRESULT CZTTLVCamStream::Get(const Guid& set, std::uint32_t id, void* data, std::uint32_t dataSize,
                             std::uint32_t* returned)
{
    if (notReady("SFF77aaaaaon Error"))
        return E_FAIL;
    if (!(set == AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (id != 0)
        return E_PROP_ID_UNSUPPORTED;
    // Either pointer may be null but not both: with only `returned` the caller learns the size
    // needed, with only `data` it gets the category.
    if (!data && !returned)
        return E_POINTER;
    if (returned)
        *returned = sizeof(Guid);
    if (!data)
        return S_OK;
    // By now the needed size has been reported, so a caller with too small a buffer can still
    // learn it.
    if (dataSize < sizeof(Guid))
        return E_UNEXPECTED;
    std::memcpy(data, &PIN_CATEGORY_CAPTURE, sizeof(Guid));
    return S_OK;
}

HRESULT CZTTLVCamStream::QuerySupported(const Guid& set, std::uint32_t id, std::uint32_t* support)
{
    if (notReady("SFF66aaaaaon Error"))
        return E_FAIL;
    if (!(set == AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (id != 0)
        return E_PROP_ID_UNSUPPORTED;
    if (support)
        *support = 1;
    return S_OK;
}

HRESULT CZTTLVCamStream::Notify()
{
    if (notReady("S77aaaaaon Error"))
        return E_FAIL;
    return E_NOTIMPL;
}

// Takes back any lent sample memory, then moves the page state from 0 to 1 before the broker call
// and to 2 after it. This happens even if `pages` is null. The index from the broker is not kept;
// cameraIndex_ stays as it was.
HRESULT CZTTLVCamStream::GetPages(std::vector<Guid>* pages)
{
    state_.withdraw();
    if (std::int32_t* rec = state_.record.load()) {
        if (loadWord(rec, word::kPageState) == 0)
            storeWord(rec, word::kPageState, 1);
        if (broker_) {
            int index = -1;
            broker_->ZTCamConnect(&index);
        }
        storeWord(rec, word::kPageState, 2);
    }
    if (!pages)
        return E_POINTER;
    *pages = {CLSID_ZTDBProp};
    return S_OK;
}

HRESULT CZTTLVCamStream::OnThreadCreate()
{
    if (notReady("SFF77aaaaaon Error"))
        return E_FAIL;
    std::lock_guard lock(lock_);
    // Sample times count from 0 again for each streaming thread.
    streamTime_ = 0;
    return S_OK;
}

// The lock is held through the whole wait, so OnThreadCreate cannot reset the time in the middle
// of a sample.
HRESULT CZTTLVCamStream::FillBuffer(MediaSample* sample)
{
    if (notReady("S88aaaaaon Error"))
        return E_FAIL;
    if (!sample)
        return E_POINTER;
    std::lock_guard lock(lock_);
    state_.publish(sample->data, sample->size);
    // The wait is limited. If no frame arrives the sample still goes out with what its memory
    // holds and the clock moves on, so a silent camera does not stop the stream.
    if (state_.frameEvent.wait(kFrameWaitMs))
        state_.frameEvent.reset();
    // Must happen before returning: the sample then belongs to the caller again and may no longer
    // be offered as a target.
    state_.withdraw();
    sample->start = streamTime_;
    // Times join without gaps: at 333333 units a frame, the first sample runs from 0 to 333333 and
    // the next starts there.
    sample->end = streamTime_ + current_.format.AvgTimePerFrame;
    streamTime_ = sample->end;
    sample->syncPoint = true;
    return S_OK;
}

// Reading the mode register gives the number of modes, not the one selected. Other registers
// return S_OK and leave `data` untouched.
HRESULT CZTTLVCamStream::ReadModeReg(int id, int, int* data, int)
{
    if (id == kModeRegisterId && data)
        *data = modeCount_;
    return S_OK;
}

HRESULT CZTTLVCamStream::WriteModeReg(int id, int, int data, int)
{
    if (id != kModeRegisterId || !detector_)
        return S_OK;
    // A negative request selects mode 0. The new size reaches the formats through state_;
    // reconnect_ is not called here.
    applyMode(std::clamp(data, 0, std::max(modeCount_, 0)));
    return S_OK;
}

HRESULT CZTTLVCamStream::GetModeName(short index, std::string* name)
{
    if (detector_ && name)
        detector_->NavroFuncName(index, name);
    return S_OK;
}

}  // namespace vispera
