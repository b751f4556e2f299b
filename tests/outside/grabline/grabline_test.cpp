// The capture driver stand-in: frames of the simulated sensor, the delivery thread, the length
// check and the stop.
#include "outside/grabline/grabline.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "outside/grabline/sim_sensor_source.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/shared_block.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace grabline {
namespace {

using namespace std::chrono_literals;
// Its 20 s bound is generous: on a loaded machine the capture thread may get little time.
using zt::test::pumpUntil;

constexpr int kSensor = outside::SimSensor::SensorId;

class SimSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensor = outside::SimSensor::instance();
        ASSERT_TRUE(sensor);
    }
    // Each size is split over a high and a low byte register: 320 is 0x140, written as 0x01 and
    // 0x40. Take no frame between the four writes, or it would see a mix of old and new sizes.
    void setSize(int width, int height)
    {
        sensor->write(kSensor, reg::kWidthHigh, width >> 8);
        sensor->write(kSensor, reg::kWidthLow, width & 0xFF);
        sensor->write(kSensor, reg::kHeightHigh, height >> 8);
        sensor->write(kSensor, reg::kHeightLow, height & 0xFF);
    }
    zt::test::TestEnv env;
    outside::SimSensor* sensor = nullptr;
};

TEST_F(SimSourceTest, RegistersSelectSizeAndFormat)
{
    SimSensorSource source(*sensor);
    Frame frame;
    ASSERT_TRUE(source.next(frame));
    EXPECT_EQ(frame.dataLength, 640u * 480 * 2); // reset: 640 x 480 YUV
    setSize(320, 240);
    const struct {
        int format;
        // Format 1 carries one byte per pixel, 76800 for 320 x 240; the other five carry two,
        // 153600.
        std::uint32_t length;
    } cases[] = { { 0, 320 * 240 * 2 }, { 1, 320 * 240 }, { 2, 320 * 240 * 2 }, { 3, 320 * 240 * 2 },
        { 4, 320 * 240 * 2 }, { 5, 320 * 240 * 2 } };
    for (const auto& c : cases) {
        sensor->write(kSensor, reg::kFormat, c.format);
        ASSERT_TRUE(source.next(frame));
        EXPECT_EQ(frame.dataLength, c.length) << c.format;
        EXPECT_EQ(frame.bytes.size(), c.length);
    }
    sensor->write(kSensor, reg::kFormat, 6);
    ASSERT_TRUE(source.next(frame));
    // FF D8 is the JPEG start-of-image marker. The compressed length depends on the picture, so
    // this format is checked by its first bytes instead of sitting in the table.
    EXPECT_EQ(frame.bytes[0], 0xFF);
    EXPECT_EQ(frame.bytes[1], 0xD8);
    sensor->write(kSensor, reg::kFormat, 9); // no such output
    EXPECT_FALSE(source.next(frame));
    setSize(0, 240);
    // Format 0 is put back so that the refusal below comes from the zero width and not from the
    // invalid format 9.
    sensor->write(kSensor, reg::kFormat, 0);
    EXPECT_FALSE(source.next(frame));
}

TEST_F(SimSourceTest, ExposureAndGainChangeTheDeliveredFrames)
{
    setSize(64, 32);
    sensor->write(kSensor, reg::kPattern, 3);
    sensor->write(kSensor, reg::kFormat, 1);
    SimSensorSource source(*sensor);
    Frame frame;
    ASSERT_TRUE(source.next(frame));
    EXPECT_EQ(frame.bytes[0], 128);
    sensor->write(kSensor, reg::kExposureHigh, 0x01);
    sensor->write(kSensor, reg::kExposureLow, 0x00);
    ASSERT_TRUE(source.next(frame));
    // The registers are read again for each frame, so the same source object follows the change:
    // exposure 0x0100 halves the 128 to 64.
    EXPECT_EQ(frame.bytes[0], 64);
    sensor->write(kSensor, reg::kGain, 0x40);
    ASSERT_TRUE(source.next(frame));
    // The gain works on top of the shortened exposure and lifts 64 to the top of the byte range.
    EXPECT_EQ(frame.bytes[0], 255);
}

TEST_F(SimSourceTest, ImageControlRegistersSteerThePicture)
{
    setSize(64, 32);
    sensor->write(kSensor, reg::kPattern, 1); // colour bars
    SimSensorSource source(*sensor);
    EXPECT_TRUE(source.imageControl() == ImageControlSettings{}) << "reset values are the pipeline's defaults";
    const auto bars = source.picture();
    EXPECT_EQ(bars, renderChart(source.chartParams())) << "and leave the chart as drawn";
    const auto at = [](const std::vector<std::uint8_t>& rgb, int x, int y) {
        // Rows are 64 pixels of three bytes, so this only fits pictures taken at the width set
        // above.
        const std::size_t i = (std::size_t(y) * 64 + std::size_t(x)) * 3;
        return std::vector<int>{ rgb[i], rgb[i + 1], rgb[i + 2] };
    };
    EXPECT_EQ(at(bars, 63, 0), (std::vector<int>{ 0, 0, 0 }));

    // The left half of the array: the black bar is gone, green reaches the right edge.
    sensor->write(kSensor, reg::kWindowHEndHigh, 800 >> 3);
    // At full width the eight bars are 8 pixels wide each. Half the array holds four of them, now
    // 16 wide, so x = 63 falls in the fourth bar, which is green.
    EXPECT_EQ(at(source.picture(), 63, 0), (std::vector<int>{ 0, 255, 0 }));
    sensor->write(kSensor, reg::kMirror, reg::kMirrorBit);
    EXPECT_EQ(at(source.picture(), 0, 0), (std::vector<int>{ 0, 255, 0 })) << "mirrored";
    // Mirror and window go back to their reset values, since the comparison with bars further down
    // needs every earlier change undone.
    sensor->write(kSensor, reg::kMirror, 0);
    sensor->write(kSensor, reg::kWindowHEndHigh, reg::kArrayWidth >> 3);

    // White at the left: halving blue's gain leaves red and green, the matrix off changes nothing
    // on the default matrix, gamma off darkens nothing that is full white.
    sensor->write(kSensor, reg::kBlueGain, 0x20);
    const auto warm = at(source.picture(), 0, 0);
    EXPECT_EQ(warm[0], 255);
    EXPECT_EQ(warm[1], 255);
    // The gain acts on linear light before the gamma curve, so half the light is 255 x 0.5^0.45,
    // about 187, and not 128.
    EXPECT_NEAR(warm[2], 186, 4) << "half the light of white";
    sensor->write(kSensor, reg::kBlueGain, reg::kUnityChannelGain);
    sensor->write(kSensor, reg::kMatrixControl, 0);
    EXPECT_EQ(source.picture(), bars);

    // A negative coefficient: Cr from green (-54 to +54) turns green's chroma round.
    sensor->write(kSensor, reg::kMatrixControl, 1);
    // 0x18 differs from the 0x98 written back below only in bit 7, the sign of this one
    // coefficient.
    sensor->write(kSensor, reg::kMatrixSigns, 0x18);
    // Column 28 is the middle of the fourth 8-pixel bar, clear of the edges to its neighbours.
    const auto green = at(source.picture(), 3 * 8 + 4, 0);
    EXPECT_GT(green[0], 200) << "green's red difference turned positive";

    // The frames the driver delivers carry the processed picture.
    sensor->write(kSensor, reg::kMatrixSigns, 0x98);
    sensor->write(kSensor, reg::kFormat, 1); // 8-bit Bayer B G / G R: site (1, 1) is red
    sensor->write(kSensor, reg::kPattern, 3);
    sensor->write(kSensor, reg::kRedGain, 0x80);
    Frame frame;
    ASSERT_TRUE(source.next(frame));
    EXPECT_EQ(frame.bytes[0], 128) << "blue site";
    // Byte 64 + 1 is row 1, column 1 of the 64-wide mosaic. Twice the light is about 1.37 times
    // the level, so 128 becomes roughly 175, while the blue site keeps its 128.
    EXPECT_GT(frame.bytes[64 + 1], 165) << "red site, twice the light";
}

TEST_F(SimSourceTest, EveryFrameAdvancesTheDriverCounter)
{
    SimSensorSource source(*sensor);
    const int before = sensor->read(outside::SimSensor::DriverId, outside::SimSensor::FrameCounterReg);
    Frame frame;
    for (int i = 0; i < 3; ++i)
        source.next(frame);
    // The counter register is one byte wide and wraps: from 254, three frames lead to 1.
    EXPECT_EQ(
        sensor->read(outside::SimSensor::DriverId, outside::SimSensor::FrameCounterReg), (before + 3) & 0xFF);
}

TEST_F(SimSourceTest, RawLayoutWordsSelectPackedRaw)
{
    setSize(64, 32);
    sensor->write(kSensor, reg::kFormat, 1);
    auto settings = platform::SharedBlock::createOrOpen("xxxx_VCam_Register", 16384);
    ASSERT_TRUE(settings);
    // The words start 128 bytes into the block, so word 216 is at byte 992. The pointer is valid
    // only while settings keeps the block mapped.
    auto* words = reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(settings->data()) + 128);
    SimSensorSource source(*sensor);
    const struct {
        std::int32_t layout, sampleWidth;
        std::uint32_t length;
    } cases[]
        = { { 0, 0, 64 * 32 }, { 1, 0, 64 * 32 * 5 / 4 }, { 16, 0, 64 * 32 * 5 / 4 }, { 2, 1, 64 * 32 * 2 } };
    // The source is built once, before the loop, so the layout words must be read for each frame.
    // The lengths are 2048 bytes for one byte per sample, 2560 for packed raw under layouts 1 and
    // 16, and 4096 for two bytes per sample.
    for (const auto& c : cases) {
        words[216] = c.layout;
        words[219] = c.sampleWidth;
        Frame frame;
        ASSERT_TRUE(source.next(frame));
        EXPECT_EQ(frame.dataLength, c.length) << c.layout << "/" << c.sampleWidth;
    }
}

// A source of small numbered frames, at a short interval unless told otherwise.
class CountingSource : public FrameSource {
public:
    explicit CountingSource(int interval = 1) : interval_(interval) {}
    bool next(Frame& frame) override
    {
        // Every byte of a frame holds its number, which wraps after 255. The source never fails,
        // so delivery goes on until the driver is stopped.
        frame.bytes.assign(16, static_cast<std::uint8_t>(n++));
        frame.dataLength = 16;
        return true;
    }
    int intervalMs() const override { return interval_; }
    int n = 0;

private:
    int interval_;
};

// The driver's callback is a plain function without a context argument, so its results go to this
// one shared object. It outlives each test, so a test must reset the counters it uses before
// starting the driver.
struct Delivery {
    std::mutex mutex;
    int frames = 0;
    int nullFrames = 0;
    std::uint32_t lastLength = 0;
    std::atomic<bool> inCallback{ false };
    std::atomic<bool> entered{ false };
    std::atomic<int> slowCalls{ 0 };
} delivery;

// A null buffer is how the driver reports a bad frame; the length is recorded in both cases.
void countFrames(std::uint8_t* buffer, std::uint32_t length, std::uint32_t)
{
    std::lock_guard lock(delivery.mutex);
    if (buffer)
        ++delivery.frames;
    else
        ++delivery.nullFrames;
    delivery.lastLength = length;
}

void slowCallback(std::uint8_t*, std::uint32_t, std::uint32_t)
{
    delivery.inCallback = true;
    // Unlike inCallback, this flag stays set once raised, so a test polling for it cannot miss a
    // short call.
    delivery.entered = true;
    std::this_thread::sleep_for(100ms);
    ++delivery.slowCalls;
    delivery.inCallback = false;
}

// Takes the mutex itself, so calling it with delivery.mutex already held would deadlock.
int framesSoFar()
{
    std::lock_guard lock(delivery.mutex);
    return delivery.frames;
}

TEST(GrablineDriver, DeliversUntilStoppedAndNotAfter)
{
    delivery.frames = 0;
    setFrameSource(std::make_unique<CountingSource>());
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, countFrames), 0);
    EXPECT_TRUE(pumpUntil([] { return framesSoFar() >= 5; }));
    FinishZTDXDriver();
    const int atStop = framesSoFar();
    // At a 1 ms interval a thread still running would deliver more frames in this time.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(framesSoFar(), atStop);
    // Without a callback the driver refuses to start and returns 0.
    EXPECT_EQ(InitZTDXDriver2(0, 2048, 1536, nullptr), 0);
}

TEST(GrablineDriver, StopWaitsForTheRunningCallback)
{
    delivery.entered = false;
    delivery.slowCalls = 0;
    setFrameSource(std::make_unique<CountingSource>());
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, slowCallback), 0);
    ASSERT_TRUE(pumpUntil([] { return delivery.entered.load(); }));
    // The callback has begun and sleeps for 100 ms, so the stop normally lands inside it and has
    // to wait for its end.
    FinishZTDXDriver();
    EXPECT_FALSE(delivery.inCallback.load());
    const int calls = delivery.slowCalls.load();
    EXPECT_GE(calls, 1);
    // Longer than one callback's 100 ms, so a call that slipped in around the stop would have
    // finished and been counted.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(delivery.slowCalls.load(), calls);
}

TEST(GrablineDriver, LengthCheckTurnsOtherLengthsIntoBadFrames)
{
    {
        // The lock ends with this block; held any longer, it would stall the callback and deadlock
        // the wait below.
        std::lock_guard lock(delivery.mutex);
        delivery.frames = delivery.nullFrames = 0;
    }
    // CountingSource delivers 16 bytes, so no frame can match 123 and each must arrive with a null
    // buffer.
    SetLengthCheck(123);
    setFrameSource(std::make_unique<CountingSource>());
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, countFrames), 0);
    EXPECT_TRUE(pumpUntil([] {
        std::lock_guard lock(delivery.mutex);
        return delivery.nullFrames >= 3;
    }));
    // Stop first, then clear the check: in the other order a 16-byte frame could pass as good and
    // break the zero count below.
    FinishZTDXDriver();
    SetLengthCheck(0);
    std::lock_guard lock(delivery.mutex);
    EXPECT_EQ(delivery.frames, 0);
    // The callback is told the length that arrived, not the one that was expected.
    EXPECT_EQ(delivery.lastLength, 16u);
    EXPECT_EQ(lengthCheck(), 0u);
}

TEST(GrablineDriver, ResolutionCodeIsKept)
{
    ChangeDriverRes(0x01E20280);
    EXPECT_EQ(resolutionCode(), 0x01E20280u);
}

TEST(GrablineDriver, ANewResolutionBringsTheNextFrameAtOnce)
{
    // One frame an hour: only the resolution change can bring the second one within the wait.
    delivery.frames = 0;
    setFrameSource(std::make_unique<CountingSource>(3600 * 1000));
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, countFrames), 0);
    ASSERT_TRUE(pumpUntil([] { return framesSoFar() >= 1; }));
    ChangeDriverRes(0x01E20280);
    EXPECT_TRUE(pumpUntil([] { return framesSoFar() >= 2; }));
    // Time for an unwanted third frame to show, should the change have altered the pace for good.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(framesSoFar(), 2) << "one frame for one change; then the pace holds";
    FinishZTDXDriver();
}

TEST(GrablineDriver, DefaultSourceIsTheSimulatedSensor)
{
    zt::test::TestEnv env;
    delivery.frames = 0;
    setFrameSource(nullptr);
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, countFrames), 0);
    EXPECT_TRUE(pumpUntil([] { return framesSoFar() >= 2; }));
    FinishZTDXDriver();
    std::lock_guard lock(delivery.mutex);
    // Nothing here sets the size, so the frame has the reset 640 x 480 in two-byte YUV, 614400
    // bytes. This relies on registers written by earlier tests not carrying over into a new
    // TestEnv.
    EXPECT_EQ(delivery.lastLength, 640u * 480 * 2);
}

} // namespace
} // namespace grabline

namespace grabline {
namespace {

// Without a stop the driver still ends cleanly when the process exits (the test process would
// abort otherwise).
TEST(GrablineDriver, RunningDriverEndsWithTheProcess)
{
    delivery.frames = 0;
    setFrameSource(std::make_unique<CountingSource>());
    // The driver goes on calling countFrames after this test returns, so a test run after it would
    // find its frame counts disturbed; keep this one last.
    ASSERT_GT(InitZTDXDriver2(0, 2048, 1536, countFrames), 0);
    // Waiting for a frame makes sure the capture thread is really running when the process exits.
    EXPECT_TRUE(pumpUntil([] { return framesSoFar() >= 1; }));
}

} // namespace
} // namespace grabline
