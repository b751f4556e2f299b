// Tests of the colour matrices, tone curve and tables, chroma gains, YUV-space filters and generators.
#include "ImageProc/ImgProc/colour_adjust.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/yuv444.h"

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

TEST(ColorMatrix128, IdentityAndNegativeSums)
{
    // 128 stands for 1.0. The matrix rows produce R, G and B in that order, while pixels lie in
    // memory as B, G, R, so the first row sets the third byte.
    const int identity[9] = {128, 0, 0, 0, 128, 0, 0, 0, 128};
    const int mix[9] = {256, -128, 0, 0, 64, 0, -128, 0, 0};
    const Bytes src{10, 200, 30, 100, 50, 250};
    Bytes dst(6);
    ApplyColorMatrix128(src.data(), dst.data(), identity, 2, 1);
    EXPECT_EQ(dst, src);
    ApplyColorMatrix128(src.data(), dst.data(), mix, 2, 1);
    // Pixel 0: R' = 2 * 30 - 200 < 0 -> 0, G' = 100, B' = -30 -> 0. Pixel 1: R' = 500 - 50 -> 255, G' = 25.
    EXPECT_EQ(dst, (Bytes{0, 100, 0, 0, 25, 255}));
    // The in-place form must give the same result, which requires all three channels of a pixel to
    // be read before one of them is written.
    Bytes inPlace = src;
    ApplyColorMatrix128InPlace(inPlace.data(), mix, 2, 1);
    EXPECT_EQ(inPlace, dst);

    // Results are cut, not rounded: 21 * 0.5 = 10.5 gives 10 and 31 * 0.5 = 15.5 gives 15. The
    // negative blue becomes 0, and the fourth byte of each row is fill that keeps its 0xEE.
    const double half[9] = {0.5, 0, 0, 0, 0.5, 0, 0, 0, -1};
    Bytes filled{11, 21, 31, 0, 9, 9, 9, 0}; // width 1: stride 4
    Bytes out(8, 0xEE);
    ApplyColorMatrixDouble(filled.data(), out.data(), half, 1, 2);
    EXPECT_EQ(out, (Bytes{0, 10, 15, 0xEE, 0, 4, 4, 0xEE}));
}

TEST(KnotCurve, DefaultKnots)
{
    const int x[17] = {0, 4, 8, 16, 32, 40, 48, 56, 64, 72, 80, 96, 112, 144, 176, 208, 255};
    const int y[17] = {0, 8, 21, 36, 69, 85, 106, 120, 135, 150, 163, 180, 195, 214, 230, 242, 255};
    int lut[256];
    BuildKnotCurveLut(lut, x, y);
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[4], 8);
    // Between knots 96 and 112 the curve rises from 180 to 195: 180 + 4 * 15 / 16 = 183.75, cut to
    // 183.
    EXPECT_EQ(lut[100], 183);
    EXPECT_EQ(lut[208], 242);
    // The last knot has y = 255, but the table ends one below it, so the final knot isn't copied
    // through as an exact value.
    EXPECT_EQ(lut[255], 254) << "255 continues the last segment";

    // Knots with a zero-width segment and a falling curve stay defined.
    int flat[17], fy[17];
    // Knots 0 and 1 both sit at x = 0, so a slope over that segment would divide by 0. The
    // following knots go 15, 31 and so on up to 239, which leaves the highest entries beyond the
    // last knot.
    for (int i = 0; i < 17; ++i) {
        flat[i] = i < 2 ? 0 : 16 * i - 17;
        fy[i] = 255 - 15 * i;
    }
    BuildKnotCurveLut(lut, flat, fy);
    // Of the two knots at x = 0 the second one counts: its y is 255 - 15 = 240.
    EXPECT_EQ(lut[0], 240);
}

TEST(LookupTables, ClampedEntriesAndFillBytes)
{
    int lut[256];
    // Entries run from -100 to 410, so the table itself isn't limited to bytes and clamping has to
    // happen when it is applied.
    for (int i = 0; i < 256; ++i)
        lut[i] = 2 * i - 100;
    Bytes img{10, 60, 200, 7, 7, 7, 7, 7}; // width 1, height 2: stride 4
    Bytes out(8, 0xEE);
    ApplyLutRgb24(img.data(), out.data(), 1, 2, lut);
    // 10 maps to -80 and is clamped to 0, 60 gives 20, and 200 gives 300, clamped to 255. Byte 3
    // of each row is fill: the output keeps 0xEE there, and the in-place form below leaves the 7.
    EXPECT_EQ(out, (Bytes{0, 20, 255, 0xEE, 0, 0, 0, 0xEE}));
    ApplyLutRgb24InPlace(img.data(), 1, 2, lut);
    EXPECT_EQ(img, (Bytes{0, 20, 255, 7, 0, 0, 0, 7}));

    Bytes run{10, 60, 200, 100, 101, 102};
    ApplyByteLut(run.data(), 2, 1, lut);
    EXPECT_EQ(run, (Bytes{0, 20, 255, 100, 102, 104}));
}

TEST(ScaleChromaBytes, GainAndSelection)
{
    // Selector 0 scales the bytes at odd offsets, and selectors 1 and 2 those at even offsets; the
    // others must pass unchanged. The gain is in 1/256 and acts on the distance from 128: 228 at
    // gain 128 gives 128 + 50 = 178. Halves go downwards, so 127 stays 127 while 129 becomes 128.
    // The last case shows clamping at both ends.
    const struct {
        int gain, sel;
        Bytes in, out;
    } cases[] = {
        {256, 0, {1, 50, 2, 250}, {1, 50, 2, 250}},
        {128, 0, {1, 127, 2, 129}, {1, 127, 2, 128}},
        {128, 1, {100, 9, 228, 9}, {114, 9, 178, 9}},
        {1024, 2, {0, 9, 255, 9}, {0, 9, 255, 9}},
    };
    for (const auto& c : cases) {
        Bytes b = c.in;
        ScaleChromaBytes(b.data(), 2, 1, c.gain, c.sel);
        EXPECT_EQ(b, c.out) << c.gain << " " << c.sel;
    }
}

TEST(YuvSpaceAdjustments, CoreScaleAndLuma)
{
    // One pixel whose YUV is known: build it from YUV directly.
    auto fromYuv = [](int y, int u, int v) {
        Bytes yuv{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v), 0};
        Bytes rgb(4);
        Yuv444ToRgb24(yuv.data(), rgb.data(), 1, 1);
        return rgb;
    };
    // Going through RGB bytes can shift the YUV values a little, so expectations start from the
    // YUV read back from the source, not from the numbers it was built with.
    auto toYuv = [](const Bytes& rgb) {
        Bytes yuv(4);
        Rgb24ToYuv444(rgb.data(), yuv.data(), 1, 1);
        return yuv;
    };
    // Expected: apply the change to the YUV of the source, then convert back.
    auto expectAfter = [&](const Bytes& src, int dy, int du, int dv) {
        // A negative argument means that the component keeps its value; the others replace theirs
        // before the conversion back.
        Bytes yuv = toYuv(src);
        yuv[0] = static_cast<std::uint8_t>(dy < 0 ? yuv[0] : dy);
        yuv[1] = static_cast<std::uint8_t>(du < 0 ? yuv[1] : du);
        yuv[2] = static_cast<std::uint8_t>(dv < 0 ? yuv[2] : dv);
        Bytes rgb(4);
        Yuv444ToRgb24(yuv.data(), rgb.data(), 1, 1);
        return rgb;
    };
    const Bytes src = fromYuv(120, 160, 100);
    const Bytes yuv = toYuv(src);
    Bytes dst(4), work(4);

    // A width of 1 gives a 4-byte row with one fill byte, so all buffers, the work buffer
    // included, hold 4 bytes.
    CoreChroma(src.data(), dst.data(), work.data(), 1, 1, 10, 10, 0.5, 0.5);
    // Chroma closer than 10 to the neutral 128 is kept. Beyond that only the part above 10 is
    // halved, so the curve has no jump at the threshold.
    auto cored = [](int b) {
        const int c = b - 128;
        if (std::abs(c) < 10)
            return b;
        const int m = static_cast<int>((std::abs(c) - 10) * 0.5) + 10;
        return 128 + (c < 0 ? -m : m);
    };
    EXPECT_EQ(dst, expectAfter(src, -1, cored(yuv[1]), cored(yuv[2])));

    ScaleChroma(src.data(), dst.data(), work.data(), 1, 1, 4.0);
    // Gain 4.0 drives both components to their ends. The lower end expected here is 1, not 0.
    EXPECT_EQ(dst, expectAfter(src, -1, yuv[1] > 128 ? 255 : 1, yuv[2] > 128 ? 255 : 1));

    ScaleLuma(src.data(), dst.data(), work.data(), 1, 1, 1.5);
    // Only luma is scaled and capped at 255; U and V keep the values read from the source.
    EXPECT_EQ(dst, expectAfter(src, std::min(255, static_cast<int>(yuv[0] * 1.5)), -1, -1));
}

TEST(CoreChroma, ThresholdExamples)
{
    // Pixels built from Y 100 and these U values convert back to the same U; work keeps the cored YUV.
    for (const auto& [u, expected] : {std::pair{135, 135}, std::pair{158, 148}, std::pair{98, 108}}) {
        // U 135 is 7 from neutral and stays. 158 is 30 away, so (30 - 10) * 0.5 + 10 = 20 gives
        // 148, and 98 mirrors this to 108.
        Bytes yuv{100, static_cast<std::uint8_t>(u), 128, 0}, rgb(4), back(4), dst(4), work(4);
        Yuv444ToRgb24(yuv.data(), rgb.data(), 1, 1);
        Rgb24ToYuv444(rgb.data(), back.data(), 1, 1);
        CoreChroma(rgb.data(), dst.data(), work.data(), 1, 1, 10, 10, 0.5, 0.5);
        // This is an assertion because the expected values hold only if U survived the conversion;
        // otherwise the checks after it would say nothing about coring.
        ASSERT_EQ(back[1], u);
        EXPECT_EQ(work[1], expected) << u;
        EXPECT_EQ(work[2], 128);
    }
}

TEST(RankFilters, RgbAndLumaModes)
{
    const int w = 3, h = 3; // stride 12
    Bytes src(36, 0);
    // The three channels get different ranges (B is G + 100, R is G / 2), so a result can be
    // traced to its channel. The values are already sorted, which makes the ranks easy to read
    // off.
    const int g[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    for (int i = 0; i < 9; ++i) {
        const int y = i / 3, x = i % 3;
        src[y * 12 + 3 * x] = static_cast<std::uint8_t>(g[i] + 100);
        src[y * 12 + 3 * x + 1] = static_cast<std::uint8_t>(g[i]);
        src[y * 12 + 3 * x + 2] = static_cast<std::uint8_t>(g[i] / 2);
    }
    Bytes dst(36, 0xEE);
    // Centre pixel: all nine values. G sorted 10..90: S = 30 + 40 + 50 = 120; B: 130 + 140 + 150 = 420.
    RankFilter3x3Rgb(src.data(), dst.data(), nullptr, w, h, 1);
    EXPECT_EQ(dst[12 + 3 + 1], 120);
    // The sum of 420 doesn't fit in a byte and is clamped.
    EXPECT_EQ(dst[12 + 3], 255);
    // Mode 2 halves the green sum, 120 >> 1 = 60. Blue gives 345 >> 1 = 172, because its last term
    // is 75 where mode 1 has 150.
    RankFilter3x3Rgb(src.data(), dst.data(), nullptr, w, h, 2);
    EXPECT_EQ(dst[12 + 3 + 1], 60);
    EXPECT_EQ(dst[12 + 3], (130 + 140 + 75) >> 1);
    RankFilter3x3Rgb(src.data(), dst.data(), nullptr, w, h, 3);
    EXPECT_EQ(dst[12 + 3 + 1], 104);
    EXPECT_EQ(dst[12 + 3], 30 + 140 + 75 - 8) << "B uses the third-smallest green";
    Bytes untouched(36, 0xEE);
    // An unsupported mode writes nothing at all, not even a copy of the source.
    RankFilter3x3Rgb(src.data(), untouched.data(), nullptr, w, h, 4);
    EXPECT_EQ(untouched, Bytes(36, 0xEE));

    // Luma mode 2 on a grey image: Y becomes min(S, 255), the RGB result lands in work.
    Bytes grey(36, 0);
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k)
            grey[(i / 3) * 12 + 3 * (i % 3) + k] = static_cast<std::uint8_t>(g[i]);
    Bytes work(36), out(36);
    // Unlike mode 2 of the RGB filter, this one uses the whole sum 30 + 40 + 50 and doesn't halve
    // it. Grey has neutral chroma, so the converted green equals the luma.
    RankFilter3x3Luma(grey.data(), work.data(), out.data(), w, h, 2);
    EXPECT_EQ(out[12 + 3], 120) << "out keeps the filtered YUV";
    EXPECT_EQ(work[12 + 3 + 1], 120);
    RankFilter3x3Luma(grey.data(), work.data(), out.data(), w, h, 3);
    EXPECT_EQ(out[12 + 3], 150);
}

TEST(Generators, RadialShadingAndLevelWeight)
{
    // For 640 x 480 the centre is (320, 240) and a corner lies 400 away, so the falloff runs from
    // 0 at the centre to the full scale in the corner.
    EXPECT_EQ(RadialFalloff(320, 240, 640, 480, 255), 0);
    EXPECT_EQ(RadialFalloff(0, 0, 640, 480, 255), 255);
    EXPECT_EQ(RadialFalloff(0, 240, 640, 480, 100), 80) << "320 / 400 of the way";
    // Here the distance to the corner is 0 as well, so the ratio must not be formed as 0 / 0.
    EXPECT_EQ(RadialFalloff(0, 0, 1, 1, 50), 0) << "a one-pixel image has its centre at 0";
    Bytes img(640 * 480 * 3);
    DrawRadialShading(img.data(), 640, 480, 0, 255);
    EXPECT_EQ(img[(240 * 640 + 320) * 3], 255);
    EXPECT_EQ(img[0], 96);
    // The last pixel is only about 398.6 from the centre, slightly less than corner (0, 0), yet
    // has the same grey. 96 is therefore a lower limit and not a point on the slope.
    EXPECT_EQ(img[img.size() - 1], 96);

    // Falloff scales and offsets at the int limit: corners and edges dark, the centre (1, 1) bright.
    const struct {
        int off, k;
        Bytes greys; // pixels (0, 0), (1, 0), (0, 1), (1, 1)
    } limits[] = { { 0, 2147483647, { 96, 96, 96, 255 } }, { 2147483647, 255, { 96, 96, 96, 96 } } };
    // The first case multiplies by the highest int, and the second adds a falloff to it; neither
    // result fits in an int, so a wrapped value would turn dark pixels bright.
    for (const auto& c : limits) {
        Bytes small(2 * 2 * 3, 0);
        DrawRadialShading(small.data(), 2, 2, c.off, c.k);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(small[3 * i], c.greys[i]) << "off " << c.off << " k " << c.k << " pixel " << i;
    }

    // The three cases with v = 300 share the amount 28, and s shifts it: left by 2 gives 112,
    // right by 1 for s = -1 gives 14. The results are 227, 143 and 241. In the last case lim acts
    // as a lower bound and is returned itself.
    const struct {
        int v, n, s, lim, expected;
    } cases[] = {{100, 7, 0, 0, 255}, {300, 7, 0, 0, 255 - ((1 << 4) | 12)}, {300, 7, 2, 0, 255 - 112},
                 {300, 7, -1, 0, 255 - 14}, {1000, 3, 4, 9, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(FoldedLevelWeight(c.v, c.n, c.s, c.lim), c.expected) << c.v << " " << c.s;
}

} // namespace
