// CZTTLVCamStream: the virtual camera's output pin. RGB24 media types, stream capabilities, the pin
// category, sensor-mode selection (IVCamReg) and sample delivery from the capture graph.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vispera/capture_graph.h"
#include "vispera/com_types.h"
#include "vispera/sample_grabber.h"
#include "vispera/vcam_objects.h"
#include "vispera/vcam_stream_state.h"

namespace brokel {
class IRegIF;
}
namespace platform {
class SharedBlock;
}
namespace vetrine {
class IDBDetect;
}

namespace vispera {

inline constexpr int kModeRegisterId = 0x300;
inline constexpr std::int64_t kFrameDuration = 1000000;  // 100-ns units: 10 frames a second
inline constexpr int kFrameWaitMs = 1000;
inline constexpr int kCapabilityCount = 8;
inline constexpr int kCapabilityRecordSize = 128;

// The pin's mode interface.
class IVCamReg {
public:
    virtual ~IVCamReg() = default;
    // id 0x300: *data = the mode count; other ids leave data as it was.
    virtual HRESULT ReadModeReg(int id, int addr, int* data, int mask) = 0;
    // id 0x300: selects mode data (limited to 0 ... the mode count).
    virtual HRESULT WriteModeReg(int id, int addr, int data, int mask) = 0;
    virtual HRESULT GetModeName(short index, std::string* name) = 0;
};

// What the stream asks the system for; tests give their own.
struct VCamServices {
    std::function<std::unique_ptr<brokel::IRegIF>()> connectBroker;
    std::function<std::unique_ptr<vetrine::IDBDetect>()> createDetector;
    std::function<std::unique_ptr<CaptureGraph>()> makeGraph;
    std::function<std::unique_ptr<platform::SharedBlock>(int cameraIndex)> openSettings;
};
// The broker beside this library, the detection component, the capture driver and the camera's
// settings block.
VCamServices defaultVCamServices();

struct AllocatorProperties {
    long cBuffers = 0;
    long cbBuffer = 0;
    long cbAlign = 0;
    long cbPrefix = 0;
};

// The sample allocator of the downstream connection: grants what it can of a request.
class MemAllocator {
public:
    virtual ~MemAllocator() = default;
    virtual HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) = 0;
};

struct MediaSample {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool syncPoint = false;
};

class CZTTLVCamStream final : public IVCamReg, public IVCamUnknown {
public:
    // `filterLock` is the owning filter's lock (taken by DecideBufferSize).
    CZTTLVCamStream(VCamServices services, std::mutex& filterLock);
    ~CZTTLVCamStream() override;
    CZTTLVCamStream(const CZTTLVCamStream&) = delete;
    CZTTLVCamStream& operator=(const CZTTLVCamStream&) = delete;

    bool ready() const { return state_.ready.load(); }
    const std::string& name() const { return name_; }
    // The interface of an IID the pin answers itself; nullptr for the base pin's and while not ready.
    void* QueryInterface(const Guid& iid) override;

    HRESULT GetMediaType(int i, MediaType* type);
    HRESULT CheckMediaType(const MediaType& type);
    HRESULT SetMediaType(const MediaType& type);
    HRESULT DecideBufferSize(MemAllocator& allocator);
    const MediaType& currentType() const { return current_; }

    // IAMStreamConfig
    HRESULT GetNumberOfCapabilities(int* count, int* size);
    HRESULT GetStreamCaps(int i, MediaType* type, VideoStreamConfigCaps* caps);
    HRESULT GetFormat(MediaType* type);
    HRESULT SetFormat(MediaType* type);
    // Asked to reconnect after SetFormat while connected.
    void setConnected(bool connected, std::function<void()> reconnect = {});

    // IKsPropertySet
    HRESULT Set(const Guid& set, std::uint32_t id);
    HRESULT Get(const Guid& set, std::uint32_t id, void* data, std::uint32_t dataSize, std::uint32_t* returned);
    HRESULT QuerySupported(const Guid& set, std::uint32_t id, std::uint32_t* support);

    HRESULT Notify();
    HRESULT GetPages(std::vector<Guid>* pages);

    HRESULT OnThreadCreate();
    HRESULT FillBuffer(MediaSample* sample);

    // IVCamReg
    HRESULT ReadModeReg(int id, int addr, int* data, int mask) override;
    HRESULT WriteModeReg(int id, int addr, int data, int mask) override;
    HRESULT GetModeName(short index, std::string* name) override;

    // Withdraws the published sample (the property page's activation).
    void withdrawSample() { state_.withdraw(); }
    std::int32_t* record() const { return state_.record.load(); }
    int frameWidth() const { return state_.width.load(); }
    int frameHeight() const { return state_.height.load(); }
    CSampleGrabberCB& grabber() { return grabber_; }

private:
    bool construct();
    void releaseGraph();
    void resetRecord();
    void applyMode(int chapter);
    bool notReady(const char* text);
    MediaType rgb24(int width, int height) const;

    std::string name_ = "ZT Ozar Camera";
    VCamServices services_;
    std::mutex& filterLock_;
    std::mutex lock_;
    VCamStreamState state_;
    CSampleGrabberCB grabber_;
    std::unique_ptr<CaptureGraph> graph_;
    std::unique_ptr<brokel::IRegIF> broker_;
    std::unique_ptr<vetrine::IDBDetect> detector_;
    std::unique_ptr<platform::SharedBlock> block_;
    MediaType current_;
    std::int64_t streamTime_ = 0;
    int cameraIndex_ = -1;
    int modeCount_ = 0;
    bool connected_ = false;
    std::function<void()> reconnect_;
};

}  // namespace vispera
