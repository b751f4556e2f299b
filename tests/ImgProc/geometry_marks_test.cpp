// Tests of the display mirror and flips and the drawing aids of frame analysis.
#include "ImageProc/ImgProc/geometry_marks.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using test::Bytes;
using test::ramp;

TEST(MirrorAndFlip, FilledRowsKeepTheirFill)
{
    // Width 5: stride 16, fill byte at 15 of each row.
    const Bytes src = ramp(16 * 3, 1);
    // The mirror works in place, so src is kept as the reference. Pixels change places but the
    // bytes inside a pixel keep their order.
    Bytes mirrored = src;
    MirrorRgb24Rows(mirrored.data(), 5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(mirrored[y * 16 + 3 * x + k], src[y * 16 + 3 * (4 - x) + k]);
        EXPECT_EQ(mirrored[y * 16 + 15], src[y * 16 + 15]);
    }

    Bytes flipped = src;
    EXPECT_EQ(FlipRgb24Vertical(flipped.data(), 5, 3), 1);
    Bytes two = src;
    // Both flips have to agree on every byte, fill included.
    EXPECT_EQ(FlipRgb24VerticalTwoBuffers(two.data(), 5, 3), 1);
    EXPECT_EQ(two, flipped);
    // Only the 15 pixel bytes move. With three rows the outer two change places and the middle one
    // stays.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(flipped[i], src[32 + i]);
        EXPECT_EQ(flipped[16 + i], src[16 + i]);
        EXPECT_EQ(flipped[32 + i], src[i]);
    }
    EXPECT_EQ(flipped[15], src[15]) << "fill bytes stay";

    Bytes copy(48, 0xEE);
    FlipRgb24VerticalCopy(src.data(), copy.data(), 5, 3);
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + 15, src.begin() + 32));
    // The copying flip leaves the fill byte of the destination as it was and does not take over
    // the one from the source.
    EXPECT_EQ(copy[15], 0xEE);

    Bytes one = ramp(16, 1);
    // A single row has nothing to swap but still counts as success, while a null image returns 0.
    EXPECT_EQ(FlipRgb24Vertical(one.data(), 5, 1), 1);
    EXPECT_EQ(one, ramp(16, 1));
    EXPECT_EQ(FlipRgb24Vertical(nullptr, 5, 1), 0);
    EXPECT_EQ(FlipRgb24VerticalTwoBuffers(nullptr, 5, 1), 0);

    Bytes packed(2 * 9);
    MirrorRgb24Copy(ramp(18, 1).data(), packed.data(), 3, 2);
    EXPECT_EQ(packed, (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3, 16, 17, 18, 13, 14, 15, 10, 11, 12}));
}

// White pixels of a packed image as (x, y) pairs.
std::vector<std::pair<int, int>> whites(const Bytes& img, int w, int h)
{
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (img[(y * w + x) * 3] == 255 && img[(y * w + x) * 3 + 1] == 255 && img[(y * w + x) * 3 + 2] == 255)
                out.emplace_back(x, y);
    return out;
}

// Lines are drawn one pixel beyond the given position: mode 1 with r = 1 fills row 2, and with r =
// h - 1 it would fill row 4, so nothing appears. Mode 4 starts at (1, 1) and loses its fourth
// point to the border. Mode 5 draws nothing.
TEST(DrawAnalysisLine, ModesAndClipping)
{
    const int w = 4, h = 4;
    using Points = std::vector<std::pair<int, int>>;
    const struct {
        int mode, c, r;
        Points expected;
    } cases[] = {
        {1, 0, 1, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {1, 0, h - 1, {}},
        {2, 0, 0, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {3, 0, 0, {{3, 2}, {2, 3}}}, // i = 0 -> x 4 (outside), i = 1 -> (3, 2), i = 2 -> (2, 3), i = 3 -> y 4
        {4, 0, 0, {{1, 1}, {2, 2}, {3, 3}}},
        {5, 0, 0, {}},
    };
    for (const auto& c : cases) {
        Bytes img(w * h * 3, 0);
        DrawAnalysisLine(img.data(), w, h, c.mode, c.c, c.r);
        EXPECT_EQ(whites(img, w, h), c.expected) << "mode " << c.mode;
    }
}

TEST(Waveforms, CentreRowValuesBecomeRows)
{
    const int w = 2, h = 40;
    Bytes img(w * h * 3, 0);
    // Row 20 is the centre of 40 rows. Each channel value is used as a row number, so B 10, G 20
    // and R 30 must mark rows 10, 20 and 30 of this column, each in its own channel.
    img[(20 * w + 1) * 3] = 10;
    img[(20 * w + 1) * 3 + 1] = 20;
    img[(20 * w + 1) * 3 + 2] = 30;
    img[(20 * w) * 3 + 2] = 200; // beyond the image: not drawn
    PlotCentreRowWaveform(img.data(), w, h);
    EXPECT_EQ(img[(10 * w + 1) * 3], 255);
    EXPECT_EQ(img[(20 * w + 1) * 3 + 1], 255);
    EXPECT_EQ(img[(30 * w + 1) * 3 + 2], 255);
    EXPECT_EQ(img[(10 * w + 1) * 3 + 1], 0);
    EXPECT_EQ(img[0], 255) << "column 0 has B 0 at the centre row";

    // The background of 100 lies beyond the 40 rows, so only the two greens set below leave points
    // in the destination.
    Bytes src(w * h * 3, 100);
    src[(20 * w) * 3 + 1] = 5;  // row h / 2: blue point at row 5
    src[(21 * w) * 3 + 1] = 7;  // row h / 2 + 1: red point at row 7
    Bytes dst(src.size());
    PlotCentreGreenWaveform(dst.data(), src.data(), w, h);
    EXPECT_EQ((Bytes{dst[(5 * w) * 3], dst[(5 * w) * 3 + 1], dst[(5 * w) * 3 + 2]}), (Bytes{100, 0, 0}));
    EXPECT_EQ((Bytes{dst[(7 * w) * 3], dst[(7 * w) * 3 + 1], dst[(7 * w) * 3 + 2]}), (Bytes{0, 0, 100}));
}

// A gain of 128 means unchanged: 64 halves a site and 256 doubles it. In phase 0 the first site
// goes from 200 to 100 and the last from 200 to 400, clipped to 255. Phase 1 scales the other two
// sites, and phase 2 leaves this cell as it is.
TEST(BayerSites, GainsOnTwoSites)
{
    const Bytes cell{200, 100, 100, 200};
    Bytes f = cell;
    ScaleBayerSites(f.data(), 2, 2, 256, 64);
    EXPECT_EQ(f, (Bytes{100, 100, 100, 255}));
    const struct {
        int phase;
        Bytes out;
    } cases[] = {{0, {100, 100, 100, 255}}, {1, {200, 200, 50, 200}}, {2, {200, 100, 100, 200}}};
    for (const auto& c : cases) {
        Bytes g = cell;
        ScaleBayerSitesPhased(g.data(), 2, 2, 256, 64, c.phase);
        EXPECT_EQ(g, c.out) << c.phase;
    }
}

TEST(Masks, CifBoxPaintAndBinarise)
{
    const int w = 640, h = 480;
    Bytes mask(w * h * 3, 0);
    // CIF is 352 x 288. Centred in 640 x 480 it starts at (144, 96) and ends at x = 496, y = 384.
    // Only the outline is marked, and the corner (496, 384) belongs to neither line.
    MarkCifBoxInVga(mask.data(), w);
    auto g = [&](int x, int y) { return mask[(y * w + x) * 3 + 1]; };
    EXPECT_EQ(g(144, 96), 1);
    EXPECT_EQ(g(496, 383), 1);
    EXPECT_EQ(g(495, 384), 1);
    EXPECT_EQ(g(496, 384), 0);
    EXPECT_EQ(g(300, 200), 0);
    EXPECT_EQ(g(143, 96), 0);
    // A frame 100 pixels wide cannot hold the box, so the mask must stay empty. The buffer has
    // just one row, so a write further down would leave it.
    Bytes narrow(100 * 3, 0);
    MarkCifBoxInVga(narrow.data(), 100);
    EXPECT_EQ(narrow, Bytes(300, 0));

    Bytes img{1, 2, 3, 4, 5, 6};
    // Only the mask value 1 paints a pixel: the second pixel has 2 and keeps its colour.
    const Bytes m{0, 1, 0, 0, 2, 0};
    PaintMaskWhite(img.data(), m.data(), 2, 1);
    EXPECT_EQ(img, (Bytes{255, 255, 255, 4, 5, 6}));

    // The limit itself counts as black: 128 gives 0 and 129 gives 255.
    const Bytes src{9, 128, 9, 9, 129, 9};
    Bytes out(6);
    BinariseGreenAt128(out.data(), src.data(), 2, 1);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 255, 255, 255}));
}

} // namespace
