// Tests of the RGB24 strides and the Bayer phase helpers.
#include "ImageProc/ImgProc/frame_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace imgproc;

// The fill equals w modulo 4, because 3 * w + w is a multiple of 4. Width 5 needs 15 + 1 = 16
// bytes and width 101 needs 303 + 1 = 304.
TEST(FrameLayout, FilledAndPackedStrides)
{
    struct Case {
        int w, fill, filled, packed;
    };
    const Case cases[] = {
        {1, 1, 4, 3}, {2, 2, 8, 6}, {3, 3, 12, 9}, {4, 0, 12, 12}, {5, 1, 16, 15}, {6, 2, 20, 18},
        {640, 0, 1920, 1920}, {101, 1, 304, 303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(rowFill(c.w), c.fill);
        EXPECT_EQ(filledStride(c.w), c.filled);
        EXPECT_EQ(packedStride(c.w), c.packed);
        EXPECT_EQ(filledStride(c.w) % 4, 0);
    }
}

TEST(FrameLayout, ImageBytesRefuseEmptySizes)
{
    // Five pixels take 16 bytes with fill and 15 without, times three rows. A zero or negative
    // side gives 0 bytes, not a negative product turned into a huge size.
    EXPECT_EQ(filledImageBytes(5, 3), 48u);
    EXPECT_EQ(packedImageBytes(5, 3), 45u);
    EXPECT_EQ(filledImageBytes(0, 3), 0u);
    EXPECT_EQ(filledImageBytes(4, -1), 0u);
    EXPECT_EQ(packedImageBytes(-2, 2), 0u);
    // Large frames do not overflow a 32-bit product.
    EXPECT_EQ(filledImageBytes(40000, 40000), 4800000000u);
}

TEST(FrameLayout, BayerPhaseTable)
{
    // Row 0 and row 1 of each phase, as B/G/R byte indices.
    const int table[4][2][2] = {
        {{kBlue, kGreen}, {kGreen, kRed}},
        {{kGreen, kBlue}, {kRed, kGreen}},
        {{kGreen, kRed}, {kBlue, kGreen}},
        {{kRed, kGreen}, {kGreen, kBlue}},
    };
    // Coordinates run to 3 so that the 2 x 2 pattern is seen to repeat.
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(bayerSiteColour(x, y, p), table[p][y & 1][x & 1]) << p << " " << x << " " << y;
    // Phases outside 0 to 3 fall back to 0; they are not reduced modulo 4, or 7 would give 3.
    EXPECT_EQ(normaliseBayerPhase(7), 0);
    EXPECT_EQ(normaliseBayerPhase(-1), 0);
    EXPECT_EQ(normaliseBayerPhase(3), 3);
    // Phase 2 has its blue site in row 1, column 0 of the table, which matches these two parities.
    EXPECT_EQ(bayerRowParity(2), 1);
    EXPECT_EQ(bayerColumnParity(2), 0);
}

} // namespace
