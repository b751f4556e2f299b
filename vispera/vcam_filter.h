// CZTTLVCamFilter: the virtual camera source with its one output pin, streaming samples to a
// frame sink on its own thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vispera/frame_sink.h"
#include "vispera/vcam_stream.h"

namespace vispera {

class CZTTLVCamFilter final : public IVCamUnknown, public IVCamMediaControl {
public:
    explicit CZTTLVCamFilter(VCamServices services = defaultVCamServices());
    ~CZTTLVCamFilter() override;
    CZTTLVCamFilter(const CZTTLVCamFilter&) = delete;
    CZTTLVCamFilter& operator=(const CZTTLVCamFilter&) = delete;

    CZTTLVCamStream& pin() { return *pin_; }
    // IKsPropertySet and IVCamReg are the pin's; the filter's own are IUnknown, IBaseFilter and
    // IMediaControl.
    void* QueryInterface(const Guid& iid) override;

    // Connects the pin to the sink (media type, buffer) and streams until Stop. A frame size that
    // changes with the sensor mode renegotiates the type before the next sample.
    HRESULT Run(FrameSink& sink);
    // Runs into the loopback node of the settings.
    HRESULT Run() override;
    HRESULT Stop() override;
    bool running() const { return thread_.joinable(); }

private:
    HRESULT connect(std::vector<std::uint8_t>& buffer);
    void stream(FrameSink& sink);

    std::mutex lock_;
    std::unique_ptr<CZTTLVCamStream> pin_;
    std::unique_ptr<FrameSink> output_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace vispera
