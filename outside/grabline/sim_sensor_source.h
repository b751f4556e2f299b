// Frames of the simulated sensor: the test chart in the size, format, brightness, output window and
// image pipeline its registers select.
#pragma once

#include <memory>

#include "outside/grabline/grabline.h"
#include "outside/grabline/image_control.h"
#include "outside/grabline/test_chart.h"
#include "outside/rbuscore/sim_sensor.h"

namespace platform {
class SharedBlock;
}

namespace grabline {

namespace reg = outside::simreg;

constexpr int kFrameIntervalMs = 33;
constexpr int kMaxSimulatedSide = 4096;

class SimSensorSource : public FrameSource {
public:
    explicit SimSensorSource(outside::SimSensor& sensor);
    ~SimSensorSource() override;

    // What the registers (and the camera's raw-layout words) select now.
    ChartParams chartParams() const;
    ImageControlSettings imageControl() const;
    FrameEncoding encoding() const;
    // The picture the sensor sends now, before encoding: packed R, G, B, top row first; empty when the
    // size is out of range.
    std::vector<std::uint8_t> picture();

    bool next(Frame& frame) override;
    int intervalMs() const override { return kFrameIntervalMs; }

private:
    std::vector<std::uint8_t> render(const ChartParams& p);

    outside::SimSensor& sensor_;
    std::unique_ptr<platform::SharedBlock> settings_;
    ImageControl control_;
    std::uint32_t frameIndex_ = 0;
};

} // namespace grabline
