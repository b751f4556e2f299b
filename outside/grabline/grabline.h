// Stand-in for the capture driver Grabline: four entry points, frames delivered to a callback
// on the driver's own thread. The default source is the simulated sensor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/export.h"
#include "platform/core/messages.h"

using GrablineFrameCallback = void (*)(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength);

// Starts delivering frames; greater than 0 when capture runs. A second start restarts with the new
// callback.
ZT_EXPORT int InitZTDXDriver2(
    platform::WindowHandle window, int maxWidth, int maxHeight, GrablineFrameCallback callback);
// Stops; returns only when no callback is running or will follow.
ZT_EXPORT void FinishZTDXDriver();
ZT_EXPORT void ChangeDriverRes(std::uint32_t resolutionCode);
// Frames whose data length differs from a non-zero expected length are delivered as bad frames
// (no buffer, the length above 0); 0 switches the check off.
ZT_EXPORT void SetLengthCheck(std::uint32_t expectedLength);

namespace grabline {

struct Frame {
    std::vector<std::uint8_t> bytes; // the driver buffer
    std::uint32_t dataLength = 0; // bytes of frame data in it
};

// Where frames come from: the simulated sensor by default; real backends plug in here.
class FrameSource {
public:
    virtual ~FrameSource();
    // The next frame; false when none could be made (nothing is delivered then).
    virtual bool next(Frame& frame) = 0;
    virtual int intervalMs() const = 0;
};

// Replaces the source used by the next start (nullptr: the simulated sensor).
void setFrameSource(std::unique_ptr<FrameSource> source);
std::uint32_t resolutionCode();
std::uint32_t lengthCheck();

} // namespace grabline
