// CSampleGrabberCB: receives every raw frame of the capture graph, runs the frame pipeline into
// the RGB work buffer and hands the picture to the sample the pin has published.
#pragma once

#include <cstdint>

#include "vispera/com_types.h"
#include "vispera/vcam_frame_pipeline.h"
#include "vispera/vcam_stream_state.h"

namespace vispera {

inline constexpr int kFrameHeaderBytes = 512;

class CSampleGrabberCB {
public:
    explicit CSampleGrabberCB(VCamStreamState& state) : state_(state) {}

    HRESULT SampleCB(double, void*) { return S_OK; }
    // One raw frame of `length` bytes (nullptr: a frame the driver could not deliver).
    HRESULT BufferCB(double time, std::uint8_t* buffer, long length);

    VCamFramePipeline& pipeline() { return pipeline_; }

private:
    VCamStreamState& state_;
    VCamFramePipeline pipeline_;
};

}  // namespace vispera
