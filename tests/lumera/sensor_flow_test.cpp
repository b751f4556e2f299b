// Frames of the simulated sensor in every output format through the intake and the pipeline
// into the display buffer.
#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "ImageProc/ImgProc/bayer_demosaic.h"
#include "ImageProc/ImgProc/bayer_geometry.h"
#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "ImageProc/ImgProc/pixel_formats.h"
#include "ImageProc/ImgProc/raw_samples.h"
#include "ImageProc/ImgProc/resampling.h"
#include "ImageProc/ImgProc/uv_denoise_filter.h"
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"
#include "lumera/pipeline_routines.h"
#include "outside/grabline/grabline.h"
#include "outside/grabline/sim_sensor_source.h"
#include "outside/plinthif/plinthif.h"
#include "outside/rbuscore/sim_sensor.h"
#include "tests/lumera/engine_fixture.h"
#include "tests/support/wait.h"

namespace lumera::test {
namespace {

using grabline::Frame;
namespace reg = grabline::reg;
// Runs the simulated sensor, its frame source, the engine's intake and its pipeline end to end. A
// test sets the sensor's registers and the engine's settings words, takes a frame from the source,
// delivers its bytes and reads the display buffer. Most image checks build the expected picture by
// calling the imgproc routine directly on the same bytes and flipping it. The sensor and the
// engine are configured separately, so the two have to be kept in step, and a few tests let them
// disagree on purpose. The processed-frame counter runs on within a test, so expected counts
// include earlier deliveries.
constexpr int kSensor = outside::SimSensor::SensorId;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// 64 x 3 = 192 is a multiple of 4, so rows have no fill bytes and the image is exactly 9216 bytes.
// A width that needs padding would break the plain buffer comparisons.
constexpr std::size_t imageBytes = kWidth * kHeight * 3;

// Adds the sensor side to the engine fixture. The steps of a test are select(), further settings
// words, next() and deliver(), after which display() gives the result.
class SensorFlowTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        sensor = outside::SimSensor::instance();
        // Stops the setup before the pointer is dereferenced to build the source.
        ASSERT_TRUE(sensor);
        source = std::make_unique<grabline::SimSensorSource>(*sensor);
        setSensorSize(kWidth, kHeight);
    }
    // Splits each size over a high and a low register; 64 becomes 0 and 64. Only the sensor learns
    // of it: the engine's size words stay as they are until configure() is called.
    void setSensorSize(int width, int height)
    {
        sensor->write(kSensor, reg::kWidthHigh, width >> 8);
        sensor->write(kSensor, reg::kWidthLow, width & 0xFF);
        sensor->write(kSensor, reg::kHeightHigh, height >> 8);
        sensor->write(kSensor, reg::kHeightLow, height & 0xFF);
    }
    // Selects the output on the sensor and tells the engine the same, as a register file does.
    void select(int format, int order)
    {
        sensor->write(kSensor, reg::kFormat, format);
        sensor->write(kSensor, reg::kOrder, order);
        // Passes the constant test size, not the one last given to setSensorSize(), so a test that
        // changes the sensor's size has to call configure() itself.
        configure(format, kWidth, kHeight);
        setWord(vs::kComponentOrder, order);
    }
    Frame next()
    {
        Frame frame;
        // A fatal assertion cannot be used in a function that returns a value. A failed read is
        // recorded and the test goes on with whatever the frame holds.
        EXPECT_TRUE(source->next(frame));
        return frame;
    }
    // Returns a copy, so a picture kept from one frame can be compared after later deliveries have
    // overwritten the buffer.
    std::vector<std::uint8_t> display() const
    {
        const std::uint8_t* d = engine->buffers().display();
        return { d, d + imageBytes };
    }

    // Borrowed from SimSensor::instance() and not owned; the source below is built on the same
    // object.
    outside::SimSensor* sensor = nullptr;
    std::unique_ptr<grabline::SimSensorSource> source;
};

// The display image the pipeline must show for a frame: the routine's output turned upside down.
std::vector<std::uint8_t> expectedDisplay(const std::function<void(std::uint8_t*)>& convert)
{
    // The 64 spare bytes keep a write slightly past the image inside the vector. They are cut off
    // at the end, so that the size matches that of display().
    std::vector<std::uint8_t> image(imageBytes + 64, 0);
    convert(image.data());
    imgproc::FlipRgb24VerticalMmx(image.data(), kWidth, kHeight);
    image.resize(imageBytes);
    return image;
}

TEST_F(SensorFlowTest, YuvInEveryOrderMatchesTheConverter)
{
    for (int order = 0; order < 4; ++order) {
        select(0, order);
        Frame frame = next();
        const auto expected = expectedDisplay([&](std::uint8_t* out) {
            imgproc::Yuv422ToRgb24(frame.bytes.data(), out, kWidth, kHeight, order);
        });
        deliver(frame.bytes);
        EXPECT_EQ(display(), expected) << "order " << order;
    }
    // One count for each of the four orders.
    EXPECT_EQ(word(vs::kProcessedFrames), 4);
}

TEST_F(SensorFlowTest, BayerInEveryPhaseMatchesTheDemosaic)
{
    // The three routines take the phase differently. Bilinear wants its two bits apart, so phase 2
    // becomes 1 and 0; replicate takes the number as it is; the grey conversion ignores it, and
    // its picture must still match in all four phases.
    const struct {
        int select;
        std::function<void(const std::uint8_t*, std::uint8_t*, int)> convert;
    } conversions[] = {
        { 4,
            [](const std::uint8_t* raw, std::uint8_t* out, int p) {
                imgproc::BayerToRgb24Bilinear(raw, out, kWidth, kHeight, (p >> 1) & 1, p & 1);
            } },
        { 0x81,
            [](const std::uint8_t* raw, std::uint8_t* out, int p) {
                imgproc::BayerToRgb24Replicate(raw, out, kWidth, kHeight, p);
            } },
        { 0,
            [](const std::uint8_t* raw, std::uint8_t* out, int) {
                imgproc::RawCellsToGreyRgb24(raw, out, kWidth, kHeight);
            } },
    };
    for (const auto& c : conversions)
        for (int phase = 0; phase < 4; ++phase) {
            select(1, phase);
            setWord(vs::kBayerConversionSelect, c.select);
            Frame frame = next();
            // Raw frames in this layout have one byte per pixel, 3072 in all.
            ASSERT_EQ(frame.dataLength, static_cast<std::uint32_t>(kWidth * kHeight));
            const auto expected
                = expectedDisplay([&](std::uint8_t* out) { c.convert(frame.bytes.data(), out, phase); });
            deliver(frame.bytes);
            EXPECT_EQ(display(), expected) << "select " << c.select << " phase " << phase;
        }
}

TEST_F(SensorFlowTest, DenoiseAndSharpeningDemosaicsRun)
{
    const struct {
        int select;
        std::function<void(std::uint8_t*, std::uint8_t*)> convert;
    } cases[] = {
        { 0x33,
            [](std::uint8_t* raw, std::uint8_t* out) {
                // UVDenoiseProcess takes no parameters of its own, so they have to be set by this
                // call before it runs.
                imgproc::UVDenoiseSetParams(0, 0, 0, 0, 0, 0);
                imgproc::UVDenoiseProcess(raw, out, kWidth, kHeight);
            } },
        { 2,
            [](std::uint8_t* raw, std::uint8_t* out) {
                // The stage reads its settings through a ViewerState. This one is a separate block
                // of zeros, so the comparison holds only while the engine's own sharpening
                // settings have the same effect as zeros.
                std::vector<std::uint8_t> words(kViewerStateWords * 4, 0);
                BayerSharpenStage(
                    raw, out, kWidth, kHeight, ViewerState(reinterpret_cast<std::int32_t*>(words.data())));
            } },
    };
    for (const auto& c : cases) {
        select(1, 0);
        setWord(vs::kBayerConversionSelect, c.select);
        Frame frame = next();
        // Both conversions take the raw data through a non-const pointer, so they work on a copy
        // and the engine gets the frame as the sensor sent it.
        auto raw = frame.bytes;
        const auto expected = expectedDisplay([&](std::uint8_t* out) { c.convert(raw.data(), out); });
        deliver(frame.bytes);
        EXPECT_EQ(display(), expected) << c.select;
        // Two black pictures would be equal as well; this rules that out.
        EXPECT_NE(display(), std::vector<std::uint8_t>(imageBytes, 0));
    }
    select(1, 0);
    setWord(vs::kBayerConversionSelect, 3); // with the edge rows rebuilt
    Frame frame = next();
    deliver(frame.bytes);
    // Select 3 is not compared with a reference, only counted: two frames from the loop and this
    // one.
    EXPECT_EQ(word(vs::kProcessedFrames), 3);
}

TEST_F(SensorFlowTest, PackedRawIsReducedBeforeConversion)
{
    // Layout 1 keeps the high eight bits and layout 2 the low eight; sample width 0 stands for
    // 10-bit and 1 for 12-bit samples.
    const struct {
        std::int32_t layout, sampleWidth;
        std::function<void(std::uint8_t*, int)> reduce;
    } cases[] = {
        { 1, 0, [](std::uint8_t* f, int n) { imgproc::Raw10ToHigh8Bit(f, n); } },
        { 2, 0, [](std::uint8_t* f, int n) { imgproc::Raw10ToLow8Bit(f, n); } },
        { 1, 1, [](std::uint8_t* f, int n) { imgproc::Raw12ToHigh8Bit(f, n); } },
        { 2, 1, [](std::uint8_t* f, int n) { imgproc::Raw12ToLow8Bit(f, n); } },
    };
    // Format 1 is expected to have one byte per pixel. Packed samples take more, so with the
    // length check on these frames would be dropped.
    setWord(vs::kLengthCheck, 0);
    for (const auto& c : cases) {
        select(1, 0);
        setWord(vs::kBayerConversionSelect, 0x81);
        setWord(vs::kRawDataLayout, c.layout);
        setWord(vs::kRawSampleWidth, c.sampleWidth);
        // Taken after the layout words are set: with the same sensor registers, the frame now has
        // to be longer than the 3072 bytes of the plain Bayer case.
        Frame frame = next();
        ASSERT_GT(frame.dataLength, static_cast<std::uint32_t>(kWidth * kHeight));
        // The reduction works in place. It is done on a copy, since the engine has to receive the
        // frame still packed.
        auto reduced = frame.bytes;
        c.reduce(reduced.data(), static_cast<int>(reduced.size()));
        const auto expected = expectedDisplay([&](std::uint8_t* out) {
            imgproc::BayerToRgb24Replicate(reduced.data(), out, kWidth, kHeight, 0);
        });
        deliver(frame.bytes);
        EXPECT_EQ(display(), expected) << c.layout << "/" << c.sampleWidth;
    }
}

TEST_F(SensorFlowTest, UnpackedRawGoesThroughTheWorkBuffer)
{
    setWord(vs::kLengthCheck, 0);
    select(1, 0);
    setWord(vs::kRawDataLayout, 21); // 16-bit little-endian samples
    int processed = 0;
    // Runs the work-buffer path with five conversion choices. Pictures are not compared here, only
    // the length word and the count.
    for (int select : { 0x81, 2, 3, 0x33, 4 }) {
        setWord(vs::kBayerConversionSelect, select);
        Frame frame = next();
        deliver(frame.bytes);
        // 64 x 48 / 4 x 8 = 6144, two bytes per pixel: the word keeps the length of the samples as
        // delivered, not of the reduced ones.
        EXPECT_EQ(word(vs::kDataLength), kWidth * kHeight / 4 * 8) << select;
        EXPECT_EQ(word(vs::kProcessedFrames), ++processed) << select;
    }
}

TEST_F(SensorFlowTest, PackedRgbFormatsMatchTheirConverters)
{
    // The lambdas give the four converters one signature, so that the loop can pass the order as a
    // plain number. Each format is run in all four orders.
    const struct {
        int format;
        std::function<void(const std::uint8_t*, std::uint8_t*, int)> convert;
    } cases[] = {
        { 2,
            [](const std::uint8_t* f, std::uint8_t* out, int o) {
                imgproc::Rgb565ToRgb24(f, out, kWidth, kHeight, o);
            } },
        { 4,
            [](const std::uint8_t* f, std::uint8_t* out, int o) {
                imgproc::Rgb555ToRgb24(f, out, kWidth, kHeight, o);
            } },
        { 3,
            [](const std::uint8_t* f, std::uint8_t* out, int o) {
                imgproc::Rgb422ToRgb24(f, out, kWidth, kHeight, o);
            } },
        { 5,
            [](const std::uint8_t* f, std::uint8_t* out, int o) {
                imgproc::Rgb444ToRgb24(f, out, kWidth, kHeight, o);
            } },
    };
    for (const auto& c : cases)
        for (int order = 0; order < 4; ++order) {
            select(c.format, order);
            Frame frame = next();
            const auto expected
                = expectedDisplay([&](std::uint8_t* out) { c.convert(frame.bytes.data(), out, order); });
            deliver(frame.bytes);
            EXPECT_EQ(display(), expected) << c.format << "/" << order;
        }
}

std::vector<std::uint8_t> decoded(const std::vector<std::uint8_t>& jpeg)
{
    // A fatal assertion in here leaves only the lambda. The failure is recorded, and the caller
    // still gets a picture back, which may be black.
    return expectedDisplay([&](std::uint8_t* out) {
        ASSERT_EQ(
            imgproc::DecodeJpegBufferIjl(out, imageBytes, jpeg.data(), static_cast<int>(jpeg.size())), 1);
    });
}

TEST_F(SensorFlowTest, JpegFramesAreDecoded)
{
    select(6, 0);
    Frame frame = next();
    const auto jpeg = frame.bytes;
    frame.bytes.resize(frame.bytes.size() + 100, 0x00); // the driver buffer holds more than the stream
    // Passes the buffer size and the stream length separately, so the 100 extra bytes count as
    // buffer but not as data.
    deliver(frame.bytes.data(), static_cast<std::uint32_t>(frame.bytes.size()), frame.dataLength);
    EXPECT_EQ(display(), decoded(jpeg));
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
}

TEST_F(SensorFlowTest, BrokenJpegFramesKeepThePreviousImage)
{
    select(6, 0);
    Frame good = next();
    deliver(good.bytes);
    const auto shown = display();
    // The cases fail at different stages. The first two have no valid start or end marker. The
    // other two keep both markers: one has bytes 2 to 39 overwritten, the other keeps its first
    // 200 bytes and the final marker but loses what lies between.
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        { "no start marker", [](std::vector<std::uint8_t>& f) { f[1] = 0x00; } },
        { "no end marker", [](std::vector<std::uint8_t>& f) { f.erase(f.end() - 2, f.end()); } },
        { "corrupt header",
            [](std::vector<std::uint8_t>& f) { std::fill(f.begin() + 2, f.begin() + 40, 0xFF); } },
        { "cut short", [](std::vector<std::uint8_t>& f) { f.erase(f.begin() + 200, f.end() - 2); } },
    };
    // Each still counts as a processed frame and is reported to the host.
    host.take();
    // Starts at 1 because the good frame has already been counted.
    std::int32_t processed = 1;
    for (const auto& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        auto frame = good.bytes;
        c.damage(frame);
        deliver(frame);
        EXPECT_EQ(word(vs::kProcessedFrames), ++processed) << c.what;
        EXPECT_EQ(host.take(), (std::vector<Message>{ { platform::WM_USER, kHostFrameProcessed, processed } }))
            << c.what;
        // The busy mark has to be released after a failed decode as well.
        EXPECT_EQ(word(vs::kPipelineBusy), 0);
        EXPECT_EQ(display(), shown) << c.what;
    }
}

TEST_F(SensorFlowTest, JpegOfAnotherSizeIsDecodedWithinTheBuffers)
{
    select(6, 0);
    auto jpeg = next().bytes;
    // The size words say half the height: the stream is decoded all the same (it fits the
    // buffers) and the frame goes on to the display.
    configure(6, kWidth, kHeight / 2);
    // Clears the picture area, so any non-zero byte found below was written by this delivery.
    std::memset(engine->buffers().display(), 0, imageBytes);
    deliver(jpeg);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(host.count(platform::WM_USER, kHostBadDelivery), 0);
    const std::uint8_t* d = engine->buffers().display();
    // Only the first half is searched, which is the 64 x 24 image that the size words describe.
    EXPECT_TRUE(std::any_of(d, d + imageBytes / 2, [](std::uint8_t v) { return v != 0; }));
}

TEST_F(SensorFlowTest, JpegWithSideDataIsReassembledAndDecoded)
{
    select(6, 0);
    const auto jpeg = next().bytes;
    // The packet goes in after the first 20 stream bytes. The offset has to stay below 256, as the
    // table built below fills only its low byte.
    constexpr std::size_t split = 20;
    const std::vector<std::uint8_t> payload = { 1, 2, 3, 4, 5, 6, 7, 8 };
    std::vector<std::uint8_t> frame(jpeg.begin(), jpeg.begin() + split);
    // The last two bytes are the length word, the payload's 8 plus 2.
    const std::vector<std::uint8_t> packet
        = { 0xFF, 0xEE, 0x00, 0x00, static_cast<std::uint8_t>(payload.size() + 2) };
    frame.insert(frame.end(), packet.begin(), packet.end());
    // Starts at the second payload byte because the packet's data is counted from the low byte of
    // the length word, which takes the place of the first. That makes 5 + 7 + 2 = 14 bytes, the 8
    // + 6 a packet takes, so the stream resumes at offset 34.
    frame.insert(frame.end(), payload.begin() + 1, payload.end());
    frame.insert(frame.end(), { 0, 0 }); // a packet takes n + 6 bytes
    frame.insert(frame.end(), jpeg.begin() + split, jpeg.end());
    const std::size_t table = frame.size();
    // The table's one entry is the packet's offset as three bytes, high byte first; three zero
    // bytes follow it.
    frame.insert(frame.end(), { 0, 0, static_cast<std::uint8_t>(split), 0, 0, 0 });
    frame.insert(frame.end(),
        { 0x01, 0x00, 0x00, static_cast<std::uint8_t>(table >> 16), static_cast<std::uint8_t>(table >> 8),
            static_cast<std::uint8_t>(table) });
    // Only the engine is switched to format 7. The sensor stays at 6, since the frame is built
    // here from its plain JPEG.
    configure(7, kWidth, kHeight);
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(display(), decoded(jpeg));
    std::uint32_t packets;
    // Byte 12 of the work buffer's header holds the packet count.
    std::memcpy(&packets, engine->buffers().work() + 12, 4);
    EXPECT_EQ(packets, 1u);

    // Stream-out of the side-data buffer as the unpacking left it.
    setWord(vs::kStreamOutOn, 1);
    setWord(vs::kStreamOutBind, 1);
    setWord(vs::kStreamOutKind, 2);
    // The 64 header bytes and the first 640 bytes behind them.
    setWord(vs::kStreamOutBytes, 64 + 640);
    deliver(frame);
    const std::uint32_t* header = GetZTIF_pUserHeader();
    ASSERT_TRUE(header);
    // This is the length of the whole delivered frame, not the 704 bytes streamed out.
    EXPECT_EQ(header[0], frame.size());
    EXPECT_EQ(header[1], 2u);
    EXPECT_EQ(0, std::memcmp(GetZTIF_pVideoStream(), engine->buffers().work(), 64 + 640));
    setWord(vs::kStreamOutOn, 0);

    // The table offset now points into the middle of the stream: nothing unpacks, the previous
    // image goes on, and the frame counts and is reported.
    const auto before = display();
    frame[frame.size() - 1] ^= 0x40;
    // Drops the messages of the two earlier deliveries, so that exactly one is left to compare.
    host.take();
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 3);
    EXPECT_EQ(host.take(), (std::vector<Message>{ { platform::WM_USER, kHostFrameProcessed, 3 } }));
    EXPECT_EQ(display(), before);
}

TEST_F(SensorFlowTest, JpegInFixedLinesIsCompactedAndDecoded)
{
    select(6, 0);
    const auto jpeg = next().bytes;
    constexpr int stride = 64;
    std::vector<std::uint8_t> frame;
    int lines = 0;
    // Each line carries up to 62 stream bytes behind its two count bytes, so the position moves on
    // by 62 while the frame grows by 64.
    for (std::size_t at = 0; at < jpeg.size(); at += stride - 2, ++lines) {
        const std::size_t n = std::min<std::size_t>(stride - 2, jpeg.size() - at);
        // Lines are filled up with 0xFF. In the short last line only the count tells the data from
        // the filling.
        std::vector<std::uint8_t> line(stride, 0xFF);
        line[0] = static_cast<std::uint8_t>(n >> 8);
        line[1] = static_cast<std::uint8_t>(n);
        std::copy_n(jpeg.begin() + static_cast<std::ptrdiff_t>(at), n, line.begin() + 2);
        frame.insert(frame.end(), line.begin(), line.end());
    }
    // Format 8 is set for the engine alone; the sensor delivered an ordinary JPEG that was cut
    // into lines here.
    configure(8, kWidth, kHeight);
    setWord(vs::kJpegLineLayout, 4);
    setWord(vs::kJpegLineStride, stride);
    setWord(vs::kJpegLineCount, lines + 1000); // more lines than the frame holds
    deliver(frame);
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    EXPECT_EQ(display(), decoded(jpeg));
}

// The sensor's encoders and the engine's converters agree: the shown picture is the chart (chroma
// sharing of RGB 4:2:2 and JPEG blur the bar edges).
TEST_F(SensorFlowTest, ShownPictureIsTheSensorsChart)
{
    sensor->write(kSensor, reg::kPattern, 1); // colour bars
    // Read after the pattern register is written, so that the chart is drawn from the same
    // settings as the frames.
    grabline::ChartParams params = source->chartParams();
    auto chart = grabline::renderChart(params); // R, G, B top row first
    const struct {
        int format, order, bayerSelect;
        // The largest mean difference per colour byte. The Bayer case uses select 0x81 because 0
        // would give the grey picture, which cannot match a colour chart.
        double tolerance;
    } cases[] = { { 0, 0, 0, 3.0 }, { 0, 3, 0, 3.0 }, { 1, 2, 0x81, 3.0 }, { 2, 1, 0, 3.0 },
        { 3, 2, 0, 12.0 }, { 4, 0, 0, 4.0 }, { 5, 3, 0, 8.0 }, { 6, 0, 0, 12.0 } };
    for (const auto& c : cases) {
        select(c.format, c.order);
        setWord(vs::kBayerConversionSelect, c.bayerSelect);
        Frame frame = next();
        deliver(frame.bytes);
        const auto shown = display();
        double error = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const int want = chart[(static_cast<std::size_t>(y) * kWidth + x) * 3 + ch];
                    // The display holds the bottom row first and B, G, R within a pixel, so both
                    // the row and the channel are mirrored. The red of the chart's top left pixel,
                    // byte 0, is compared with byte 47 x 64 x 3 + 2 = 9026.
                    const int got
                        = shown[(static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 3 + (2 - ch)];
                    error += std::abs(want - got);
                }
        EXPECT_LT(error / static_cast<double>(imageBytes), c.tolerance) << c.format << "/" << c.order;
    }
}

TEST_F(SensorFlowTest, EveryFormatIsTakenInAndCounted)
{
    const struct {
        int format, order;
    } cases[] = { { 0, 0 }, { 0, 3 }, { 1, 1 }, { 2, 2 }, { 3, 0 }, { 3, 3 }, { 4, 1 }, { 5, 0 }, { 5, 2 },
        { 6, 0 } };
    int processed = 0;
    for (const auto& c : cases) {
        select(c.format, c.order);
        Frame frame = next();
        deliver(frame.bytes);
        EXPECT_EQ(word(vs::kProcessedFrames), ++processed) << c.format;
        EXPECT_EQ(word(vs::kDataLength), static_cast<std::int32_t>(frame.dataLength));
        // Neither message list is emptied in the loop, so the counts grow with the frames. A lost
        // or doubled notice shows at the frame where it happens.
        EXPECT_EQ(dialog.count(kFrameNotice, 0), processed);
        EXPECT_EQ(host.count(platform::WM_USER, kHostFrameProcessed), processed);
    }
}

TEST_F(SensorFlowTest, ARegisterWriteChangesTheDisplayedFrame)
{
    select(0, 0);
    Frame frame = next();
    deliver(frame.bytes);
    const auto bright = display();
    sensor->write(kSensor, reg::kExposureHigh, 0x00);
    sensor->write(kSensor, reg::kExposureLow, 0x80); // a quarter of nominal
    // The frame has to be taken again: the earlier one still carries the old exposure.
    frame = next();
    deliver(frame.bytes);
    const auto dark = display();
    const auto sum
        = [](const std::vector<std::uint8_t>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    // A quarter of the exposure should give roughly a quarter of the sum; 0.4 leaves room for
    // values that do not scale exactly.
    EXPECT_LT(sum(dark), sum(bright) * 0.4);
    sensor->write(kSensor, reg::kPattern, 3);
    frame = next();
    deliver(frame.bytes);
    EXPECT_NE(display(), dark);
}

TEST_F(SensorFlowTest, SizeChangeOfTheSensorFollowsTheSettingsWords)
{
    select(0, 0);
    Frame frame = next();
    deliver(frame.bytes);
    setSensorSize(32, 16);
    frame = next();
    // At two bytes per pixel the frame has 1024 bytes where 6144 are expected. The same bytes are
    // accepted below once the size words agree.
    deliver(frame.bytes); // the engine still expects 64 x 48: dropped by the length check
    EXPECT_EQ(word(vs::kProcessedFrames), 1);
    configure(0, 32, 16);
    deliver(frame.bytes);
    EXPECT_EQ(word(vs::kProcessedFrames), 2);
    EXPECT_EQ(engine->frameWidth(), 32);
}

TEST_F(SensorFlowTest, SensorFrameRateReadsTheDriverCounter)
{
    std::int64_t now = 0;
    // The test moves the time by hand, which makes the measured intervals exact.
    engine->setClock([&] { return now; });
    select(0, 0);
    setWord(vs::kDriverRevision, 772);
    // Format 0 at this size takes 6144 bytes, which falls into the smallest resolution code.
    setWord(vs::kDriverResCode,
        static_cast<std::int32_t>(DriverResCodeForBytes(RawSizeForResCode(0, kWidth, kHeight))));
    Frame frame = next();
    now = 1000;
    deliver(frame.bytes); // first measure
    // Only the last of these 19 frames is delivered, so the driver's count moves by 19 between two
    // deliveries while the engine's moves by one.
    for (int i = 0; i < 19; ++i)
        frame = next(); // frames the engine never sees still count at the driver
    now = 2000;
    deliver(frame.bytes);
    // 19 driver frames in 1000 ms give 52 after the integer division. The engine processed one
    // frame in that time, hence the full 1000 below.
    EXPECT_EQ(word(vs::kSensorFrameMs), 1000 / 19);
    EXPECT_EQ(word(vs::kProcessedFrameMs), 1000);
}

TEST_F(SensorFlowTest, DriverThreadFeedsTheEngine)
{
    select(0, 0);
    // OnFrameCaptured is handed over without an engine, so the current one has to be set before
    // the driver starts.
    CaptureEngine::setCurrent(engine.get());
    grabline::setFrameSource(nullptr);
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, OnFrameCaptured), 0);
    // Bounded generously: on a loaded machine the driver thread may get little time.
    zt::test::pumpUntil([&] { return word(vs::kProcessedFrames) >= 3; }, std::chrono::seconds(20));
    // Stops the driver while the engine is still the current one; clearing that first could leave
    // a late frame without an engine. The wait's result is not checked, so a timeout gets here too
    // and shows in the counts below.
    FinishZTDXDriver();
    // Delivers the notices still waiting in the queue before they are counted.
    platform::dispatchPendingMessages();
    CaptureEngine::setCurrent(nullptr);
    // How many frames arrive depends on timing, so only lower bounds are checked.
    EXPECT_GE(word(vs::kProcessedFrames), 3);
    EXPECT_GE(dialog.count(kFrameNotice, 0), 1);
    EXPECT_EQ(word(vs::kIntakeBusy), 0);
}

} // namespace
} // namespace lumera::test
