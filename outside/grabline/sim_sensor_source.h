// Frames of the simulated sensor: the test chart in the size, format and brightness its
// registers select.
#pragma once

#include <memory>

#include "outside/grabline/grabline.h"
#include "outside/grabline/test_chart.h"

namespace platform {
class SharedBlock;
}
namespace outside {
class SimSensor;
}

namespace grabline {

// Sensor registers of the picture.
namespace reg {
constexpr int kWidthHigh = 0x3808;
constexpr int kWidthLow = 0x3809;
constexpr int kHeightHigh = 0x380A;
constexpr int kHeightLow = 0x380B;
constexpr int kExposureHigh = 0x3500;
constexpr int kExposureLow = 0x3501;
constexpr int kGain = 0x350A;
constexpr int kFormat = 0x4300;
constexpr int kOrder = 0x4301;
constexpr int kPattern = 0x5000;
} // namespace reg

constexpr int kFrameIntervalMs = 33;
constexpr int kMaxSimulatedSide = 4096;

class SimSensorSource : public FrameSource {
public:
    explicit SimSensorSource(outside::SimSensor& sensor);
    ~SimSensorSource() override;

    // What the registers (and the camera's raw-layout words) select now.
    ChartParams chartParams() const;
    FrameEncoding encoding() const;

    bool next(Frame& frame) override;
    int intervalMs() const override { return kFrameIntervalMs; }

private:
    outside::SimSensor& sensor_;
    std::unique_ptr<platform::SharedBlock> settings_;
    std::uint32_t frameIndex_ = 0;
};

} // namespace grabline
