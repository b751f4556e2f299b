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
    // The picture row by row: the chart's few distinct rows through the image control, each once,
    // or with lens shading on, each row through it.
    class Rows : public PictureRows {
    public:
        explicit Rows(SimSensorSource& source)
            : source_(source)
        {
        }
        int id(int y) override;
        const std::uint8_t* row(int y) override;
        const std::uint32_t* packedRow(int y) override;
        const std::uint32_t* yuvRow(int y) override;

    private:
        SimSensorSource& source_;
    };

    // Draws the chart's rows for the frame, with lens shading on as Y, U, V for the YUV output (then
    // only yuvRow gives the rows); false when the size is out of range.
    bool draw(const ChartParams& p, bool yuv = false);
    // With lens shading: output row y, packed.
    const std::uint32_t* lensRow(int y);

    outside::SimSensor& sensor_;
    std::unique_ptr<platform::SharedBlock> settings_;
    ImageControl control_;
    std::uint32_t frameIndex_ = 0;
    ChartRows chart_;
    bool lens_ = false;
    bool yuvRows_ = false;
    std::vector<std::vector<std::uint8_t>> controlled_; // the chart's rows through the image control
    // With lens shading: the keys of the chart's rows, and per output row its id (rows of one chart
    // row and one lens step are alike).
    std::vector<ImageControl::RowKeys> lensKeys_;
    std::vector<int> lensRowId_;
    std::vector<int> lensIdOf_;
    std::vector<std::uint32_t> lensRow_;
    int lensRowMade_ = -1; // the id of the row in lensRow_
    std::vector<std::uint8_t> rgbRow_;
};

} // namespace grabline
