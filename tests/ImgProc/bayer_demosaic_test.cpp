// Tests of the Bayer demosaics and grey views.
#include "ImageProc/ImgProc/bayer_demosaic.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/frame_layout.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

Bytes pixel(const Bytes& img, int w, int x, int y)
{
    const std::size_t i = static_cast<std::size_t>(filledStride(w) * y + 3 * x);
    return Bytes(img.begin() + static_cast<std::ptrdiff_t>(i), img.begin() + static_cast<std::ptrdiff_t>(i + 3));
}

TEST(BayerDemosaic, ReplicateCellInEveryPhase)
{
    const Bytes raw{10, 20, 30, 40};
    struct Case {
        int p;
        Bytes top, bottom;
    };
    const Case cases[] = {
        {0, {10, 20, 40}, {10, 30, 40}}, {1, {20, 10, 30}, {20, 40, 30}}, {2, {30, 10, 20}, {30, 40, 20}},
        {3, {40, 20, 10}, {40, 30, 10}}, {7, {30, 10, 20}, {30, 40, 20}}, {-1, {30, 10, 20}, {30, 40, 20}},
    };
    for (const Case& c : cases) {
        for (auto fn : {BayerToRgb24Replicate, BayerToRgb24ReplicateAlt, BayerToRgb24ReplicateMmx}) {
            Bytes dst = guarded(16);
            fn(raw.data(), dst.data(), 2, 2, c.p);
            EXPECT_TRUE(guardIntact(dst, 16));
            EXPECT_EQ(pixel(dst, 2, 0, 0), c.top) << c.p;
            EXPECT_EQ(pixel(dst, 2, 1, 0), c.top) << c.p;
            EXPECT_EQ(pixel(dst, 2, 0, 1), c.bottom) << c.p;
            EXPECT_EQ(pixel(dst, 2, 1, 1), c.bottom) << c.p;
        }
    }
}

TEST(BayerDemosaic, MosaicKeepsEachSampleInItsColour)
{
    const Bytes raw{10, 20, 30, 40};
    Bytes dst = guarded(16);
    BayerToRgb24Mosaic(raw.data(), dst.data(), 2, 2, 1);
    EXPECT_EQ(pixel(dst, 2, 0, 0), (Bytes{0, 10, 0}));
    EXPECT_EQ(pixel(dst, 2, 1, 0), (Bytes{20, 0, 0}));
    EXPECT_EQ(pixel(dst, 2, 0, 1), (Bytes{0, 0, 30}));
    EXPECT_EQ(pixel(dst, 2, 1, 1), (Bytes{0, 40, 0}));
    BayerToRgb24Mosaic(raw.data(), dst.data(), 2, 2, 5); // acts as phase 2: G R / B G
    EXPECT_EQ(pixel(dst, 2, 1, 0), (Bytes{0, 0, 20}));
}

TEST(BayerDemosaic, BilinearSitesOfAFourByFour)
{
    // Phase 0 (rp = 0, cp = 0): B G B G / G R G R / ...
    const Bytes raw{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    Bytes dst = guarded(48);
    BayerToRgb24Bilinear(raw.data(), dst.data(), 4, 4, 0, 0);
    EXPECT_TRUE(guardIntact(dst, 48));
    // B site (0, 0): clamped left and upper neighbours are the pixel itself.
    EXPECT_EQ(pixel(dst, 4, 0, 0), (Bytes{10, (2 * 10 + 20 + 50) >> 2, (10 + 20 + 50 + 60) >> 2}));
    // G on a B row (1, 0): B from left/right, R from up/down (up clamps to row 0).
    EXPECT_EQ(pixel(dst, 4, 1, 0), (Bytes{(10 + 30) >> 1, 20, (20 + 60) >> 1}));
    // G on an R row (0, 1): B from up/down, R from left/right (left clamps).
    EXPECT_EQ(pixel(dst, 4, 0, 1), (Bytes{(10 + 90) >> 1, 50, (50 + 60) >> 1}));
    // R site (1, 1).
    EXPECT_EQ(pixel(dst, 4, 1, 1), (Bytes{(10 + 30 + 90 + 110) >> 2, (50 + 70 + 20 + 100) >> 2, 60}));
    // The last row and column clamp to the pixel itself: R site (3, 3).
    EXPECT_EQ(pixel(dst, 4, 3, 3), (Bytes{(110 + 120 + 150 + 160) >> 2, (150 + 160 + 120 + 160) >> 2, 160}));
}

// The raw form reads a clamped neighbour's own sample whatever its colour, the mosaic forms read the
// byte of the colour being interpolated: they agree away from the border.
TEST(BayerDemosaic, BilinearFilledAndMosaicFormsAgree)
{
    const int w = 10, h = 6;
    const Bytes raw = randomBytes(static_cast<std::size_t>(w * h), 5);
    const int fstride = w + rowFill(w);
    Bytes rawFilled(static_cast<std::size_t>(fstride * h), 0);
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.begin() + w * y, w, rawFilled.begin() + fstride * y);
    const std::size_t n = filledImageBytes(w, h);
    for (int p = 0; p < 4; ++p) {
        const int rp = p >> 1, cp = p & 1;
        Bytes a = guarded(n), b = guarded(n), mosaic = guarded(n), c = guarded(n);
        BayerToRgb24Bilinear(raw.data(), a.data(), w, h, rp, cp);
        BayerToRgb24BilinearFilled(rawFilled.data(), b.data(), w, h, rp, cp);
        EXPECT_EQ(a, b) << p;
        BayerToRgb24Mosaic(raw.data(), mosaic.data(), w, h, p);
        MosaicToRgb24Bilinear(mosaic.data(), c.data(), w, h, rp, cp);
        Bytes packedIn(static_cast<std::size_t>(3 * w * h)), packedOut = guarded(packedIn.size());
        for (int y = 0; y < h; ++y)
            std::copy_n(mosaic.begin() + filledStride(w) * y, 3 * w, packedIn.begin() + 3 * w * y);
        MosaicToRgb24BilinearPacked(packedIn.data(), packedOut.data(), w, h, rp, cp);
        EXPECT_TRUE(guardIntact(packedOut, packedIn.size()));
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x) {
                EXPECT_EQ(pixel(c, w, x, y), pixel(a, w, x, y)) << p << " " << x << "," << y;
                const auto at = packedOut.begin() + 3 * (w * y + x);
                EXPECT_EQ(Bytes(at, at + 3), pixel(a, w, x, y)) << p << " " << x << "," << y;
            }
    }
}

TEST(BayerDemosaic, GreyMosaicPicksTheSiteByte)
{
    const Bytes src{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    Bytes dst = guarded(16);
    Rgb24ToGreyMosaic(src.data(), dst.data(), 2, 2, 0, 0);
    EXPECT_EQ(pixel(dst, 2, 0, 0), (Bytes{1, 1, 1}));
    EXPECT_EQ(pixel(dst, 2, 1, 0), (Bytes{5, 5, 5}));
    EXPECT_EQ(pixel(dst, 2, 0, 1), (Bytes{8, 8, 8}));
    EXPECT_EQ(pixel(dst, 2, 1, 1), (Bytes{12, 12, 12}));
}

TEST(BayerDemosaic, DirectionalAverage)
{
    struct Case {
        int a, b, c, d, out;
    };
    const Case cases[] = {{10, 12, 50, 90, 11}, {10, 12, 50, 55, 31}, {50, 90, 10, 12, 11}, {0, 10, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DirectionalAverage(c.a, c.b, c.c, c.d), c.out) << c.a << " " << c.b << " " << c.c << " " << c.d;
}

TEST(BayerDemosaic, EdgeDirectedPicksTheFlatterPair)
{
    // 3 x 3 packed mosaic, phase 0: R site at (1, 1). G bytes: horizontal pair 10/12, vertical 50/90.
    Bytes src(27, 0);
    auto set = [&](int x, int y, int ch, int v) { src[3 * (3 * y + x) + ch] = static_cast<std::uint8_t>(v); };
    set(1, 1, kRed, 77);
    set(0, 1, kGreen, 10), set(2, 1, kGreen, 12), set(1, 0, kGreen, 50), set(1, 2, kGreen, 90);
    set(2, 2, kBlue, 100), set(0, 0, kBlue, 104), set(2, 0, kBlue, 10), set(0, 2, kBlue, 200);
    Bytes dst = guarded(27);
    MosaicToRgb24EdgeDirected(src.data(), dst.data(), 3, 3, 0, 0);
    EXPECT_TRUE(guardIntact(dst, 27));
    EXPECT_EQ(Bytes(dst.begin() + 12, dst.begin() + 15), (Bytes{102, 11, 77}));
}

TEST(BayerDemosaic, NearestCopiesOneNeighbour)
{
    // w = 2 (raw stride 2 + fill 2 = 4), phase 0.
    const Bytes raw{10, 20, 0, 0, 30, 40, 0, 0};
    Bytes dst = guarded(16);
    BayerToRgb24Nearest(raw.data(), dst.data(), 2, 2, 0, 0);
    EXPECT_EQ(pixel(dst, 2, 0, 0), (Bytes{10, 20, 40}));
    EXPECT_EQ(pixel(dst, 2, 1, 0), (Bytes{10, 20, 40}));
    EXPECT_EQ(pixel(dst, 2, 0, 1), (Bytes{10, 30, 40}));
    EXPECT_EQ(pixel(dst, 2, 1, 1), (Bytes{10, 30, 40}));
}

TEST(BayerDemosaic, GreyViewsAgreeAndLeaveFill)
{
    const int sizes[][2] = {{6, 2}, {5, 3}, {8, 2}, {64, 3}, {70, 2}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const Bytes raw = randomBytes(static_cast<std::size_t>(w * h), 11);
        const std::size_t n = filledImageBytes(w, h);
        Bytes ref = guarded(n);
        GreyToRgb24(raw.data(), ref.data(), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(pixel(ref, w, x, y), Bytes(3, raw[w * y + x]));
        for (int y = 0; y < h; ++y)
            for (int f = 0; f < rowFill(w); ++f)
                EXPECT_EQ(ref[filledStride(w) * y + 3 * w + f], 0xEE);
        for (auto fn : {GreyToRgb24Indexed, RawCellsToGreyRgb24, GreyToRgb24Mmx}) {
            Bytes out = guarded(n);
            fn(raw.data(), out.data(), w, h);
            EXPECT_EQ(out, ref) << w << "x" << h;
        }
    }
}

TEST(BayerDemosaic, HaarCoring)
{
    const std::uint8_t s[4] = {10, 20, 30, 40};
    struct Case {
        int k, out;
    };
    // Threshold 0: no coring, the results are weighted means of the samples.
    const Case cases[] = {{1, 32}, {2, 27}, {3, 17}, {4, 22}, {5, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HaarCoringInterpolate(s, 0, c.k), c.out) << c.k;
    for (int k = 7; k <= 10; ++k) {
        int value = -1, detail = -1;
        HaarCoringSample(s, 510, k, value, detail);
        EXPECT_EQ(value, 100 >> 2);
        EXPECT_EQ(detail, 0);
    }
    // Without coring k = 7..10 give back samples 3, 2, 0, 1 and their distance to the mean.
    const int expect[4][2] = {{40, 60}, {30, 20}, {10, -60}, {20, -20}};
    for (int k = 7; k <= 10; ++k) {
        int value = -1, detail = -1;
        HaarCoringSample(s, 0, k, value, detail);
        EXPECT_EQ(value, expect[k - 7][0]) << k;
        EXPECT_EQ(detail, expect[k - 7][1]) << k;
    }
    int value = -1, detail = -1;
    HaarCoringSample(s, 0, 6, value, detail);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(detail, -1);
}

TEST(BayerDemosaic, HaarCoringDemosaicOfAFlatFrame)
{
    const int w = 7, h = 6;
    const Bytes raw(static_cast<std::size_t>(w * h), 90);
    const std::size_t n = packedImageBytes(w, h);
    Bytes dst = guarded(n);
    DemosaicHaarCoring(raw.data(), dst.data(), w, h, 3, 4, 5, 0x12, 0x34, 40);
    EXPECT_TRUE(guardIntact(dst, n));
    // Processed: y = 1..h-3 counted from the last row, x = 1..w-3.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const int y = h - 1 - row;
            const bool inside = y >= 1 && y <= h - 3 && x >= 1 && x <= w - 3;
            const Bytes px(dst.begin() + 3 * (w * row + x), dst.begin() + 3 * (w * row + x) + 3);
            EXPECT_EQ(px, inside ? Bytes(3, 90) : Bytes(3, 0xEE)) << x << "," << row;
        }
}

// A 4 x 4 frame has one processed pixel (y = 1 from the bottom, x = 1): memory row 2. Expected
// values worked out by hand from the grouping table, the threshold and the edge gain.
TEST(BayerDemosaic, HaarCoringDemosaicOfOnePixel)
{
    const Bytes raw{10, 200, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    struct Case {
        int a, b, c, d, e, f;
        Bytes bgr;
    };
    const Case cases[] = {
        // T = (3 * 170 mod 256 + 2) mod 256 = 0; gain moves from 0x12 toward 0x34: 18.
        {3, 2, 170, 0x12, 0x34, 8, {67, 67, 67}},
        // T = 5; a >= 16 takes the gain from e's high nibble (15); f = 35 acts as 3.
        {20, 5, 0, 0, 0xF0, 35, {62, 64, 65}},
    };
    for (const Case& c : cases) {
        Bytes dst = guarded(48);
        DemosaicHaarCoring(raw.data(), dst.data(), 4, 4, c.a, c.b, c.c, c.d, c.e, c.f);
        for (int i = 0; i < 48; ++i) {
            const bool processed = i >= 2 * 12 + 3 && i < 2 * 12 + 6;
            if (processed)
                EXPECT_EQ(dst[i], c.bgr[i - 27]) << c.a << " byte " << i;
            else
                EXPECT_EQ(dst[i], 0xEE) << c.a << " byte " << i;
        }
    }
}

// The threshold keeps the low byte of a * c for any 32-bit c, large ones included. Only the red
// estimate (the V set, k = 2) is uneven: V = {0, 0, 200, 0} gives D1 = 200, D2 = D3 = -200; with
// T = 0 that is (q0 + 2 q2 + q3) >> 4 = (0 + 1600 + 0) >> 4 = 100, with T = 128 the differences core
// to 72, -72, -72 and it is (128 + 832 + 128) >> 4 = 68. Gain 0 (e = 0) keeps the edge term out.
TEST(BayerDemosaic, HaarCoringThresholdOfLargeFactors)
{
    // E, H and X sets flat 100; V at memory positions 13, 15, 5, 7.
    const Bytes raw{100, 100, 100, 100, 100, 200, 100, 0, 100, 100, 100, 100, 100, 0, 100, 0};
    struct Case {
        int a, b, c;
        int red;
    };
    const Case cases[] = {
        {1, 128, 0, 68},           // T = 128 without any large product
        {255, 0, 0x7FFFFF80, 68},  // low byte of 255 * 0x7FFFFF80 is 0x80
        {255, 0, INT32_MIN, 100},  // low byte 0
        {255, 5, 0x7FFFFFFF, 98},  // low byte 1, T = 6: q0 = q3 = 6, q2 = 782
    };
    for (const Case& c : cases) {
        Bytes dst = guarded(48);
        DemosaicHaarCoring(raw.data(), dst.data(), 4, 4, c.a, c.b, c.c, 0, 0, 0);
        const Bytes bgr{100, 100, static_cast<std::uint8_t>(c.red)};
        EXPECT_EQ(Bytes(dst.begin() + 27, dst.begin() + 30), bgr) << c.a << " " << c.c;
    }
}

TEST(BayerDemosaic, WideFormsMatchPlainFormsOnRandomFrames)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    const int sizes[][2] = {{2, 2}, {3, 3}, {32, 2}, {33, 3}, {34, 4}, {35, 5}, {64, 2}, {66, 4}, {97, 3}, {130, 6}, {641, 3}};
    unsigned seed = 7;
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const Bytes raw = randomBytes(static_cast<std::size_t>((w + 4) * h), seed++);
        const std::size_t n = filledImageBytes(w, h);
        for (int p = 0; p < 4; ++p) {
            const int rp = p >> 1, cp = p & 1;
            using Fn = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int, int);
            for (Fn fn : {BayerToRgb24Bilinear, BayerToRgb24BilinearFilled}) {
                Bytes plain = guarded(n), wide = guarded(n);
                {
                    SimdScope scope(SimdLevel::None);
                    fn(raw.data(), plain.data(), w, h, rp, cp);
                }
                fn(raw.data(), wide.data(), w, h, rp, cp);
                EXPECT_EQ(plain, wide) << w << "x" << h << " p " << p;
            }
            Bytes plain = guarded(n), wide = guarded(n);
            {
                SimdScope scope(SimdLevel::None);
                BayerToRgb24Replicate(raw.data(), plain.data(), w, h, p);
            }
            BayerToRgb24ReplicateMmx(raw.data(), wide.data(), w, h, p);
            EXPECT_EQ(plain, wide) << "replicate mmx " << w << "x" << h << " p " << p;
            using PhaseFn = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);
            for (auto [name, fn] : {std::pair<const char*, PhaseFn>{"replicate", BayerToRgb24Replicate},
                                    std::pair<const char*, PhaseFn>{"mosaic", BayerToRgb24Mosaic}})
                for (int phase : {p, p + 4}) {
                    Bytes plainOut = guarded(n), wideOut = guarded(n);
                    {
                        SimdScope scope(SimdLevel::None);
                        fn(raw.data(), plainOut.data(), w, h, phase);
                    }
                    fn(raw.data(), wideOut.data(), w, h, phase);
                    EXPECT_EQ(plainOut, wideOut) << name << " " << w << "x" << h << " p " << phase;
                }
        }
        // Parities outside 0..1 never match a row or column.
        for (int rp : {0, 1, 2})
            for (int cp : {0, 1, -1}) {
                Bytes plain = guarded(n), wide = guarded(n);
                {
                    SimdScope scope(SimdLevel::None);
                    BayerToRgb24Nearest(raw.data(), plain.data(), w, h, rp, cp);
                }
                BayerToRgb24Nearest(raw.data(), wide.data(), w, h, rp, cp);
                EXPECT_EQ(plain, wide) << "nearest " << w << "x" << h << " rp " << rp << " cp " << cp;
            }
    }
}

} // namespace
