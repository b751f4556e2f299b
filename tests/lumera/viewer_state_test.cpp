// The camera settings block: its name, defaults, word range and concurrent counters.
#include "lumera/viewer_state.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/shared_block.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

// Index 0 must go on giving this name, because the grabline tests open the block by the literal
// xxxx_VCam_Register to set the raw layout words.
TEST(VCamSettingsName, FirstCharacterFollowsTheCameraIndex)
{
    EXPECT_EQ(vcamSettingsName(0), "xxxx_VCam_Register");
    EXPECT_EQ(vcamSettingsName(1), "yxxx_VCam_Register");
    EXPECT_EQ(vcamSettingsName(2), "zxxx_VCam_Register");
}

TEST(ViewerDefaults, WordsAfterApplyingTheDefaults)
{
    zt::test::TestEnv env;
    auto block = OpenOrCreateVCamSettings(0);
    ASSERT_TRUE(block);
    const ViewerState s = viewerStateOf(*block);
    // Stale values show what the defaults do to a used block: word 200 ends at its own default of
    // 1, word 1000 has no default and is cleared to 0, and word 2304 lies just past the cleared
    // range.
    s.set(200, 77);
    s.set(1000, 5);
    s.set(2304, 9); // outside 128..2303: kept
    ApplyViewerDefaults(s);
    const struct {
        int word;
        std::int32_t value;
    } cases[] = { { 0, 16 }, { 146, 640 }, { 147, 480 }, { 257, 64 }, { 260, 64 }, { 200, 1 }, { 196, 3 },
        { 193, 100 }, { 194, 100 }, { 195, 100 }, { 181, 768 }, { 312, 256 }, { 313, 100 }, { 314, 178 },
        { 316, 140 }, { 159, 1 }, { 158, 1 }, { 160, 1 }, { 2160, 128 }, { 2162, 128 }, { 1538, -1 },
        { 1552, -1 }, { 1555, 65535 }, { 1553, 1 }, { 2166, 65536 }, { 2167, 65536 }, { 321, 256 },
        { 323, 256 }, { 337, 512 }, { 338, 128 }, { 1568, 80 }, { 385, 358 }, { 386, -179 }, { 393, 460 },
        { 528, 0 }, { 544, 255 }, { 561, 8 }, { 576, 255 }, { 1000, 0 }, { 2304, 9 },
        { 2431, kEngineStampValue } };
    for (const auto& c : cases)
        EXPECT_EQ(s.get(c.word), c.value) << "word " << c.word;
}

TEST(ViewerDefaults, SecondMappingSeesTheSameWords)
{
    zt::test::TestEnv env;
    auto first = OpenOrCreateVCamSettings(2);
    ASSERT_TRUE(first);
    ApplyViewerDefaults(viewerStateOf(*first));
    auto second = OpenExistingVCamSettings(2);
    ASSERT_TRUE(second);
    // Nothing was written through the second mapping, so the 768 can only have come from the
    // memory both share.
    EXPECT_EQ(viewerStateOf(*second).get(vs::kRateInterval), 768);
    // Opening without creating must fail for an index whose block this test never created.
    EXPECT_FALSE(OpenExistingVCamSettings(1));
}

TEST(ViewerStateWords, IndicesOutsideTheBlockNameNoWord)
{
    // The extra word is a guard: a set() that let index kViewerStateWords through would land in it
    // and show as 5.
    std::vector<std::int32_t> words(kViewerStateWords + 1, 0);
    const ViewerState s(words.data());
    s.set(kViewerStateWords, 5);
    s.set(-1, 5);
    EXPECT_EQ(words[kViewerStateWords], 0);
    EXPECT_EQ(s.get(kViewerStateWords), 0);
    EXPECT_EQ(s.get(-3), 0);
}

TEST(ViewerStateWords, SubtractNeverGoesBelowZero)
{
    std::vector<std::int32_t> words(kViewerStateWords, 0);
    const ViewerState s(words.data());
    s.set(189, 5);
    // The result is the new value held at zero, so 5 less 8 gives 0, while 16 less 8 below gives
    // 8.
    EXPECT_EQ(s.subtractToZero(189, 8), 0);
    s.set(189, 16);
    EXPECT_EQ(s.subtractToZero(189, 8), 8);
}

TEST(ViewerStateWords, ConcurrentCountersLoseNoUpdate)
{
    std::vector<std::int32_t> words(kViewerStateWords, 0);
    const ViewerState s(words.data());
    // Two threads take 200000 from 1048576 and leave 848576. Starting far above zero matters: at
    // the floor a subtraction changes nothing, and a lost update could go unseen.
    s.set(189, 1 << 20);
    auto raise = [&] {
        for (int i = 0; i < 100000; ++i)
            s.add(187, 1);
    };
    auto lower = [&] {
        for (int i = 0; i < 100000; ++i)
            s.subtractToZero(189, 1);
    };
    std::thread a(raise), b(raise), c(lower), d(lower);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(s.get(187), 200000);
    EXPECT_EQ(s.get(189), (1 << 20) - 200000);
}

} // namespace
} // namespace lumera
