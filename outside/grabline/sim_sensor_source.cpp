// Frames of the simulated sensor.
#include "outside/grabline/sim_sensor_source.h"

#include <algorithm>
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
    p.arrayWidth = reg::kArrayWidth;
    p.arrayHeight = reg::kArrayHeight;
    const auto windowValue = [&](int high, int low) {
        return (sensor_.read(id, high) & 0xFF) << 3 | (sensor_.read(id, low) & 7);
    };
    const int hStart = windowValue(reg::kWindowHStartHigh, reg::kWindowHStartLow);
    const int hEnd = windowValue(reg::kWindowHEndHigh, reg::kWindowHEndLow);
    const int vStart = windowValue(reg::kWindowVStartHigh, reg::kWindowVStartLow);
    const int vEnd = windowValue(reg::kWindowVEndHigh, reg::kWindowVEndLow);
    // A window that ends before it starts keeps one line or column.
    p.windowX = std::min(hStart, reg::kArrayWidth - 1);
    p.windowY = std::min(vStart, reg::kArrayHeight - 1);
    p.windowWidth = std::max(std::min(hEnd, reg::kArrayWidth) - p.windowX, 1);
    p.windowHeight = std::max(std::min(vEnd, reg::kArrayHeight) - p.windowY, 1);
    p.mirror = (sensor_.read(id, reg::kMirror) & reg::kMirrorBit) != 0;
    return p;
}

ImageControlSettings SimSensorSource::imageControl() const
{
    const int id = outside::SimSensor::SensorId;
    const auto byte = [&](int r) { return sensor_.read(id, r) & 0xFF; };
    ImageControlSettings s;
    s.channelGain = { byte(reg::kRedGain), byte(reg::kGreenGain), byte(reg::kBlueGain) };

    const int lens = byte(reg::kLensControl);
    s.lensOn = (lens & 1) != 0;
    s.lensEachGain = (lens & 2) != 0;
    s.lensShowGain = (lens & 4) != 0;
    s.lensShowDistance = (lens & 8) != 0;
    s.lensXCentre = byte(reg::kLensXCentre);
    s.lensYCentre = byte(reg::kLensYCentre);
    s.lensOffset = byte(reg::kLensOffset);
    s.lensGain = byte(reg::kLensGain);
    s.lensBlueGain = byte(reg::kLensBlueGain);
    s.lensRedGain = byte(reg::kLensRedGain);

    s.gammaOn = (byte(reg::kGammaControl) & 1) != 0;
    s.gammaSlope = byte(reg::kGammaSlope);
    for (std::size_t k = 0; k < s.gammaPoints.size(); ++k)
        s.gammaPoints[k] = byte(reg::kGammaFirstPoint + static_cast<int>(k));

    const int matrix = byte(reg::kMatrixControl);
    s.matrixOn = (matrix & 1) != 0;
    s.chromaDoubled = (matrix & 2) != 0;
    const int signs = byte(reg::kMatrixSigns) | (byte(reg::kMatrixSign8) & 1) << 8;
    for (std::size_t i = 0; i < s.matrix.size(); ++i) {
        const int magnitude = byte(reg::kMatrixFirst + static_cast<int>(i));
        s.matrix[i] = (signs >> i) & 1 ? -magnitude : magnitude;
    }
    return s;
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

std::vector<std::uint8_t> SimSensorSource::picture()
{
    return render(chartParams());
}

std::vector<std::uint8_t> SimSensorSource::render(const ChartParams& p)
{
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxSimulatedSide || p.height > kMaxSimulatedSide)
        return {};
    std::vector<std::uint8_t> rgb = renderChart(p);
    control_.configure(imageControl());
    if (!control_.isIdentity())
        control_.apply(rgb.data(), p.width, p.height, chartGeometry(p));
    return rgb;
}

bool SimSensorSource::next(Frame& frame)
{
    const ChartParams p = chartParams();
    std::vector<std::uint8_t> rgb = render(p);
    ++frameIndex_;
    sensor_.advanceFrameCounter();
    if (rgb.empty())
        return false;
    frame.bytes = encodeFrame(rgb, p.width, p.height, encoding());
    frame.dataLength = static_cast<std::uint32_t>(frame.bytes.size());
    return !frame.bytes.empty();
}

} // namespace grabline
