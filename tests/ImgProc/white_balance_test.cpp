// Tests of the Bayer cell gains and the grey-world balances.
#include "ImageProc/ImgProc/white_balance.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

// Builds n equal pixels with the bytes in the order blue, green, red.
Bytes image(int n, int b, int g, int r)
{
    Bytes img(3 * n);
    for (int i = 0; i < n; ++i) {
        img[3 * i] = static_cast<std::uint8_t>(b);
        img[3 * i + 1] = static_cast<std::uint8_t>(g);
        img[3 * i + 2] = static_cast<std::uint8_t>(r);
    }
    return img;
}

// Gains count in 64ths: 64 is 1.0 and 128 is the cap of 2.0. In the first case 200 / 50 would be
// 4.0 and is limited to 128; in the last, 200 * 64 / 150 = 85.3 is cut to 85.
TEST(ComputeAwbGains, LimitsAndUnity)
{
    const struct {
        int c0, g1, g2, c3;
        int o0, o1, o2, o3;
    } cases[] = {
        {100, 50, 50, 200, 128, 128, 128, 64},
        {80, 80, 80, 80, 64, 64, 64, 64},
        {0, 100, 101, 100, 128, 64, 64, 64}, // m = 100; a mean of 0 gets the gain 2.0
        {200, 100, 100, 150, 64, 128, 128, 85},
    };
    for (const auto& c : cases) {
        int o[4];
        ComputeAwbGains(c.c0, c.g1, c.g2, c.c3, &o[0], &o[1], &o[2], &o[3]);
        EXPECT_EQ((std::vector<int>{o[0], o[1], o[2], o[3]}), (std::vector<int>{c.o0, c.o1, c.o2, c.o3}))
            << c.c0 << " " << c.g1 << " " << c.c3;
    }
}

TEST(ApplyBayerCellGains, PhaseChoosesTheSite)
{
    const int w = 4, h = 4;
    const Bytes raw(w * h, 100);
    const struct {
        // Bit 0 of the phase moves g0 one column and bit 1 one row. Phase 9 acts as 0, not as 9 &
        // 3 = 1, so values out of range are not masked.
        int p, x, y; // where g0 lands
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {9, 0, 0}};
    for (const auto& c : cases) {
        Bytes b = raw;
        ApplyBayerCellGains(b.data(), w, h, 128, 64, 32, 64, c.p);
        EXPECT_EQ(b[c.y * w + c.x], 200) << c.p;
        EXPECT_EQ(b[(c.y + 2) * w + c.x + 2], 200) << c.p;
        // For phases 2 and 3 the other row is row 0, above g0, so the gains also reach pixels
        // ahead of the first whole cell. The gain 32 halves 100 to 50.
        EXPECT_EQ(b[(c.y ^ 1) * w + c.x], 50) << "g2 at the other row, p " << c.p;
    }
    Bytes bright(w * h, 200);
    ApplyBayerCellGains(bright.data(), w, h, 128, 128, 128, 128, 0);
    EXPECT_EQ(bright, Bytes(w * h, 255));
}

TEST(GrayWorld, ClampedAndTableFormsAgree)
{
    // Means B 50, G 100, R 200: gains 2.0 (limited from 4), 2.0, 1.0.
    Bytes img = image(8, 50, 100, 200);
    // 40 and 60 replace two values of 50, so the blue mean and its gain stay as they are while the
    // pixels differ.
    img[0] = 40;
    img[3] = 60;
    Bytes a = img, b = img;
    GrayWorldAwbClamped(a.data(), 4, 2);
    GrayWorldAwbMmx(b.data(), 4, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 80);
    EXPECT_EQ(a[1], 200);
    EXPECT_EQ(a[2], 200);

    Bytes grey = image(6, 90, 90, 90);
    GrayWorldAwbClamped(grey.data(), 3, 2);
    EXPECT_EQ(grey, image(6, 90, 90, 90));
    Bytes odd = image(3, 10, 20, 40); // 3 pixels: not a multiple of 8, handed to the plain form
    GrayWorldAwbMmx(odd.data(), 3, 1);
    EXPECT_EQ(odd, image(3, 20, 40, 40));
}

TEST(GrayWorld, BlockMeansMayBeLowerByAFraction)
{
    Bytes img = image(16, 0, 0, 0);
    for (int i = 0; i < 16; ++i)
        img[3 * i + 2] = static_cast<std::uint8_t>(i < 8 ? 1 : 3); // block sums 8 and 24
    // The full sum is 31, but the block form cuts each block's mean first: 23 / 8 drops a
    // remainder of 7 before the two means are averaged.
    img[3 * 15 + 2] = 2; // second block sum 23: 23 / 8 = 2
    int r, g, b;
    MeanRgb24ChannelsMmx(img.data(), 4, 4, &r, &g, &b);
    EXPECT_EQ(r, 31 / 16);
    MeanRgb24ChannelsMmxBlocks(img.data(), 4, 4, &r, &g, &b);
    EXPECT_EQ(r, (1 + 2) / 2);
    EXPECT_EQ(g, 0);
}

TEST(GrayWorld, ToGreenScalesRedAndBlue)
{
    // mG 100, mR 80: R times 12500 / 10000; mB 0: every nonzero blue saturates, zero stays zero.
    Bytes img = image(2, 0, 100, 80);
    img[3] = 0;
    GrayWorldAwbToGreen(img.data(), 2, 1);
    EXPECT_EQ(img, image(2, 0, 100, 100));

    Bytes src = image(4, 0, 100, 80);
    src[0] = 0;
    src[3] = 1;
    // The mean is cut to 0 although two pixels hold blue 1, and this balance has no cap of 2.0:
    // blue 1 goes to 255 while blue 0 stays 0.
    src[6] = 1; // mean B = 2 / 4 = 0
    Bytes dst(src.size());
    GrayWorldAwbToGreenCopy(src.data(), dst.data(), 4, 1);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[3], 255) << "an unlimited gain saturates";
    EXPECT_EQ(dst[2], 100);
    EXPECT_EQ(dst[1], 100);

    Bytes mmx = image(2, 0, 100, 80), plain = mmx;
    GrayWorldAwbToGreenMmx(mmx.data(), 2, 1);
    GrayWorldAwbToGreen(plain.data(), 2, 1);
    EXPECT_EQ(mmx, plain);
}

TEST(ApplyRgbGainsMmx, TablesSaturate)
{
    Bytes img = image(2, 100, 200, 10);
    // The gains come in the order red, green, blue, against the byte order of the pixels: red 10 *
    // 1.55 is cut to 15, green 200 * 1.5 saturates and blue 100 * 0.5 gives 50.
    ApplyRgbGainsMmx(img.data(), 2, 1, 1.55, 1.5, 0.5);
    EXPECT_EQ(img, image(2, 50, 255, 15));
}

// A 4 x 4 grey mosaic of phase p: B 40, greens 80 and 120, R 160.
Bytes greyMosaic(int p)
{
    Bytes img(4 * 4 * 3);
    const int canonical[2][2] = {{40, 80}, {120, 160}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The exclusive ors shift the 2 x 2 pattern by the phase: with p = 1 the blue value 40
            // lands in column 1 of row 0.
            const int v = canonical[(y ^ (p >> 1)) & 1][(x ^ (p & 1)) & 1];
            for (int k = 0; k < 3; ++k)
                img[(y * 4 + x) * 3 + k] = static_cast<std::uint8_t>(v);
        }
    return img;
}

TEST(MosaicBalance, OffsetGainAndGreyWorld)
{
    for (int p : {0, 1, 2, 3}) {
        const Bytes src = greyMosaic(p);
        Bytes dst(src.size(), 7);
        // Four pairs of offset and gain: blue, the two greens, then red. The offset is added
        // before the gain is applied.
        const double params[8] = {10, 2.0, 0, 1.0, 0, 1.0, -60, 0.5};
        ApplyMosaicOffsetGain(src.data(), dst.data(), 4, 4, params, p);
        // The blue site of the first whole cell; red lies one step down and right of it.
        const int sx = p & 1, sy = p >> 1;
        EXPECT_EQ(dst[(sy * 4 + sx) * 3], 100) << "B: (40 + 10) * 2, p " << p;
        EXPECT_EQ(dst[((sy + 1) * 4 + sx + 1) * 3 + 2], 50) << "R: (160 - 60) * 0.5, p " << p;
        if (p != 0) {
            // Cells start at (sx, sy), so a shifted phase leaves no whole cell for the last
            // corner, which keeps the 7 set beforehand.
            EXPECT_EQ(dst[(3 * 4 + 3) * 3], 7) << "pixels outside the cells stay, p " << p;
        }

        Bytes balanced(src.size());
        GrayWorldAwbMosaic(src.data(), balanced.data(), 4, 4, p);
        // green = (80 + 120) / 2 = 100: B times 2.5, R times 0.625.
        EXPECT_EQ(balanced[(sy * 4 + sx) * 3], 100) << p;
        // Red 160 * 0.625 = 100 is read from the middle byte, so the gain reaches more than the
        // site's own colour channel.
        EXPECT_EQ(balanced[((sy + 1) * 4 + sx + 1) * 3 + 1], 100) << p;
        EXPECT_EQ(balanced[(sy * 4 + sx + 1) * 3], src[(sy * 4 + sx + 1) * 3]) << "greens are copied, p " << p;
    }
}

} // namespace
