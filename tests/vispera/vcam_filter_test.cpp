// The virtual camera filter streaming its pin into the loopback node the settings name.
#include "vispera/vcam_filter.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "outside/hardware_settings.h"
#include "platform/core/settings.h"
#include "tests/outside/v4l2/fake_v4l2_device.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/wait.h"
#include "tests/vispera/vcam_fakes.h"

namespace vispera {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Runs the whole path from a captured frame to the loopback device: BufferCB takes the frame, the
// pin fills a sample with the picture, and the filter writes it to a fake V4L2 node. The device
// name has to be in the settings and the record's words set before Run.
TEST(VCamFilter, RunsIntoTheLoopbackNodeOfTheSettings)
{
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    test::FakeWorld world;
    auto out = std::make_shared<zt::test::FakeV4l2State>();
    out->capability.capabilities = 0x00000002;
    zt::test::FakeV4l2Nodes nodes({{"/dev/video20", out}});
    CZTTLVCamFilter filter(test::fakeServices(world));
    ASSERT_TRUE(filter.pin().ready());
    EXPECT_EQ(filter.QueryInterface(IID_IVCamReg), filter.pin().QueryInterface(IID_IVCamReg));
    EXPECT_EQ(filter.QueryInterface(IID_IAMStreamConfig), nullptr) << "the pin's own, not the filter's";
    auto* control = static_cast<IVCamMediaControl*>(filter.QueryInterface(IID_IMediaControl));
    ASSERT_NE(control, nullptr);
    // The same filter succeeds further down once the name is stored, so Run looks the device up at
    // each start.
    EXPECT_EQ(control->Run(), E_FAIL) << "no loopback node is named";

    platform::RegistryKey(outside::hw::kKey).setString(outside::hw::kLoopbackDevice, "/dev/video20");
    std::int32_t* rec = filter.pin().record();
    rec[word::kWidth] = 4;
    rec[word::kHeight] = 2;
    rec[word::kPixelFormat] = 102;
    rec[word::kNoHeader] = 1;
    rec[word::kNoFlip] = 1;
    ASSERT_EQ(control->Run(), S_OK);
    // Sixteen bytes are 4 x 2 x 2, the raw length for this size; the written picture has 4 x 2 x 3
    // = 24.
    Bytes frame(16);
    for (int i = 0; i < 16; ++i)
        frame[i] = std::uint8_t(i);
    // Locks because the node is written while the test polls, and gives an empty result until a
    // full picture has arrived.
    auto written = [&] {
        std::lock_guard lock(out->mutex);
        return !out->written.empty() && out->written.back().size() == 24 ? out->written.back() : Bytes{};
    };
    // Frames are fed repeatedly, since one that comes before a sample is waiting would not reach
    // the node.
    for (const zt::test::Deadline limit(60s); written().empty() && !limit.passed();) {
        world.callback->BufferCB(0, frame.data(), long(frame.size()));
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(control->Stop(), S_OK);
    const Bytes last = written();
    ASSERT_EQ(last.size(), 24u) << "4 x 2 frames reached the node";
    // The sample is bottom-up: its second row in memory is the picture's top row.
    EXPECT_EQ(Bytes(last.begin(), last.begin() + 4), (Bytes{12, 13, 14, 15}));
    // A row is 12 bytes, so byte 12 starts the node's second row, which holds the first row of the
    // frame.
    EXPECT_EQ(Bytes(last.begin() + 12, last.begin() + 16), (Bytes{0, 1, 2, 3}));
    // Taken after the last call of written(), which locks the same mutex.
    std::lock_guard lock(out->mutex);
    EXPECT_EQ(out->formatsSet.back().width, 4u);
    EXPECT_EQ(out->formatsSet.back().fourcc, outside::v4l2::fourcc('B', 'G', 'R', '3'));
}

}  // namespace
}  // namespace vispera
