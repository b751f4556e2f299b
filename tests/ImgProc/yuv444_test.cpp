// Tests of the YUV 4:4:4 images, the 4:2:2 <-> 4:4:4 layouts and the pixel conversions.
#include "ImageProc/ImgProc/yuv444.h"

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/frame_layout.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

TEST(Yuv444, RgbToYuvImage)
{
    struct Case {
        Bytes bgr, yuv;
    };
    const Case cases[] = {
        {{255, 255, 255}, {255, 128, 128}},
        {{255, 0, 0}, {27, 255, 108}}, // pure blue: U limited to 255
        {{0, 0, 255}, {76, 85, 255}},  // pure red: V = 179/1.4 + 128 = 255.9, limited to 255
        {{0, 0, 0}, {0, 128, 128}},
    };
    for (const Case& c : cases) {
        Bytes src = c.bgr;
        src.push_back(0);
        Bytes dst = guarded(4);
        Rgb24ToYuv444(src.data(), dst.data(), 1, 1);
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 3), c.yuv);
        EXPECT_EQ(dst[3], 0xEE);
    }
}

TEST(Yuv444, YuvToRgbImage)
{
    struct Case {
        Bytes yuv, bgr;
    };
    const Case cases[] = {
        {{27, 255, 128}, {253, 0, 27}},
        {{255, 128, 128}, {255, 255, 255}},
        {{100, 127, 129}, {99, 99, 101}}, // products truncate toward zero: -1.78 -> -1, 1.4 -> 1
    };
    for (const Case& c : cases) {
        Bytes src = c.yuv;
        src.push_back(0);
        Bytes dst = guarded(4);
        Yuv444ToRgb24(src.data(), dst.data(), 1, 1);
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 3), c.bgr);
    }
}

// Every value of every byte, and random frames of many sizes (odd widths among them), through the
// plain and the wide forms of both whole-image conversions.
TEST(Yuv444, WideImageConversionsGiveThePlainBytes)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    using Convert = void (*)(const std::uint8_t*, std::uint8_t*, int, int);
    const std::pair<const char*, Convert> routines[] = {{"Rgb24ToYuv444", Rgb24ToYuv444}, {"Yuv444ToRgb24", Yuv444ToRgb24}};
    std::vector<std::pair<int, Bytes>> frames; // width, filled-row frame of height 1 + size / (3 w)
    {
        // Bytes 0 and 2 take all 65536 pairs with byte 1 in three phases: 256 x 256 pixels.
        const int w = 256, h = 256;
        Bytes all(filledImageBytes(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = all.data() + y * filledStride(w) + 3 * x;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(x * 7 + y * 13);
                p[2] = static_cast<std::uint8_t>(y);
            }
        frames.emplace_back(w, all);
        for (auto& v : all)
            v = static_cast<std::uint8_t>(v * 5 + 3);
        frames.emplace_back(w, all);
    }
    for (int w : {1, 5, 31, 32, 33, 37, 64, 97, 642})
        frames.emplace_back(w, randomBytes(filledImageBytes(w, 3), static_cast<unsigned>(w)));
    for (const auto& [name, convert] : routines)
        for (const auto& [w, src] : frames) {
            const int h = static_cast<int>(src.size() / filledStride(w));
            Bytes plain(src.size()), wide(src.size());
            {
                SimdScope scope(SimdLevel::None);
                convert(src.data(), plain.data(), w, h);
            }
            convert(src.data(), wide.data(), w, h);
            ASSERT_EQ(wide, plain) << name << " " << w << "x" << h;
        }
}

TEST(Yuv444, LayoutConversions)
{
    // Two pixels (Y, U, V) = (10, 20, 30), (40, 50, 60).
    const Bytes yuv{10, 20, 30, 40, 50, 60};
    const Bytes expect[4] = {{10, 20, 40, 60}, {10, 30, 40, 50}, {30, 10, 50, 40}, {20, 10, 60, 40}};
    for (int order = 0; order < 4; ++order) {
        Bytes out = guarded(4);
        Yuv444ToYuv422(yuv.data(), out.data(), 2, 1, order);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), expect[order]) << order;
        // Back to 4:4:4: the first pixel sees no second chroma yet (0).
        Bytes back = guarded(6);
        Yuv422ToYuv444(out.data(), back.data(), 2, 1, order);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + 6), order == 0 || order == 3 ? (Bytes{10, 20, 0, 40, 20, 60})
                                                                                    : (Bytes{10, 0, 30, 40, 50, 30}))
            << order;
        Bytes sites = guarded(6);
        Yuv422ExpandSites(sites.data(), out.data(), 2, 1, order);
        const int f = expect[order][order < 2 ? 1 : 0], s = expect[order][order < 2 ? 3 : 2];
        EXPECT_EQ(Bytes(sites.begin(), sites.begin() + 6),
                  (Bytes{0, 10, std::uint8_t(f), std::uint8_t(s), 40, std::uint8_t(f)}))
            << order;
    }
}

TEST(Yuv444, ChromaCarriesAcrossRows)
{
    // Two rows of one pair in YUYV: row 1 pixel 0 still holds row 0's V.
    const Bytes src{10, 20, 11, 30, 12, 40, 13, 50};
    Bytes out = guarded(12);
    Yuv422ToYuv444(src.data(), out.data(), 2, 2, 0);
    EXPECT_EQ(Bytes(out.begin() + 6, out.begin() + 9), (Bytes{12, 40, 30}));
}

TEST(Yuv444, LayoutConvertersRefuseBadOrderAndOddWidth)
{
    const Bytes src = randomBytes(32, 3);
    for (auto [w, order] : {std::pair{2, 4}, std::pair{2, -1}, std::pair{3, 0}}) {
        Bytes a = guarded(24), b = guarded(24), c = guarded(24);
        Yuv444ToYuv422(src.data(), a.data(), w, 1, order);
        Yuv422ToYuv444(src.data(), b.data(), w, 1, order);
        Yuv422ExpandSites(c.data(), src.data(), w, 1, order);
        for (const Bytes* out : {&a, &b, &c})
            EXPECT_EQ(*out, guarded(24)) << w << " " << order;
    }
}

TEST(Yuv444, PixelConversions)
{
    const YvuPixel red = RgbToYuvPixel(255, 0, 0);
    EXPECT_EQ(red.y, 76);
    EXPECT_EQ(red.v, 127);
    EXPECT_EQ(red.u, -43);
    const RgbPixel back = YuvToRgbPixel(76, -43, 127);
    EXPECT_EQ(back.r, 254);
    EXPECT_EQ(back.g, 0);
    EXPECT_EQ(back.b, 0);
    // The chroma upper bound is 128: blue gives U = (255000 - 28050) / 1772 = 128.
    const YvuPixel blue = RgbToYuvPixel(0, 0, 255);
    EXPECT_EQ(blue.u, 128);
    int y = -1, u = -1, v = -1;
    RgbToYuvPixelRefs(255, 0, 0, y, u, v);
    EXPECT_EQ(y, 76);
    EXPECT_EQ(u, -43);
    EXPECT_EQ(v, 127);
    const LumaDifference d = RgbToLumaDifference(200, 100, 50);
    EXPECT_EQ(d.y, (6000 + 5900 + 550) / 100);
    EXPECT_EQ(d.rMinusY, 200 - d.y);
    EXPECT_EQ(d.bMinusY, 50 - d.y);
}

// Values far outside a byte still follow the formulas and their clamps: the sums are wider than
// an int (1000 * 3000000 alone is 3e9).
TEST(Yuv444, PixelConversionsOfLargeValues)
{
    struct ToRgb {
        int y, u, v;
        RgbPixel want;
    };
    const ToRgb toRgb[] = {
        // R = B = 3000000, G = (3e9 - 9e8 - 3.3e8) / 590 = 3000000: all clamp to 255.
        {3000000, 0, 0, {255, 255, 255}},
        // B = -1772 * 3000000 / 1000 = -5316000, G = 110 * 5316000 / 590 = 991118.
        {0, -3000000, 0, {0, 255, 0}},
    };
    for (const ToRgb& c : toRgb) {
        const RgbPixel p = YuvToRgbPixel(c.y, c.u, c.v);
        EXPECT_EQ(p.r, c.want.r) << c.y << " " << c.u;
        EXPECT_EQ(p.g, c.want.g) << c.y << " " << c.u;
        EXPECT_EQ(p.b, c.want.b) << c.y << " " << c.u;
    }
    // s = 3e9: Y = 3000000, V = (1e10 - 3e9) / 1402, U = -3e9 / 1772, each clamped.
    const YvuPixel big = RgbToYuvPixel(10000000, 0, 0);
    EXPECT_EQ(big.y, 255);
    EXPECT_EQ(big.v, 128);
    EXPECT_EQ(big.u, -128);
    // 30 * 100000000 = 3e9: Y = 30000000 clamps to 255.
    const LumaDifference d = RgbToLumaDifference(100000000, 0, 0);
    EXPECT_EQ(d.y, 255);
    EXPECT_EQ(d.rMinusY, 100000000 - 255);
    EXPECT_EQ(d.bMinusY, -255);
}

} // namespace
