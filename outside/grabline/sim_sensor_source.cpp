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
// Both offsets count 32-bit words after the block's first 128 bytes: word 216 lies at byte 992 and
// word 219 at byte 1004.
constexpr std::size_t kRawLayoutByte = 128 + 216 * 4;
constexpr std::size_t kRawWidthByte = 128 + 219 * 4;
} // namespace

// Only a reference to the sensor is kept, so the sensor has to outlive this source.
SimSensorSource::SimSensorSource(outside::SimSensor& sensor)
    : sensor_(sensor)
{
}

// Defined here rather than in the header because settings_ holds a type the header only declares,
// and deleting it needs the full definition.
SimSensorSource::~SimSensorSource() = default;

// Size and exposure are 16-bit values split over two registers, so a high byte of 0x02 and a low
// byte of 0x80 give 640. Nothing is checked here: draw refuses a size out of range.
ChartParams SimSensorSource::chartParams() const
{
    const int id = outside::SimSensor::SensorId;
    ChartParams p;
    p.width = (sensor_.read(id, reg::kWidthHigh) & 0xFF) << 8 | (sensor_.read(id, reg::kWidthLow) & 0xFF);
    p.height = (sensor_.read(id, reg::kHeightHigh) & 0xFF) << 8 | (sensor_.read(id, reg::kHeightLow) & 0xFF);
    p.exposure
        = (sensor_.read(id, reg::kExposureHigh) & 0xFF) << 8 | (sensor_.read(id, reg::kExposureLow) & 0xFF);
    p.gain = sensor_.read(id, reg::kGain) & 0xFFFF;
    // A pattern number outside 0 to 3 falls back to the chart, so the cast below can't make an
    // invalid enumerator.
    const int pattern = sensor_.read(id, reg::kPattern);
    p.pattern = pattern >= 0 && pattern <= 3 ? static_cast<Pattern>(pattern) : Pattern::Chart;
    // Only next moves the index on, so picture shows the mark where the coming frame will have it.
    p.frameIndex = frameIndex_;
    p.arrayWidth = reg::kArrayWidth;
    p.arrayHeight = reg::kArrayHeight;
    // Window edges have 11 bits: eight from the high register and the lowest three from the low
    // one. High 0x50 and low 4 give 80 * 8 + 4 = 644.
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
    // The end is exclusive: a start of 100 and an end of 740 keep 640 columns if the array reaches
    // that far.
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
    // One register holds four independent switches, a bit each.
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
    // Nine signs don't fit in one register: the first eight coefficients take theirs from one
    // byte, and the ninth takes bit 0 of another, moved up to bit 8.
    const int signs = byte(reg::kMatrixSigns) | (byte(reg::kMatrixSign8) & 1) << 8;
    for (std::size_t i = 0; i < s.matrix.size(); ++i) {
        const int magnitude = byte(reg::kMatrixFirst + static_cast<int>(i));
        // The registers hold magnitudes and a set bit makes the coefficient negative. The default
        // matrix is negative at places 3, 4, 7 and 8, which is a sign word of 0x198: 0x98 in the
        // first byte and 1 in the second.
        s.matrix[i] = (signs >> i) & 1 ? -magnitude : magnitude;
    }
    return s;
}

// The format is passed on as read, and encodeFrameRows turns down numbers it doesn't know. The
// packing only matters for format 1, so the settings block is left alone for the others.
FrameEncoding SimSensorSource::encoding() const
{
    const int id = outside::SimSensor::SensorId;
    FrameEncoding e;
    e.format = sensor_.read(id, reg::kFormat);
    e.order = sensor_.read(id, reg::kOrder) & 3;
    if (e.format == 1) {
        // The block is opened on first need and then kept, hence the cast in a const method. While
        // it can't be opened, each call for format 1 tries again.
        std::unique_ptr<platform::SharedBlock>& settings = const_cast<SimSensorSource*>(this)->settings_;
        if (!settings)
            settings = platform::SharedBlock::openExisting(kSettingsName);
        // The block must reach past the second word, which ends at byte 1008, before either word
        // is read.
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

// Prepares all that Rows hands out, so it must succeed before a Rows is used. The settings have to
// be configured before prepareRows, and that has to run before rowKeys and applyRow.
bool SimSensorSource::draw(const ChartParams& p, bool yuv)
{
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxSimulatedSide || p.height > kMaxSimulatedSide)
        return false;
    chart_ = chartRows(p);
    control_.configure(imageControl());
    lens_ = control_.settings().lensOn;
    // Without lens shading the rows stay R, G, B even for YUV output, and the encoder converts
    // them.
    yuvRows_ = lens_ && yuv;
    controlled_.resize(chart_.rows.size());
    lensKeys_.resize(chart_.rows.size());
    if (lens_) {
        control_.prepareRows(chart_.geometry, yuvRows_ ? yuvOfPixel : nullptr);
        for (std::size_t k = 0; k < chart_.rows.size(); ++k)
            control_.rowKeys(chart_.rows[k].data(), static_cast<std::size_t>(p.width), lensKeys_[k]);
        lensRow_.resize(static_cast<std::size_t>(p.width));
        // Ids are numbered afresh for each frame, so a row left from the last frame could
        // otherwise pass for one of this frame with the same id.
        lensRowMade_ = -1;
        // Ids by chart row and lens step, numbered as they come.
        lensIdOf_.assign(chart_.rows.size() * ImageControl::kLensSteps, -1);
        lensRowId_.resize(chart_.rowOf.size());
        int ids = 0;
        for (std::size_t y = 0; y < lensRowId_.size(); ++y) {
            // The table has kLensSteps places per chart row: chart row 2 at step 10 uses place 2 *
            // 4096 + 10 = 8202. The reference lets the new id be written back.
            int& id = lensIdOf_[static_cast<std::size_t>(chart_.rowOf[y]) * ImageControl::kLensSteps
                + static_cast<std::size_t>(control_.rowStep(static_cast<int>(y)))];
            if (id < 0)
                id = ids++;
            lensRowId_[y] = id;
        }
    } else if (!control_.isIdentity()) {
        // With the lens off a pixel's result doesn't depend on its row, so each distinct chart row
        // is converted once, as a picture one row high.
        for (std::size_t k = 0; k < chart_.rows.size(); ++k) {
            controlled_[k] = chart_.rows[k];
            control_.apply(controlled_[k].data(), p.width, 1, chart_.geometry);
        }
    }
    return true;
}

// Equal ids promise equal pixels, which is what lets the encoder copy a finished row instead of
// making it again.
int SimSensorSource::Rows::id(int y)
{
    const std::size_t at = static_cast<std::size_t>(y);
    return source_.lens_ ? source_.lensRowId_[at] : source_.chart_.rowOf[at];
}

// Keeps a single made row, so the pointer holds only until a row with another id is asked for.
const std::uint32_t* SimSensorSource::lensRow(int y)
{
    // A Bayer frame asks again for the row of the other parity, mostly the next one.
    const int id = lensRowId_[static_cast<std::size_t>(y)];
    if (id != lensRowMade_) {
        const auto k = static_cast<std::size_t>(chart_.rowOf[static_cast<std::size_t>(y)]);
        control_.applyRow(chart_.rows[k].data(), lensKeys_[k], y, lensRow_.data());
        lensRowMade_ = id;
    }
    return lensRow_.data();
}

// Null sends the encoder on to packedRow, and from there to row.
const std::uint32_t* SimSensorSource::Rows::yuvRow(int y)
{
    SimSensorSource& s = source_;
    if (!s.yuvRows_)
        return nullptr;
    return s.lensRow(y);
}

const std::uint32_t* SimSensorSource::Rows::packedRow(int y)
{
    SimSensorSource& s = source_;
    if (!s.lens_ || s.yuvRows_)
        return nullptr;
    return s.lensRow(y);
}

// Not asked while the rows are Y, U, V: the YUV output takes yuvRow.
const std::uint8_t* SimSensorSource::Rows::row(int y)
{
    SimSensorSource& s = source_;
    if (const std::uint32_t* packed = packedRow(y)) {
        // The packed words are spread into a shared buffer of bytes, which the next call
        // overwrites.
        s.rgbRow_.resize(s.lensRow_.size() * 3);
        for (std::size_t x = 0; x < s.lensRow_.size(); ++x) {
            s.rgbRow_[x * 3] = static_cast<std::uint8_t>(packed[x]);
            s.rgbRow_[x * 3 + 1] = static_cast<std::uint8_t>(packed[x] >> 8);
            s.rgbRow_[x * 3 + 2] = static_cast<std::uint8_t>(packed[x] >> 16);
        }
        return s.rgbRow_.data();
    }
    const auto k = static_cast<std::size_t>(s.chart_.rowOf[static_cast<std::size_t>(y)]);
    // controlled_ is filled only when the settings change something; otherwise the chart's own
    // rows serve.
    return s.control_.isIdentity() ? s.chart_.rows[k].data() : s.controlled_[k].data();
}

std::vector<std::uint8_t> SimSensorSource::picture()
{
    const ChartParams p = chartParams();
    // Drawn without the YUV form, since row can't give R, G, B from rows already turned into Y, U,
    // V.
    if (!draw(p))
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(p.width) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * static_cast<std::size_t>(p.height));
    Rows rows(*this);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(rows.row(y), rowBytes, rgb.data() + static_cast<std::size_t>(y) * rowBytes);
    return rgb;
}

bool SimSensorSource::next(Frame& frame)
{
    const ChartParams p = chartParams();
    // The encoding is read before drawing because format 0 decides whether lens rows are made as
    // Y, U, V.
    const FrameEncoding e = encoding();
    const bool drawn = draw(p, e.format == 0);
    // The frame index and the sensor's counter move on even when the size was refused and no frame
    // comes out.
    ++frameIndex_;
    sensor_.advanceFrameCounter();
    if (!drawn)
        return false;
    Rows rows(*this);
    // The result needn't be looked at here: a refused format leaves the bytes empty, which the
    // return below reports.
    encodeFrameRows(rows, p.width, p.height, e, frame.bytes);
    frame.dataLength = static_cast<std::uint32_t>(frame.bytes.size());
    return !frame.bytes.empty();
}

} // namespace grabline
