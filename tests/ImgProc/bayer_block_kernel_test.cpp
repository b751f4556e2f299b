// Tests of the Bayer block kernel.
#include "ImageProc/ImgProc/bayer_block_kernel.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/cpu_features.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;

using Bytes = std::vector<std::uint8_t>;

// Regroups a raster frame into 2x2 cells: bottom-left, top-left, top-right, bottom-right.
Bytes toCells(const Bytes& raster, int w, int h)
{
    Bytes cells(raster.size());
    std::size_t o = 0;
    // Steps by whole cells and reads row y + 1 and column x + 1, so w and h must be even. The 2 x
    // 2 raster 10, 20 / 30, 40 becomes 30, 10, 20, 40.
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            cells[o++] = raster[(y + 1) * w + x];
            cells[o++] = raster[y * w + x];
            cells[o++] = raster[y * w + x + 1];
            cells[o++] = raster[(y + 1) * w + x + 1];
        }
    return cells;
}

// Runs one conversion from a raster frame. The sharpening setting is kept outside the call and
// outlasts it, so it is set afresh each time and tests do not depend on their order. The output
// has two bytes a pixel for yuyv and three otherwise, and starts as 0xEE so that unwritten bytes
// show up.
Bytes convert(const Bytes& raster, int w, int h, int gain, int threshold, int yuyv = 0)
{
    BayerDemosaicSetSharpening(gain, threshold);
    const Bytes cells = toCells(raster, w, h);
    Bytes out(static_cast<std::size_t>(w) * h * (yuyv ? 2 : 3), 0xEE);
    BayerDemosaicSharpen(w, h, cells.data(), w * h, out.data(), static_cast<int>(out.size()), yuyv);
    return out;
}

// One output pixel in memory order, widened to int so that failures print numbers, not characters.
struct Pixel {
    int b, g, r;
};

// Output rows follow each other without fill bytes, at 3 * w each. This suits the 24-bit output
// only, not yuyv.
Pixel pixelAt(const Bytes& out, int w, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {out[i], out[i + 1], out[i + 2]};
}

TEST(BayerDemosaicSharpen, UniformFramesWhateverTheSettings)
{
    // The integer colour transform does not give v back exactly: 100 becomes 97, 98, 97, and small
    // values stop at 0. The table pins that rounding. A flat frame has no detail to sharpen, so
    // gain and threshold must change nothing.
    const struct {
        int v;
        Pixel expected;
    } cases[] = {{0, {0, 0, 0}},         {1, {0, 1, 0}},         {16, {13, 14, 13}}, {100, {97, 98, 97}},
                 {128, {125, 128, 125}}, {200, {197, 198, 197}}, {255, {252, 255, 252}}};
    const int settings[][2] = {{0, 0}, {7, 0}, {3, 4}};
    const int w = 32, h = 6;
    for (const auto& c : cases)
        for (const auto& s : settings) {
            const Bytes out = convert(Bytes(w * h, static_cast<std::uint8_t>(c.v)), w, h, s[0], s[1]);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Pixel p = pixelAt(out, w, x, y);
                    ASSERT_EQ(p.b, c.expected.b) << c.v << " at " << x << "," << y;
                    ASSERT_EQ(p.g, c.expected.g) << c.v << " at " << x << "," << y;
                    ASSERT_EQ(p.r, c.expected.r) << c.v << " at " << x << "," << y;
                }
        }
}

TEST(BayerDemosaicSharpen, VerticalStepFrame)
{
    const int w = 64, h = 12;
    Bytes frame(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame[y * w + x] = x < 30 ? 60 : 200;
    // Columns 26 to 33 around the step at column 30. Sharpening adds one amount to all three
    // channels and then clamps: at column 29, gain 7 turns 162, 129, 92 into 146, 113, 76, which
    // is 16 less in each. With gain 3 and threshold 4 the same pixel drops by only 6.
    const struct {
        int gain, threshold;
        Pixel row4[8];
    } cases[] = {
        {0, 0, {{57, 58, 57}, {57, 58, 57}, {92, 58, 57}, {162, 129, 92}, {197, 199, 162}, {197, 198, 197},
                {197, 198, 197}, {197, 198, 197}}},
        {7, 0, {{57, 58, 57}, {46, 47, 46}, {0, 0, 0}, {146, 113, 76}, {255, 255, 255}, {223, 224, 223},
                {197, 198, 197}, {197, 198, 197}}},
        {3, 4, {{57, 58, 57}, {54, 55, 54}, {30, 0, 0}, {156, 123, 86}, {255, 255, 223}, {206, 207, 206},
                {197, 198, 197}, {197, 198, 197}}},
    };
    // One table serves all three settings because the first row is not sharpened. Its column 28
    // equals the gain 0 result of row 4.
    const Pixel row0[4] = {{92, 58, 57}, {162, 128, 127}, {197, 198, 197}, {197, 198, 197}};
    for (const auto& c : cases) {
        const Bytes out = convert(frame, w, h, c.gain, c.threshold);
        for (int i = 0; i < 8; ++i) {
            const Pixel p = pixelAt(out, w, 26 + i, 4);
            EXPECT_EQ(p.b, c.row4[i].b) << "gain " << c.gain << " column " << 26 + i;
            EXPECT_EQ(p.g, c.row4[i].g) << "gain " << c.gain << " column " << 26 + i;
            EXPECT_EQ(p.r, c.row4[i].r) << "gain " << c.gain << " column " << 26 + i;
        }
        for (int i = 0; i < 4; ++i) {
            const Pixel p = pixelAt(out, w, 28 + i, 0);
            EXPECT_EQ(p.b, row0[i].b) << "row 0 column " << 28 + i;
            EXPECT_EQ(p.g, row0[i].g) << "row 0 column " << 28 + i;
            EXPECT_EQ(p.r, row0[i].r) << "row 0 column " << 28 + i;
        }
        for (int x = 0; x < w * 3; ++x)
            ASSERT_EQ(out[(h - 1) * w * 3 + x], out[(h - 2) * w * 3 + x]) << "last row repeats the one above";
    }
}

TEST(BayerDemosaicSharpen, SingleWindowColourTransform)
{
    // Window (0, 1) of a frame whose reds are 50 and blues 100 and greens 150: b = 200, g = 300, r = 100,
    // Y = 113, U = -16, V = -66, unsharpened (97, 149, 47).
    const int w = 32, h = 6;
    Bytes frame(w * h);
    // Blue sits at even rows and columns, red at odd ones, green elsewhere. Any 2 x 2 window then
    // holds one blue, one red and two greens, so every row gives the same colour and gain 5 finds
    // nothing to sharpen.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame[y * w + x] = (y % 2 == 0 && x % 2 == 0) ? 100 : ((y % 2 == 1 && x % 2 == 1) ? 50 : 150);
    const Bytes out = convert(frame, w, h, 5, 0);
    for (int y = 0; y < h; ++y) {
        const Pixel p = pixelAt(out, w, 5, y);
        EXPECT_EQ(p.b, 97);
        EXPECT_EQ(p.g, 149);
        EXPECT_EQ(p.r, 47);
    }
    const Bytes yuyv = convert(frame, w, h, 5, 0, 1);
    // Row 2 starts at 2 * w pixels of two bytes each. The bytes run Y, U, Y, V, with chroma stored
    // around 128: 112 for U and 62 for V.
    EXPECT_EQ(yuyv[2 * w * 2 + 0], 113);
    EXPECT_EQ(yuyv[2 * w * 2 + 1], 128 - 16);
    EXPECT_EQ(yuyv[2 * w * 2 + 3], 128 - 66);
}

TEST(BayerDemosaicSharpen, SettingsAreTakenIntoTheirRanges)
{
    const int w = 64, h = 12;
    Bytes frame(w * h);
    for (int i = 0; i < w * h; ++i)
        frame[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 3));
    // Gain is held to 0..7 and threshold to 0..8, so 9 and 20 act as 7 and 8. With gain 0 the
    // threshold has no effect, which is why 0 and 5 can be compared.
    EXPECT_EQ(convert(frame, w, h, 9, 20), convert(frame, w, h, 7, 8));
    EXPECT_EQ(convert(frame, w, h, 2, -3), convert(frame, w, h, 2, 0));
    EXPECT_EQ(convert(frame, w, h, -1, 0), convert(frame, w, h, 0, 5));
    // Guards the comparisons above: on a frame that sharpening left alone they would pass whatever
    // the settings did.
    EXPECT_NE(convert(frame, w, h, 7, 0), convert(frame, w, h, 0, 0));
    // A threshold above every |H| of the frame leaves the conversion unsharpened.
    Bytes soft(w * h, 100);
    soft[5 * w + 20] = 101;
    EXPECT_EQ(convert(soft, w, h, 7, 8), convert(soft, w, h, 0, 0));
}

// Frames that reach every byte value and the saturating ends: random samples, samples of only 0 and 255
// (the largest colour differences and Laplacians, clamped on both sides) and a ramp of all 256 values.
Bytes testFrame(int kind, int w, int h, unsigned seed)
{
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // Kind 0 keeps these samples, kind 1 uses just their lowest bit, and kind 2 overwrites them.
    // In kind 2 the step 7 is odd, so values repeat only after 256 samples, and i / w shifts each
    // row by one more.
    Bytes frame = test::randomBytes(n, seed);
    for (std::size_t i = 0; i < n; ++i) {
        if (kind == 1)
            frame[i] = (frame[i] & 1) ? 255 : 0;
        else if (kind == 2)
            frame[i] = static_cast<std::uint8_t>(i * 7 + i / w);
    }
    return frame;
}

Bytes convertPlain(const Bytes& raster, int w, int h, int gain, int threshold, int yuyv = 0)
{
    // The scope ends with this function, so a convert call in the same assertion runs at the usual
    // level, whichever argument is evaluated first.
    test::SimdScope scope(SimdLevel::None);
    return convert(raster, w, h, gain, threshold, yuyv);
}

// Many sizes (one block of 16 cells, whole blocks, and blocks with a few cells over or under), every gain
// and coring regime.
TEST(BayerDemosaicSharpen, WideAndPlainFormsGiveTheSameBytes)
{
    // Without AVX2 both sides would take the plain form and the comparison would show nothing.
    if (!test::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    // A cell is two columns wide, so width 32 is exactly one block of 16 cells, 30 is one cell
    // short and 34 one over. Width 1922 gives 961 cells, 60 blocks and one more. All sizes are
    // even and at least 4, since others are refused.
    const struct {
        int w, h;
    } sizes[] = {{4, 4},   {6, 6},   {30, 8},  {32, 4},  {32, 6},   {34, 4},   {36, 6},  {38, 10},
                 {48, 10}, {62, 8},  {64, 6},  {66, 8},  {70, 6},   {96, 12},  {100, 12}, {130, 4},
                 {254, 6}, {640, 8}, {1922, 4}};
    const struct {
        int gain, threshold;
    } settings[] = {{0, 0}, {6, 2}, {7, 8}, {3, 0}, {7, 0}, {1, 5}};
    for (const auto& sz : sizes)
        for (int kind = 0; kind < 3; ++kind)
            for (const auto& st : settings)
                for (int yuyv : {0, 1}) {
                    // The seed comes from the size and the kind, so the values printed on a
                    // failure are enough to rebuild the frame.
                    const Bytes frame = testFrame(kind, sz.w, sz.h, sz.w * 7u + sz.h + kind);
                    ASSERT_EQ(convert(frame, sz.w, sz.h, st.gain, st.threshold, yuyv),
                              convertPlain(frame, sz.w, sz.h, st.gain, st.threshold, yuyv))
                        << sz.w << "x" << sz.h << " frame kind " << kind << " gain " << st.gain
                        << " threshold " << st.threshold << " yuyv " << yuyv;
                }
}

// Every byte value as a uniform frame, and as the one sample that differs in a uniform frame of its
// opposite, at every position of a cell and both edges.
TEST(BayerDemosaicSharpen, WideAndPlainFormsAgreeOnEveryByteValue)
{
    if (!test::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    // 24 cells a row: one full block and a rest of 8, so both parts of the wide form meet every
    // value.
    const int w = 48, h = 6;
    for (int v = 0; v < 256; ++v) {
        Bytes frame(w * h, static_cast<std::uint8_t>(v));
        ASSERT_EQ(convert(frame, w, h, 7, 0), convertPlain(frame, w, h, 7, 0)) << "uniform " << v;
        // The first four are the samples of the top-left cell, the next two lie inside the frame,
        // and the others are at the right edge and the last sample.
        const int spots[] = {0, 1, w, w + 1, 2 * w + 17, 3 * w + 30, w - 2, w - 1, 2 * w - 1, h * w - 1};
        for (int at : spots) {
            // 255 - v differs from v for every byte, by 1 at 127 and 128 and by 255 at the ends,
            // so the spot stands out each time.
            Bytes spot(w * h, static_cast<std::uint8_t>(255 - v));
            spot[at] = static_cast<std::uint8_t>(v);
            ASSERT_EQ(convert(spot, w, h, 7, 0), convertPlain(spot, w, h, 7, 0)) << v << " at " << at;
        }
    }
}

TEST(BayerDemosaicSharpen, RefusesWhatItCannotConvertSafely)
{
    const Bytes frame(64 * 8, 50);
    // Each case breaks one rule and keeps the others: odd width, odd height, width below 4, source
    // one byte short, destination one byte short. The kernel is called directly because convert
    // passes matching lengths and toCells needs even sizes.
    const struct {
        int w, h, sourceLength, destinationLength;
    } cases[] = {{31, 6, 31 * 6, 31 * 6 * 3}, {32, 5, 32 * 5, 32 * 5 * 3}, {63, 8, 63 * 8, 63 * 8 * 3},
                 {64, 7, 64 * 7, 64 * 7 * 3}, {2, 6, 12, 36},           {32, 6, 32 * 6 - 1, 32 * 6 * 3},
                 {32, 6, 32 * 6, 32 * 6 * 3 - 1}};
    // Both levels are tried, since a refusal must not depend on which form would have run.
    for (SimdLevel level : {SimdLevel::Avx2, SimdLevel::None}) {
        test::SimdScope scope(level);
        for (const auto& c : cases) {
            // The buffer is larger than most cases need, so a stray write past the stated length
            // would still land inside it and be noticed.
            Bytes out(64 * 8 * 3, 0xEE);
            BayerDemosaicSharpen(c.w, c.h, frame.data(), c.sourceLength, out.data(), c.destinationLength, 0);
            EXPECT_EQ(out, Bytes(64 * 8 * 3, 0xEE)) << c.w << "x" << c.h;
        }
    }
}

} // namespace
