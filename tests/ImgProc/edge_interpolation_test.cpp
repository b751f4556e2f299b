// Tests of the edge-directed odd-row interpolation.
#include "ImageProc/ImgProc/edge_interpolation.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace imgproc;

using Bytes = std::vector<std::uint8_t>;

// Packed image without row fill: row y starts at byte y * w * 3. Byte k of a pixel holds value +
// k, so swapped channels show up. The cast wraps at 256, so a value has to stay at or below 253.
Bytes picture(int w, int h, const std::function<int(int, int)>& value)
{
    Bytes p(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                p[(y * w + x) * 3 + k] = static_cast<std::uint8_t>(value(x, y) + k);
    return p;
}

// The default k = 1 reads value + 1, which is why a picture value of 30 is expected as 31 below.
int at(const Bytes& p, int w, int x, int y, int k = 1)
{
    return p[(y * w + x) * 3 + k];
}

TEST(InterpolateOddRows, EvenRowsStayAndUniformPicturesStayUniform)
{
    const int w = 9, h = 7;
    // The odd rows start near 0, so a pixel left unfilled stands out against the even rows around
    // it.
    Bytes p = picture(w, h, [](int x, int y) { return (y % 2) ? 0 : 40 + x * 3 + y; });
    const Bytes before = p;
    InterpolateOddRows(p.data(), w, h);
    for (int y = 0; y < h; y += 2)
        for (int i = 0; i < w * 3; ++i)
            ASSERT_EQ(p[y * w * 3 + i], before[y * w * 3 + i]);

    Bytes flat = picture(w, h, [](int, int y) { return (y % 2) ? 0 : 90; });
    InterpolateOddRows(flat.data(), w, h);
    EXPECT_EQ(flat, picture(w, h, [](int, int) { return 90; }));
}

TEST(InterpolateOddRows, VerticalEdgeIsRebuiltStraightDown)
{
    const int w = 12, h = 5;
    // The step lies between columns 5 and 6. The result must be exactly 31 or 221 there, so
    // blending across the edge fails.
    Bytes p = picture(w, h, [](int x, int y) { return (y % 2) ? 0 : (x < 6 ? 30 : 220); });
    InterpolateOddRows(p.data(), w, h);
    for (int y : {1, 3})
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(at(p, w, x, y), x < 6 ? 31 : 221) << x << "," << y;
}

TEST(InterpolateOddRows, DiagonalEdgeFollowsItsDirection)
{
    // Bright right of the diagonal x = y: the pixel takes its upper-left and lower-right neighbours.
    const int w = 16, h = 16;
    auto value = [](int x, int y) { return x > y ? 200 : 20; };
    Bytes p = picture(w, h, [&](int x, int y) { return (y % 2) ? 0 : value(x, y); });
    InterpolateOddRows(p.data(), w, h);
    for (int y = 5; y <= 9; y += 2) {
        // For y = 5 the pixels above and below are 200 and 20, whose mean is 110. Along the
        // diagonal both neighbours are 20, so channel 1 must be 21.
        EXPECT_EQ(at(p, w, y, y), (value(y + 1, y + 1) + value(y - 1, y - 1)) / 2 + 1) << y;
        EXPECT_EQ(at(p, w, y + 1, y), 201) << "right of the edge, row " << y;
        EXPECT_EQ(at(p, w, y, y, 0), 20) << "on the edge, row " << y;
    }
}

TEST(InterpolateOddRows, LastRowOfAnEvenHeightComesFromTheRowAbove)
{
    // With height 4, row 3 has no row below it to average with.
    const int w = 7, h = 4;
    Bytes p = picture(w, h, [](int x, int y) { return (y % 2) ? 250 : 10 * x + y; });
    InterpolateOddRows(p.data(), w, h);
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(at(p, w, x, 3, k), at(p, w, x, 2, k)) << x;
}

TEST(InterpolateOddRows, NarrowAndShortPicturesStayInside)
{
    for (int w : {1, 2, 3})
        for (int h : {1, 2, 3}) {
            Bytes p = picture(w, h, [](int x, int y) { return 7 * x + 50 * y; });
            InterpolateOddRows(p.data(), w, h);
            // Row 2 exists only from height 3 on, so shorter pictures just run through the call.
            if (h >= 3) {
                EXPECT_EQ(at(p, w, 0, 1), (at(p, w, 0, 0) + at(p, w, 0, 2)) / 2) << w << "x" << h;
            }
        }
}

} // namespace
