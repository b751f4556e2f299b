// The virtual camera's frame sinks: the loopback writer against a fake output node, and its
// selection by the settings.
#include "vispera/frame_sink.h"

#include <gtest/gtest.h>

#include "outside/hardware_settings.h"
#include "platform/core/settings.h"
#include "tests/outside/v4l2/fake_v4l2_device.h"
#include "tests/support/test_env.h"

namespace vispera {
namespace {

using Bytes = std::vector<std::uint8_t>;
using outside::v4l2::fourcc;

// Feeds pictures to the loopback sink over a fake V4L2 node and checks what the node receives,
// then checks which node the settings select. The sink takes 24-bit pictures stored bottom row
// first, sets the node's format when the size changes, and writes the rows top down without
// padding. The fake's state is shared with the test, so formats and frames can be inspected after
// each delivery.
MediaType rgb24(int w, int h)
{
    MediaType t;
    t.format.bmiHeader.biWidth = w;
    t.format.bmiHeader.biHeight = h;
    t.format.bmiHeader.biBitCount = 24;
    return t;
}

TEST(LoopbackSink, WritesTopDownRowsInTheNodesFormat)
{
    auto state = std::make_shared<zt::test::FakeV4l2State>();
    V4l2LoopbackSink sink(std::make_unique<zt::test::FakeV4l2Device>(state));
    // 2 x 2 bottom-up, rows padded to 8 bytes: bottom row first in memory.
    Bytes bottomUp = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
    // The sample points into the vector, which must stay alive and unresized while the sink reads
    // it.
    MediaSample sample{bottomUp.data(), bottomUp.size()};
    ASSERT_TRUE(sink.deliver(sample, rgb24(2, 2)));
    ASSERT_TRUE(sink.deliver(sample, rgb24(2, 2)));
    ASSERT_EQ(state->formatsSet.size(), 1u) << "the format is set once per size";
    EXPECT_EQ(state->formatsSet[0].fourcc, fourcc('B', 'G', 'R', '3'));
    EXPECT_EQ(state->formatsSet[0].width, 2u);
    ASSERT_EQ(state->written.size(), 2u);
    // Each row has 2 x 3 = 6 picture bytes padded to 8. The row of 3s and 4s is second in memory,
    // so it is written first, and the 16 bytes shrink to 12.
    EXPECT_EQ(state->written[0], (Bytes{3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));

    // A row of 4 x 3 = 12 bytes is already a multiple of 4 and has no padding. The new size calls
    // for a second format.
    Bytes small(4 * 3);
    sample = {small.data(), small.size()};
    ASSERT_TRUE(sink.deliver(sample, rgb24(4, 1)));
    EXPECT_EQ(state->formatsSet.size(), 2u);

    sample.size = 11;  // shorter than its picture
    EXPECT_FALSE(sink.deliver(sample, rgb24(4, 1)));
    EXPECT_FALSE(sink.deliver({nullptr, 0}, rgb24(4, 1)));
    MediaType sixteen = rgb24(4, 1);
    sixteen.format.bmiHeader.biBitCount = 16;
    EXPECT_FALSE(sink.deliver({small.data(), small.size()}, sixteen));
    // Two frames of 2 x 2 and one of 4 x 1; the three refused samples wrote nothing.
    EXPECT_EQ(state->written.size(), 3u);

    state->acceptFormat = [](outside::v4l2::Direction, outside::v4l2::PixFormat& f) {
        f.fourcc = fourcc('Y', 'U', 'Y', 'V');  // a node that will not take BGR24
        return true;
    };
    EXPECT_FALSE(sink.deliver({small.data(), small.size()}, rgb24(2, 2)));
}

TEST(LoopbackSink, SettingsNameTheNode)
{
    zt::test::TestEnv env;
    auto output = std::make_shared<zt::test::FakeV4l2State>();
    // Only this node is given capability bits of its own; the other keeps the fake's defaults and
    // is refused as an output.
    output->capability.capabilities = 0x00000002;
    auto capture = std::make_shared<zt::test::FakeV4l2State>();
    zt::test::FakeV4l2Nodes nodes({{"/dev/video10", output}, {"/dev/video0", capture}});
    EXPECT_EQ(configuredLoopbackSink(), nullptr);
    platform::RegistryKey key(outside::hw::kKey);
    key.setString(outside::hw::kLoopbackDevice, "/dev/video0");
    EXPECT_EQ(configuredLoopbackSink(), nullptr) << "a capture node is no output";
    // This path is not among the fake nodes, so there is no device to open and no sink results.
    key.setString(outside::hw::kLoopbackDevice, "/dev/video7");
    EXPECT_EQ(configuredLoopbackSink(), nullptr);
    key.setString(outside::hw::kLoopbackDevice, "/dev/video10");
    EXPECT_NE(configuredLoopbackSink(), nullptr);
}

}  // namespace
}  // namespace vispera
