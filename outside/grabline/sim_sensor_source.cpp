// Frames of the simulated sensor.
#include "outside/grabline/sim_sensor_source.h"

#include <cstring>

#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/shared_block.h"

namespace grabline {

namespace {
// The camera's settings block and its raw-layout words, which pick the packed raw outputs.
constexpr const char* kSettingsName = "xxxx_VCam_Register";
constexpr std::size_t kRawLayoutByte = 128 + 216 * 4;
constexpr std::size_t kRawWidthByte = 128 + 219 * 4;
} // namespace

SimSensorSource::SimSensorSource(outside::SimSensor& sensor)
    : sensor_(sensor)
{
}

SimSensorSource::~SimSensorSource() = default;

ChartParams SimSensorSource::chartParams() const
{
    const int id = outside::SimSensor::SensorId;
    ChartParams p;
    p.width = (sensor_.read(id, reg::kWidthHigh) & 0xFF) << 8 | (sensor_.read(id, reg::kWidthLow) & 0xFF);
    p.height = (sensor_.read(id, reg::kHeightHigh) & 0xFF) << 8 | (sensor_.read(id, reg::kHeightLow) & 0xFF);
    p.exposure
        = (sensor_.read(id, reg::kExposureHigh) & 0xFF) << 8 | (sensor_.read(id, reg::kExposureLow) & 0xFF);
    p.gain = sensor_.read(id, reg::kGain) & 0xFFFF;
    const int pattern = sensor_.read(id, reg::kPattern);
    p.pattern = pattern >= 0 && pattern <= 3 ? static_cast<Pattern>(pattern) : Pattern::Chart;
    p.frameIndex = frameIndex_;
    return p;
}

FrameEncoding SimSensorSource::encoding() const
{
    const int id = outside::SimSensor::SensorId;
    FrameEncoding e;
    e.format = sensor_.read(id, reg::kFormat);
    e.order = sensor_.read(id, reg::kOrder) & 3;
    if (e.format == 1) {
        std::unique_ptr<platform::SharedBlock>& settings = const_cast<SimSensorSource*>(this)->settings_;
        if (!settings)
            settings = platform::SharedBlock::openExisting(kSettingsName);
        if (settings && settings->size() > kRawWidthByte + 4) {
            std::int32_t layout = 0;
            std::int32_t sampleWidth = 0;
            std::memcpy(&layout, static_cast<const std::uint8_t*>(settings->data()) + kRawLayoutByte, 4);
            std::memcpy(&sampleWidth, static_cast<const std::uint8_t*>(settings->data()) + kRawWidthByte, 4);
            if (layout != 0)
                e.raw = sampleWidth == 1 ? RawPacking::TwoByte12 : RawPacking::Packed10;
        }
    }
    return e;
}

bool SimSensorSource::next(Frame& frame)
{
    const ChartParams p = chartParams();
    ++frameIndex_;
    sensor_.advanceFrameCounter();
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxSimulatedSide || p.height > kMaxSimulatedSide)
        return false;
    frame.bytes = encodeFrame(renderChart(p), p.width, p.height, encoding());
    frame.dataLength = static_cast<std::uint32_t>(frame.bytes.size());
    return !frame.bytes.empty();
}

} // namespace grabline
