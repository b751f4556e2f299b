// Tests of the chroma denoise filter and its kernels.
#include "ImageProc/ImgProc/uv_denoise_filter.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/uv_denoise_kernels.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;

using Bytes = std::vector<std::uint8_t>;

Bytes mosaic(int w, int h, int b, int g, int r)
{
    Bytes f(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool evenRow = (y & 1) == 0, evenCol = (x & 1) == 0;
            f[y * w + x] = static_cast<std::uint8_t>(evenRow && evenCol ? b : (!evenRow && !evenCol ? r : g));
        }
    return f;
}

Bytes randomFrame(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes f(static_cast<std::size_t>(w) * h);
    for (auto& v : f)
        v = static_cast<std::uint8_t>(rng());
    return f;
}

struct FilterSession {
    explicit FilterSession(int width, int height = 16) { UVDenoiseInit(width, height); }
    ~FilterSession() { UVDenoiseClose(); }
};

Bytes run(const Bytes& frame, int w, int h)
{
    Bytes out(static_cast<std::size_t>(w) * h * 3, 0xAB);
    UVDenoiseProcess(frame.data(), out.data(), w, h);
    return out;
}

TEST(CoreDiff, SoftThreshold)
{
    struct Case {
        int v, t, expected;
    } cases[] = {
        {3, 4, 0},    {4, 4, 0},     {-4, 4, 0},   {5, 4, 1},     {12, 4, 10},  {-12, 4, -10},
        {20, 4, 20},  {21, 4, 21},   {-21, 4, -21}, {7, 0, 7},    {-7, 0, -7},  {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoreDiff(c.v, static_cast<std::int16_t>(c.t)), c.expected) << c.v << " " << c.t;
}

struct ParamCase {
    int use, coring, detail, margin, gain, steepen;
};

TEST(UVDenoiseFilter, UniformMosaicGivesItsColourEverywhere)
{
    const ParamCase params[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 4, 6, 2, 8, 8}, {1, 8, 1, 5, 15, 19}};
    const int colours[][3] = {{10, 200, 90}, {0, 255, 0}, {255, 0, 255}, {128, 128, 128}};
    const int w = 16, h = 9;
    FilterSession session(w);
    for (const auto& p : params)
        for (const auto& c : colours) {
            UVDenoiseSetParams(p.use, p.coring, p.detail, p.margin, p.gain, p.steepen);
            const Bytes out = run(mosaic(w, h, c[0], c[1], c[2]), w, h);
            for (int i = 0; i < w * h; ++i) {
                ASSERT_EQ(out[3 * i], c[0]) << "pixel " << i;
                ASSERT_EQ(out[3 * i + 1], c[1]) << "pixel " << i;
                ASSERT_EQ(out[3 * i + 2], c[2]) << "pixel " << i;
            }
        }
}

TEST(UVDenoiseFilter, EveryLineMatchesAFreshPassOverItsOwnRows)
{
    // The rings must hold exactly rows c - 2 .. c + 2 for every centre row c: a pass over only those rows
    // (starting on an even row to keep the phase) must give the same line.
    const int w = 24, h = 14;
    FilterSession session(w);
    UVDenoiseSetParams(1, 3, 4, 2, 12, 14);
    const Bytes frame = randomFrame(w, h, 7);
    const Bytes whole = run(frame, w, h);
    for (int c = 2; c <= h - 3; ++c) {
        const int first = c - 2 - (c & 1);
        const int rows = 5 + (c & 1);
        const Bytes part(frame.begin() + first * w, frame.begin() + (first + rows) * w);
        const Bytes partOut = run(part, w, rows);
        const int row = c - first;
        for (int x = 0; x < 3 * w; ++x)
            ASSERT_EQ(whole[c * 3 * w + x], partOut[row * 3 * w + x]) << "centre row " << c << " byte " << x;
    }
}

// The frames the wide form is checked on: random bytes, random 0/255 (saturated neighbours), and edges
// (a bright block whose sides fall on columns and rows of every phase, over a dark noisy ground).
Bytes testFrame(int kind, int w, int h, unsigned seed)
{
    Bytes f = randomFrame(w, h, seed);
    if (kind == 1)
        for (auto& v : f)
            v = v & 1 ? 255 : 0;
    if (kind == 2)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= w / 3 + 1 && x < w - 5 && y >= h / 3;
                f[y * w + x] = static_cast<std::uint8_t>(inside ? 240 + (f[y * w + x] & 15) : f[y * w + x] & 7);
            }
    return f;
}

// Widths below, at and past a block of sixteen and of thirty-two columns and around the wide forms'
// strips of columns (a strip edge every 240 columns, a last strip of 4 to 16 columns), with the
// defaults, parameters in their ranges and far outside them; each lane width the CPU has.
TEST(UVDenoiseFilter, WideAndPlainFormsGiveTheSameBytes)
{
    if (!test::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    std::vector<SimdLevel> levels{SimdLevel::Avx2};
    if (test::cpuHasAvx512())
        levels.push_back(SimdLevel::Avx512);
    const ParamCase params[] = {{0, 0, 0, 0, 0, 0},      {1, 3, 4, 2, 12, 14},       {1, 40, -3, -9, 20, 30},
                                {1, 0, 0, 0, 0, 0},      {1, -5, 7, 5, 3, 2},        {1, 200, 1000, -300, 15, 19},
                                {1, 1, -6, 3, 8, -4},    {1, 30000, -30000, 32000, -7, 25},
                                {1, -32768, 32767, -32768, 32767, -32768}};
    const struct {
        int w, h;
    } sizes[] = {{8, 5},   {12, 6},  {16, 9},  {20, 5},  {28, 6},  {36, 7},  {40, 12}, {44, 6},
                 {48, 7},  {64, 5},  {96, 5},  {100, 8}, {132, 6}, {236, 7}, {240, 5}, {244, 6},
                 {248, 9}, {252, 5}, {256, 6}, {260, 7}, {484, 6}, {492, 5}, {560, 6}, {724, 5},
                 {1100, 5}};
    for (const auto& sz : sizes) {
        FilterSession session(sz.w);
        const std::size_t bytes = static_cast<std::size_t>(sz.w) * sz.h * 3;
        for (const auto& p : params)
            for (int kind = 0; kind < 3; ++kind) {
                UVDenoiseSetParams(p.use, p.coring, p.detail, p.margin, p.gain, p.steepen);
                const Bytes frame = testFrame(kind, sz.w, sz.h, static_cast<unsigned>(sz.w + kind));
                Bytes plain;
                {
                    test::SimdScope scope(SimdLevel::None);
                    plain = run(frame, sz.w, sz.h);
                }
                for (SimdLevel level : levels) {
                    test::SimdScope scope(level);
                    Bytes wide = test::guarded(bytes);
                    UVDenoiseProcess(frame.data(), wide.data(), sz.w, sz.h);
                    ASSERT_TRUE(test::guardIntact(wide, bytes)) << sz.w << "x" << sz.h;
                    wide.resize(bytes);
                    ASSERT_EQ(wide, plain) << sz.w << "x" << sz.h << " lanes " << static_cast<int>(level)
                                           << " coring " << p.coring << " frame kind " << kind;
                }
            }
    }
}

TEST(UVDenoiseFilter, OutputRowsFollowTheirCentreRowsAndBordersRepeat)
{
    const int w = 8, h = 7;
    FilterSession session(w);
    // Rows 0..2 dark, rows 3.. bright: the step must stay between output rows 2 and 4.
    Bytes frame = mosaic(w, h, 20, 20, 20);
    for (int i = 3 * w; i < w * h; ++i)
        frame[i] = 220;
    const Bytes out = run(frame, w, h);
    const int stride = 3 * w;
    for (int x = 0; x < stride; ++x) {
        EXPECT_EQ(out[x], out[2 * stride + x]);
        EXPECT_EQ(out[stride + x], out[2 * stride + x]);
        EXPECT_EQ(out[5 * stride + x], out[4 * stride + x]);
        EXPECT_EQ(out[6 * stride + x], out[4 * stride + x]);
    }
    EXPECT_LT(out[2 * stride + 3 * 3 + 1], 120);
    EXPECT_GT(out[4 * stride + 3 * 3 + 1], 120);
}

TEST(UVDenoiseFilter, FiveRowFrameGivesOneLine)
{
    const int w = 8, h = 5;
    FilterSession session(w);
    const Bytes out = run(randomFrame(w, h, 3), w, h);
    const int stride = 3 * w;
    for (int r : {0, 1, 3, 4})
        for (int x = 0; x < stride; ++x)
            ASSERT_EQ(out[r * stride + x], out[2 * stride + x]);
}

TEST(UVDenoiseFilter, AbsentFilterOrUnfitFrameLeavesOutputUntouched)
{
    const Bytes frame = mosaic(16, 8, 1, 2, 3);
    auto untouched = [](int w, int h) { return Bytes(static_cast<std::size_t>(w) * h * 3, 0xAB); };
    EXPECT_EQ(run(frame, 16, 8), untouched(16, 8)) << "before init";
    {
        FilterSession session(8);
        EXPECT_EQ(run(frame, 16, 8), untouched(16, 8)) << "wider than init";
    }
    {
        FilterSession session(16);
        EXPECT_EQ(run(frame, 4, 8), untouched(4, 8)) << "narrower than 8";
        EXPECT_EQ(run(frame, 8, 4), untouched(8, 4)) << "fewer than 5 rows";
        EXPECT_EQ(run(frame, 10, 8), untouched(10, 8)) << "width not a multiple of 4";
    }
    EXPECT_EQ(run(frame, 16, 8), untouched(16, 8)) << "after close";
    FilterSession again(16);
    EXPECT_NE(run(frame, 16, 8), untouched(16, 8)) << "init after close";
}

TEST(UVDenoiseFilter, DefaultsIgnoreTheOtherValues)
{
    const int w = 16, h = 10;
    FilterSession session(w);
    const Bytes frame = randomFrame(w, h, 11);
    UVDenoiseSetParams(1, 4, 6, 2, 8, 8);
    const Bytes explicitDefaults = run(frame, w, h);
    UVDenoiseSetParams(0, 99, -5, 77, 3, 1);
    EXPECT_EQ(run(frame, w, h), explicitDefaults);
    UVDenoiseSetParams(1, 0, 0, 0, 0, 0);
    EXPECT_NE(run(frame, w, h), explicitDefaults);
}

TEST(UVDenoiseFilter, SaturatedAreasClampInsteadOfWrapping)
{
    const int w = 16, h = 12;
    FilterSession session(w);
    UVDenoiseSetParams(1, 0, 0, 0, 15, 19);
    Bytes frame(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 8; x < w; ++x)
            frame[y * w + x] = 255;
    const Bytes out = run(frame, w, h);
    // Far from the step the dark side stays black and the bright side white: a wrapped sum would flip them.
    for (int y = 2; y < h - 2; ++y) {
        EXPECT_EQ(out[(y * w + 0) * 3 + 1], 0) << y;
        EXPECT_EQ(out[(y * w + w - 1) * 3 + 1], 255) << y;
    }
}

// Profile over one group of four columns with base 0 and f = 0.
struct ProfileFixture {
    std::int16_t base[8] = {};
    std::int16_t d[4][8] = {};
    std::int16_t f[4][8] = {};
    std::int16_t green[8] = {};
    std::int16_t corr[8] = {};
    void run(int w, bool last, const UVDenoiseParams& p)
    {
        UVDenoiseProfileInput in{base, {d[0], d[1], d[2], d[3]}, {f[0], f[1], f[2], f[3]}};
        UVDenoiseProfile(in, w, last, p, green, corr);
    }
};

TEST(UVDenoiseProfile, StepArithmetic)
{
    // d = (2, 4, 8, 2): e = (2 - 2) + (8 - 4) = 4. Steepening: c = 2, 6, 14, 16, h = 8;
    // c1' = 2 + ((-6 * 8) >> 4) = -1 -> 0, c2' = 6 + (-2 * 8 >> 4) = 5, c3' = 14 + 3 = 17 -> 16.
    // d' = (0, 5, 11, 0): dmid = 6, e = 6; green = (64 + 6) >> 3 = 8;
    // corr1 = floor(max0(4 - 1) * 8 / 32) = 0; corr2 = floor((6 - 1) * 4 / 32) = 0; corr = (0 + 6) >> 2 = 1.
    ProfileFixture fx;
    fx.base[0] = 64;
    const int d[4] = {2, 4, 8, 2};
    for (int i = 0; i < 4; ++i)
        fx.d[i][0] = static_cast<std::int16_t>(d[i]);
    UVDenoiseParams p;
    p.coringThreshold = 1;
    p.detailThreshold = 1;
    fx.run(4, false, p);
    EXPECT_EQ(fx.green[0], 8);
    EXPECT_EQ(fx.corr[0], 1);

    // Larger gains: corr1 = floor((4 - 1) * 15 / 32) = 1, corr2 = floor((6 - 1) * 15 / 32) = 2, corr = 4 + 1.
    p.detailGain = 15;
    p.steepenStrength = 19;
    fx.run(4, false, p);
    // With g5 = 19: c1' = 2 + ((-6 * 19) >> 4) = 2 - 8 -> 0, c2' = 6 + ((-2 * 19) >> 4) = 6 - 3 = 3,
    // c3' = 14 + ((6 * 19) >> 4) = 21 -> 16; d' = (0, 3, 13, 0), dmid = 10, e = 10, green = 74 >> 3 = 9,
    // corr2 = floor(9 * 15 / 32) = 4, corr = 4 + 1 + (10 >> 2) = 7.
    EXPECT_EQ(fx.green[0], 9);
    EXPECT_EQ(fx.corr[0], 7);
}

TEST(UVDenoiseProfile, GroupDecidesSteepeningExceptInTheLastHorizontalGroup)
{
    // Column 1 alone has c4 > 2T; column 0 (c4 = 8 = 2T) is steepened only through its group.
    UVDenoiseParams p;
    p.coringThreshold = 4;
    p.detailThreshold = 100;
    const int small[4] = {1, 2, 4, 1};
    const int large[4] = {4, 6, 9, 2};
    auto fill = [&](ProfileFixture& fx) {
        for (int i = 0; i < 4; ++i) {
            fx.d[i][0] = static_cast<std::int16_t>(small[i]);
            fx.d[i][1] = static_cast<std::int16_t>(large[i]);
            fx.d[i][4] = static_cast<std::int16_t>(small[i]);
        }
    };
    ProfileFixture grouped;
    fill(grouped);
    grouped.run(8, false, p);
    // Unsteepened column 0 would give e = 0 + 2 = 2, green 0, corr (0 + 2) >> 2 = 0.
    // Steepened: c = 1, 3, 7, 8, h = 4, c1' = 1 - 2 = -1 -> 0, c2' = 3 - 1 = 2, c3' = 7 + 1 = 8,
    // d' = (0, 2, 6, 0): dmid = 4, e = 4, corr = 4 >> 2 = 1.
    EXPECT_EQ(grouped.corr[0], 1);
    EXPECT_EQ(grouped.corr[4], 0) << "a group without a steep column stays unsteepened";

    ProfileFixture lastGroup;
    fill(lastGroup);
    lastGroup.run(4, true, p);
    EXPECT_EQ(lastGroup.corr[0], 0) << "the last group of a row decides column by column";
}

TEST(UVDenoiseCombine, DirectionWeights)
{
    // Flat activity gives the mean of the two profiles; strong horizontal activity takes the horizontal one.
    struct Case {
        int aV, aH, expectedDelta;
    } cases[] = {
        {0, 0, 15},   // ws = 0: alpha 8, G* = 100 + (30 * 8 >> 4) = 115
        {0, 40, 30},  // t = 8, ws = 16: alpha 16, G* = 130
        {40, 0, 0},   // t = -8: alpha 0, G* = 100
        {10, 20, 18}, // 2aH > 3aV: t = 3, ws = 14, alpha = 8 + (42 >> 4) = 10, G* = 100 + (300 >> 4)
    };
    for (const auto& c : cases) {
        const UVDenoiseLineEntry e = UVDenoiseCombine(400, 0, 0, 0, 0, c.aV, c.aH, 100, 0, 130, 0, 2);
        EXPECT_EQ(e.gs, 100);
        EXPECT_EQ(e.bs, 100);
        EXPECT_EQ(e.delta, c.expectedDelta) << c.aV << " " << c.aH;
    }
}

TEST(UVDenoiseCentreLine, ColumnChromaTakesOwnOrOtherColourBySite)
{
    // Only S of the centre row is set (16): HP(S) = ((0 + 16) + 2 * 16) >> 2 = 12, HP(O) = 0, and every
    // other quantity is 0, so alpha is 8, cB = vB / 2, cR = vR / 2 and G* = 0. Each site's entry shows
    // which of HP(S) and HP(O) its vB and vR took, and with which sign.
    const int w = 8;
    std::vector<std::int16_t> zero(w, 0), centreS(w, 16);
    std::vector<std::int16_t> scratch(UVDenoiseCentreScratchSize(w));
    UVDenoiseLineEntry line[w];
    const struct {
        int parity, column;
        UVDenoiseLineEntry expected; // Bs, Gs, Rs, delta
    } cases[] = {
        {0, 0, {4, 0, 0, 0}},  // blue: vB = HP(S)
        {0, 1, {1, 1, 0, -1}}, // green of a blue row: vR = -HP(S)
        {1, 0, {0, 1, 1, -1}}, // green of a red row: vB = -HP(S)
        {1, 1, {0, 0, 4, 0}},  // red: vR = HP(S)
    };
    for (const auto& c : cases) {
        UVDenoiseCentreInput in;
        for (int i = 0; i < 5; ++i) {
            std::int16_t* z = zero.data();
            in.rows[i] = {z, z, z, z, i == 2 ? centreS.data() : z, z, z, z, z};
            in.raw[i] = z;
        }
        for (int i = 0; i < 4; ++i)
            in.vertGr[i] = in.vertLr[i] = zero.data();
        in.rawDiffNew = in.rawDiffOld = zero.data();
        in.parity = c.parity;
        UVDenoiseCentreLine(in, w, UVDenoiseParams{}, scratch.data(), line);
        const UVDenoiseLineEntry& e = line[c.column];
        EXPECT_EQ(e.bs, c.expected.bs) << "parity " << c.parity << " column " << c.column;
        EXPECT_EQ(e.gs, c.expected.gs) << "parity " << c.parity << " column " << c.column;
        EXPECT_EQ(e.rs, c.expected.rs) << "parity " << c.parity << " column " << c.column;
        EXPECT_EQ(e.delta, c.expected.delta) << "parity " << c.parity << " column " << c.column;
    }
}

TEST(UVDenoiseWriteRow, ClampsLargeCorrections)
{
    const UVDenoiseLineEntry line[2] = {{250, 10, 5, 20}, {3, 200, 100, -50}};
    std::uint8_t out[6];
    UVDenoiseWriteRow(line, 2, out);
    const std::uint8_t expected[6] = {255, 30, 25, 0, 150, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

} // namespace
