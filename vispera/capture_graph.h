// The virtual camera's private capture graph: the capture driver started in this process with the
// frame callback as its sink, each frame behind the camera's 512-byte header.
#pragma once

#include <memory>

#include "vispera/sample_grabber.h"

namespace vispera {

class CaptureGraph {
public:
    virtual ~CaptureGraph() = default;
    // Starts delivering the camera's raw frames to the callback; false when no camera runs.
    virtual bool build(CSampleGrabberCB& callback) = 0;
    // Stops; no callback is running or follows once it returns.
    virtual void release() = 0;
    virtual bool built() const = 0;
};

// The capture driver Grabline (simulated sensor, or the V4L2 camera the settings select).
std::unique_ptr<CaptureGraph> makeGrablineCaptureGraph();

}  // namespace vispera
