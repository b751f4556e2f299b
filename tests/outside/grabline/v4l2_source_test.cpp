// The V4L2 capture source: its format conversions, and the capture driver streaming a fake device
// through set-up, frames, and the faults that end a capture.
#include "outside/grabline/v4l2_source.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "outside/grabline/v4l2_frame_format.h"
#include "outside/hardware_settings.h"
#include "platform/core/settings.h"
#include "tests/outside/v4l2/fake_v4l2_device.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace grabline {
namespace {

using namespace std::chrono_literals;
using outside::v4l2::fourcc;
using outside::v4l2::PixFormat;
using outside::v4l2::ReadStatus;
using Bytes = std::vector<std::uint8_t>;
using zt::test::pumpUntil;

// Each row gives a format (width, height, code, bytes per row, image size), the captured bytes and
// the expected result. Ten-bit samples lose their low two bits, 0x0104 >> 2 = 0x41, and 12-bit
// ones their low four, 0x0130 >> 4 = 0x13. Packed rows drop the byte of low bits after every four
// or two samples, and padding at row ends goes too. Zero bytes per row means rows without padding.
TEST(V4l2FrameFormat, ConvertsEachPackingToEngineBytes)
{
    struct Case {
        const char* name;
        PixFormat format;
        Bytes in;
        Bytes out;
    } cases[] = {
        {"YUYV as sent", {2, 1, fourcc('Y', 'U', 'Y', 'V'), 4, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"UYVY padded rows", {2, 2, fourcc('U', 'Y', 'V', 'Y'), 6, 12}, {1, 2, 3, 4, 0, 0, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"8-bit Bayer", {4, 1, fourcc('R', 'G', 'G', 'B'), 0, 4}, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {"10-bit unpacked", {2, 1, fourcc('B', 'G', '1', '0'), 4, 4}, {0xFF, 0x03, 0x04, 0x01}, {0xFF, 0x41}},
        {"12-bit unpacked", {2, 1, fourcc('B', 'G', '1', '2'), 4, 4}, {0xFF, 0x0F, 0x30, 0x01}, {0xFF, 0x13}},
        {"12-bit overrange", {1, 1, fourcc('B', 'G', '1', '2'), 2, 2}, {0xFF, 0xFF}, {0xFF}},
        {"10-bit packed", {5, 1, fourcc('p', 'B', 'A', 'A'), 7, 7}, {1, 2, 3, 4, 0xFF, 5, 0x55}, {1, 2, 3, 4, 5}},
        {"12-bit packed", {3, 1, fourcc('p', 'R', 'C', 'C'), 5, 5}, {1, 2, 0xFF, 3, 0x0F}, {1, 2, 3}},
        {"MJPEG up to the bytes used", {64, 64, fourcc('M', 'J', 'P', 'G'), 0, 8192}, {0xFF, 0xD8, 0, 0xFF, 0xD9}, {0xFF, 0xD8, 0, 0xFF, 0xD9}},
    };
    for (const Case& c : cases) {
        Bytes out;
        // The length passed is the number of bytes filled, not the format's image size: the MJPEG
        // row has 5 bytes against an image size of 8192, and only those 5 come out.
        EXPECT_EQ(toEngineFrame(c.format, c.in.data(), std::uint32_t(c.in.size()), out), ConvertResult::Done) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
}

// Short and Unsupported are told apart because the capture reports them differently: short frames
// may be followed by good ones, but a format that cannot be converted stays so.
TEST(V4l2FrameFormat, RefusesShortAndUnknownBuffers)
{
    const Bytes nine(9, 1);
    // Starts with a stale byte, so that the check after the first refusal shows the output was
    // emptied.
    Bytes out{7};
    EXPECT_EQ(toEngineFrame({2, 2, fourcc('Y', 'U', 'Y', 'V'), 4, 8}, nine.data(), 7, out), ConvertResult::Short);
    EXPECT_TRUE(out.empty());
    // The last row needs no padding after it, but every row before it does.
    EXPECT_EQ(toEngineFrame({2, 2, fourcc('Y', 'U', 'Y', 'V'), 5, 10}, nine.data(), 9, out), ConvertResult::Done);
    // With 4 bytes used in each 5-byte row, two rows need 5 + 4 = 9 bytes, so 8 is one too few.
    EXPECT_EQ(toEngineFrame({2, 2, fourcc('Y', 'U', 'Y', 'V'), 5, 10}, nine.data(), 8, out), ConvertResult::Short);
    EXPECT_EQ(toEngineFrame({4, 1, fourcc('p', 'B', 'A', 'A'), 0, 5}, nine.data(), 4, out), ConvertResult::Short);
    EXPECT_EQ(toEngineFrame({2, 1, fourcc('N', 'V', '1', '2'), 0, 4}, nine.data(), 9, out), ConvertResult::Unsupported);
    // A zero width or a null buffer is refused like an unknown code, even though the code itself
    // is known.
    EXPECT_EQ(toEngineFrame({0, 1, fourcc('Y', 'U', 'Y', 'V'), 0, 0}, nine.data(), 9, out), ConvertResult::Unsupported);
    EXPECT_EQ(toEngineFrame({2, 1, fourcc('Y', 'U', 'Y', 'V'), 0, 4}, nullptr, 9, out), ConvertResult::Unsupported);
}

// All raw depths map to format 1, as toEngineFrame brings each sample down to one byte. The order
// is then the Bayer phase: 0 for BGGR, 1 for GBRG, 2 for GRBG and 3 for RGGB. For YUV, order 0 has
// luma first and order 3 has it second.
TEST(V4l2FrameFormat, EngineFormatCodesAndPhases)
{
    const struct {
        const char* code;
        int format, order;
    } cases[] = {{"YUYV", 0, 0}, {"UYVY", 0, 3}, {"BA81", 1, 0}, {"GBRG", 1, 1}, {"GRBG", 1, 2}, {"RGGB", 1, 3},
                 {"BG10", 1, 0}, {"pRAA", 1, 3}, {"GB12", 1, 1}, {"MJPG", 6, 0}};
    for (const auto& c : cases) {
        const auto f = engineFormatOf(outside::v4l2::fourccFromText(c.code));
        ASSERT_TRUE(f) << c.code;
        EXPECT_EQ(f->formatCode, c.format) << c.code;
        EXPECT_EQ(f->order, c.order) << c.code;
    }
    EXPECT_FALSE(engineFormatOf(fourcc('N', 'V', '1', '2')));
}

// The driver started with the source the settings select, collecting what its callback gets.
class V4l2CaptureTest : public ::testing::Test {
protected:
    // Puts the fake device at the path the settings name. The state member is declared before
    // nodes because the initialiser of nodes uses it; swapping the two would pass on an empty
    // pointer.
    V4l2CaptureTest() : state(std::make_shared<zt::test::FakeV4l2State>()), nodes({{"/dev/video3", state}})
    {
        platform::RegistryKey key(outside::hw::kKey);
        key.setString(outside::hw::kCapture, outside::hw::kCaptureV4l2);
        key.setString(outside::hw::kVideoDevice, "/dev/video3");
        // The callback is a plain function: what it kept lives on from an earlier test of the process.
        std::lock_guard lock(mutex);
        frames.clear();
    }
    // Stops the driver here, while the fake nodes and their state still exist, also when an ASSERT
    // left the test early. Tests that already stopped it make this a second call, so stopping
    // twice must be harmless.
    ~V4l2CaptureTest() override { FinishZTDXDriver(); }

    // Keeps a copy of the dataLength bytes in use. A null buffer is kept as an empty entry, so it
    // still counts as a call.
    static void onFrame(std::uint8_t* buffer, std::uint32_t length, std::uint32_t dataLength)
    {
        std::lock_guard lock(mutex);
        frames.push_back(buffer ? Bytes(buffer, buffer + dataLength) : Bytes{});
        (void)length;
    }
    // Takes the lock itself, so a caller must not already hold mutex, which is not recursive.
    static std::size_t frameCount()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    static inline std::mutex mutex;
    static inline std::vector<Bytes> frames;
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    // Shared with nodes, so a test can script the device before the start and look at it after the
    // stop.
    std::shared_ptr<zt::test::FakeV4l2State> state;
    zt::test::FakeV4l2Nodes nodes;
};

// Follows the settings to the device and the device's bytes to the callback. The device is asked
// for the configured 4 x 2, not for the 2048 x 1536 passed to the start.
TEST_F(V4l2CaptureTest, SettingsChooseFormatAndFramesArriveConverted)
{
    platform::RegistryKey key(outside::hw::kKey);
    key.setString(outside::hw::kVideoFormat, "BG10");
    key.setDword(outside::hw::kVideoWidth, 4);
    key.setDword(outside::hw::kVideoHeight, 2);
    // Plays the part of a driver that fills in the layout: 4 samples of two bytes make 8 bytes per
    // row and 16 per image.
    state->acceptFormat = [](outside::v4l2::Direction, PixFormat& f) {
        f.bytesPerLine = f.width * 2;
        f.sizeImage = f.bytesPerLine * f.height;
        return true;
    };
    state->makeFrame = [](const PixFormat& f) {
        Bytes b(f.sizeImage);
        for (std::size_t i = 0; i < b.size(); i += 2)
            b[i + 1] = 0x02;  // every sample 0x200
        return b;
    };
    ASSERT_EQ(InitZTDXDriver2(0, 2048, 1536, onFrame), 1);
    ASSERT_TRUE(pumpUntil([] { return frameCount() >= 3; }));
    // Stopping first means no more frames arrive during the checks, and lets the streaming flag
    // show that the stop reached the device.
    FinishZTDXDriver();
    {
        std::lock_guard lock(state->mutex);
        ASSERT_EQ(state->formatsSet.size(), 1u);
        EXPECT_EQ(state->formatsSet[0].fourcc, fourcc('B', 'G', '1', '0'));
        EXPECT_EQ(state->formatsSet[0].width, 4u);
        EXPECT_EQ(state->formatsSet[0].height, 2u);
        EXPECT_FALSE(state->streaming) << "the stop ends streaming";
    }
    std::lock_guard lock(mutex);
    // Sixteen bytes in become eight out: each sample 0x200 >> 2 is 0x80.
    EXPECT_EQ(frames[0], Bytes(8, 0x80));
    EXPECT_TRUE(boxes.texts().empty());
}

// Starting succeeds in every case; the fault shows up later as a message box. Each row has a
// script that spoils a fresh fake, the frames that should still arrive and the exact message.
TEST_F(V4l2CaptureTest, FaultsEndTheCaptureWithOneMessage)
{
    // A whole 640 x 480 picture at two bytes per pixel, which the first case expects to be
    // delivered before the device goes; the 100 bytes of the second case fall far short of it.
    const Bytes good(640 * 480 * 2, 0x10);
    const struct {
        const char* name;
        std::function<void(zt::test::FakeV4l2State&)> script;
        std::size_t framesBefore;
        std::string message;
    } cases[] = {
        {"device gone",
         [&](auto& s) { s.reads = {{ReadStatus::Frame, good}, {ReadStatus::Gone, {}}}; },
         1, "Video device '/dev/video3': has gone away"},
        {"only short frames",
         [&](auto& s) { s.makeFrame = [](const PixFormat&) { return Bytes(100); }; },
         0, "Video device '/dev/video3': sends only short or broken frames"},
        {"format the engine cannot take",
         [&](auto& s) { s.capture.fourcc = fourcc('N', 'V', '1', '2'); },
         0, "Video device '/dev/video3': sends NV12, which the engine cannot take"},
        {"not streaming", [&](auto& s) { s.refuseStreaming = true; }, 0, "Video device '/dev/video3': cannot stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state per case keeps one script's faults out of the next. It must be scripted
        // before the start, since the driver may read it from then on.
        auto fresh = std::make_shared<zt::test::FakeV4l2State>();
        c.script(*fresh);
        zt::test::FakeV4l2Nodes caseNodes({{"/dev/video3", fresh}});
        {
            std::lock_guard lock(mutex);
            frames.clear();
        }
        boxes.clear();
        ASSERT_EQ(InitZTDXDriver2(0, 2048, 1536, onFrame), 1);
        ASSERT_TRUE(pumpUntil([&] { return !boxes.texts().empty(); }));
        // Leaves time for a second message or a late frame to turn up; without the pause the exact
        // comparisons below could pass too early.
        std::this_thread::sleep_for(30ms);
        FinishZTDXDriver();
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(frameCount(), c.framesBefore);
        std::lock_guard lock(fresh->mutex);
        EXPECT_FALSE(fresh->streaming);
    }
}

// The start still returns 1, so the message is the only sign of the failure. No frame may arrive,
// because pictures from the simulated sensor would hide that the device is missing.
TEST_F(V4l2CaptureTest, MissingDeviceIsReportedNotSimulated)
{
    // Replaces the path set by the fixture with one that has no fake node.
    platform::RegistryKey(outside::hw::kKey).setString(outside::hw::kVideoDevice, "/dev/video9");
    ASSERT_EQ(InitZTDXDriver2(0, 2048, 1536, onFrame), 1);
    ASSERT_TRUE(pumpUntil([&] { return !boxes.texts().empty(); }));
    FinishZTDXDriver();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Video device '/dev/video9': cannot be opened"});
    EXPECT_EQ(frameCount(), 0u);
}

}  // namespace
}  // namespace grabline
