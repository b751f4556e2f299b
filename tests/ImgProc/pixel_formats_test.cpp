// Tests of the two-byte RGB formats, packed RGB444, depth emulation and grey conversions.
#include "ImageProc/ImgProc/pixel_formats.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/frame_layout.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

// Drops the fill and guard bytes behind the first pixel. The argument must hold at least three
// bytes.
Bytes first3(const Bytes& b)
{
    return Bytes(b.begin(), b.begin() + 3);
}

// Random frames of many sizes, odd widths among them, through the plain and the wide forms.
TEST(PixelFormats, WideUnpackersGiveThePlainBytes)
{
    // Without AVX2 there would be no wide form to compare with the plain one.
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    using Unpack = void (*)(const std::uint8_t*, std::uint8_t*, int, int);
    // Captureless lambdas bind the order argument, so routines with and without one share a plain
    // function pointer type. Order 9 exercises a value outside the small range of the others.
    const struct {
        const char* name;
        Unpack run;
    } routines[] = {
        {"Rgb565 0", [](const std::uint8_t* s, std::uint8_t* d, int w, int h) { Rgb565ToRgb24(s, d, w, h, 0); }},
        {"Rgb565 1", [](const std::uint8_t* s, std::uint8_t* d, int w, int h) { Rgb565ToRgb24(s, d, w, h, 1); }},
        {"Rgb565 2", [](const std::uint8_t* s, std::uint8_t* d, int w, int h) { Rgb565ToRgb24(s, d, w, h, 2); }},
        {"Rgb565 9", [](const std::uint8_t* s, std::uint8_t* d, int w, int h) { Rgb565ToRgb24(s, d, w, h, 9); }},
        {"Rgb565BeTight", Rgb565BeToRgb24Tight},
        {"Rgb555 0", [](const std::uint8_t* s, std::uint8_t* d, int w, int h) { Rgb555ToRgb24(s, d, w, h, 0); }},
        {"Rgb555 1", [](const std::uint8_t* s, std::uint8_t* d, int w, int h) { Rgb555ToRgb24(s, d, w, h, 1); }},
        {"Rgb444", Rgb444PackedToRgb24},
    };
    // Widths lie on and around 32, on 64, and well beyond, so whole blocks, leftovers and rows too
    // short for a block are all compared.
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {2, 3}, {31, 2}, {32, 1}, {33, 3}, {35, 4}, {36, 2}, {64, 3}, {97, 5}, {130, 2}, {641, 3}};
    for (const auto& r : routines)
        for (const auto& sz : sizes) {
            // Two bytes per pixel suit the 565 and 555 formats and exceed the 1.5 that packed
            // RGB444 reads. The seed depends on the size, so a failure repeats with the same data.
            const Bytes src = randomBytes(static_cast<std::size_t>(2 * sz.w * sz.h), static_cast<unsigned>(sz.w + 7 * sz.h));
            // Sized for filled rows. The tight routines write less, and the bytes they leave keep
            // the same guard pattern in both buffers.
            const std::size_t n = filledImageBytes(sz.w, sz.h);
            Bytes plain = guarded(n), wide = guarded(n);
            {
                // The scope holds the plain level just until the closing brace. If it lasted
                // longer, the second run would be plain too and the comparison would prove
                // nothing.
                SimdScope scope(SimdLevel::None);
                r.run(src.data(), plain.data(), sz.w, sz.h);
            }
            r.run(src.data(), wide.data(), sz.w, sz.h);
            // Whole buffers are compared, so a difference in row fill bytes fails as well as one
            // in pixels.
            ASSERT_EQ(wide, plain) << r.name << " " << sz.w << "x" << sz.h;
            // Equality would miss an overrun that both forms share; the guard check catches it.
            ASSERT_TRUE(guardIntact(wide, n)) << r.name << " " << sz.w << "x" << sz.h;
        }
}

TEST(PixelFormats, Rgb565Orders)
{
    struct Case {
        int order;
        Bytes in, bgr;
    };
    // Orders 0 and 2 read F8 00 as 0xF800, whose top five bits 31 become 31 << 3 = 248, in byte 2
    // or byte 0. Orders 1 and 3 read 0x00F8: the top field is 0, the middle 7 << 2 = 0x1C and the
    // low 24 << 3 = 0xC0. Order 7 gives the same bytes as 3. Low bits stay zero, so full white is
    // 248, 252, 248.
    const Case cases[] = {
        {0, {0xF8, 0x00}, {0, 0, 248}},
        {1, {0xF8, 0x00}, {0xC0, 0x1C, 0x00}},
        {2, {0xF8, 0x00}, {248, 0, 0}},
        {3, {0xF8, 0x00}, {0x00, 0x1C, 0xC0}},
        {7, {0xF8, 0x00}, {0x00, 0x1C, 0xC0}},
        {0, {0xFF, 0xFF}, {248, 252, 248}},
        {0, {0x07, 0xE0}, {0, 252, 0}},
    };
    for (const Case& c : cases) {
        // A one-pixel row takes three colour bytes and one fill byte to reach a multiple of four.
        Bytes dst = guarded(4);
        Rgb565ToRgb24(c.in.data(), dst.data(), 1, 1, c.order);
        EXPECT_EQ(first3(dst), c.bgr) << c.order;
        EXPECT_EQ(dst[3], 0xEE) << "fill byte written";
        EXPECT_TRUE(guardIntact(dst, 4));
    }
    Bytes be = guarded(4);
    Rgb565BeToRgb24(cases[0].in.data(), be.data(), 1, 1);
    EXPECT_EQ(first3(be), cases[0].bgr);
}

TEST(PixelFormats, Rgb565TightRowsArePacked)
{
    const Bytes src{0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF};
    Bytes dst = guarded(12);
    // Four rows of one pixel take 12 bytes when tight, where filled rows would take 16; a routine
    // that skipped fill bytes would break the guard.
    Rgb565BeToRgb24Tight(src.data(), dst.data(), 1, 4);
    EXPECT_TRUE(guardIntact(dst, 12));
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 12), (Bytes{0, 0, 248, 0, 252, 0, 248, 0, 0, 248, 252, 248}));
}

TEST(PixelFormats, Rgb555Orders)
{
    // High byte 0RRRRRGG, low byte GGGBBBBB: R = 31, G = 0b00111, B = 1.
    const Bytes be{0x7C, 0xE1};
    const Bytes le{0xE1, 0x7C};
    struct Case {
        const Bytes* in;
        int order;
    };
    // Both byte orders describe 0x7CE1, which expands to B = 1 << 3 = 8, G = 7 << 3 = 56 and R =
    // 31 << 3 = 248. Orders 5 and -2 read low byte first, just as 1 does.
    const Case cases[] = {{&be, 0}, {&le, 1}, {&le, 5}, {&le, -2}};
    for (const Case& c : cases) {
        Bytes dst = guarded(4);
        Rgb555ToRgb24(c.in->data(), dst.data(), 1, 1, c.order);
        EXPECT_EQ(first3(dst), (Bytes{8, 56, 248})) << c.order;
    }
    Bytes dst = guarded(4);
    Rgb555BeToRgb24(be.data(), dst.data(), 1, 1);
    EXPECT_EQ(first3(dst), (Bytes{8, 56, 248}));
}

TEST(PixelFormats, Rgb565RoundTripKeepsTheHighBits)
{
    const int w = 3, h = 2;
    Bytes rgb = randomBytes(filledImageBytes(w, h), 4);
    // The packed side has no row fill: 2 * 3 * 2 = 12 bytes, while each RGB24 row is 9 bytes
    // filled to 12.
    Bytes packed = guarded(static_cast<std::size_t>(2 * w * h));
    Rgb24ToRgb565(rgb.data(), packed.data(), w, h);
    EXPECT_TRUE(guardIntact(packed, 2 * w * h));
    Bytes back = guarded(filledImageBytes(w, h));
    Rgb565BeToRgb24(packed.data(), back.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = filledStride(w) * y + 3 * x;
            // Packing truncates to 5, 6 and 5 bits and unpacking fills with zeros, so 0xFF comes
            // back as 0xF8 in blue and red and as 0xFC in green.
            EXPECT_EQ(back[i], rgb[i] & 0xF8);
            EXPECT_EQ(back[i + 1], rgb[i + 1] & 0xFC);
            EXPECT_EQ(back[i + 2], rgb[i + 2] & 0xF8);
        }
}

TEST(PixelFormats, Rgb444PackedBothWays)
{
    // Two pixels B, G, R = (0x1F, 0x8F, 0xFF) and (0x20, 0x30, 0x40), filled row of 8 bytes.
    const Bytes rgb{0x1F, 0x8F, 0xFF, 0x20, 0x30, 0x40, 0, 0};
    Bytes packed = guarded(3);
    Rgb24ToRgb444Packed(rgb.data(), packed.data(), 2, 1);
    // The high nibbles are stored as R0 G0, B0 R1, G1 B1: F and 8 give F8, 1 and 4 give 14, 3 and
    // 2 give 32.
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 3), (Bytes{0xF8, 0x14, 0x32}));
    EXPECT_TRUE(guardIntact(packed, 3));
    Bytes back = guarded(8);
    Rgb444PackedToRgb24(packed.data(), back.data(), 2, 1);
    // The dropped low nibbles return as zero, so 0x1F becomes 0x10. The two fill bytes of the row
    // are left out of the comparison.
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 6), (Bytes{0x10, 0x80, 0xF0, 0x20, 0x30, 0x40}));
}

TEST(PixelFormats, DepthEmulation)
{
    using Fn = void (*)(std::uint8_t*, int, int);
    struct Case {
        const char* name;
        Fn fn;
        Bytes in, out;
    };
    // The depth cases clear low bits in place, for example 0xFF to 252 when six bits remain. Grey
    // is (3 * 30 + 6 * 20 + 10) / 10 = 22, written to all three bytes.
    const Case cases[] = {
        {"565", EmulateRgb565Depth, {255, 255, 255}, {248, 252, 248}},
        {"555", EmulateRgb555Depth, {255, 255, 255}, {248, 248, 248}},
        {"666", EmulateRgb666Depth, {255, 255, 255}, {252, 252, 252}},
        {"444", EmulateRgb444Depth, {0x1F, 0x8F, 0xFF}, {0x10, 0x80, 0xF0}},
        {"grey", Rgb24ToGreyInPlace, {10, 20, 30}, {22, 22, 22}},
    };
    for (const Case& c : cases) {
        Bytes img = c.in;
        img.push_back(0x77); // fill byte of a one-pixel row
        c.fn(img.data(), 1, 1);
        EXPECT_EQ(first3(img), c.out) << c.name;
        EXPECT_EQ(img[3], 0x77) << c.name;
    }
    const Bytes src{255, 255, 255, 0x77};
    Bytes copy = guarded(4);
    EmulateRgb565DepthCopy(src.data(), copy.data(), 1, 1);
    EXPECT_EQ(first3(copy), (Bytes{248, 252, 248}));
    // The copying form must leave its source unchanged, unlike the in-place form.
    EXPECT_EQ(src[0], 255);
}

TEST(PixelFormats, Grey8ToRgb24TightTakesDestinationFirst)
{
    const Bytes src{1, 2, 3};
    Bytes dst = guarded(9);
    // Both pointers are bytes, so swapped arguments can go unnoticed by the compiler where the
    // source is not const. The output is 9 bytes, without the three that would fill the row to 12.
    Grey8ToRgb24Tight(dst.data(), src.data(), 3, 1);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 9), (Bytes{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_TRUE(guardIntact(dst, 9));
}

} // namespace

namespace {

// Every weighted sum 3R + 6G + B from 0 to 2550 (B = x, G = R = y), random and saturated frames and
// odd widths: the wide grey equals the plain one byte for byte, fill bytes untouched.
TEST(PixelFormats, WideGreyInPlaceGivesThePlainBytes)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    struct Frame {
        int w, h;
        Bytes img;
    };
    std::vector<Frame> frames;
    {
        Frame sums{256, 256, Bytes(filledImageBytes(256, 256))};
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* p = sums.img.data() + filledStride(256) * y + 3 * x;
                // The sum is 9y + x. Each row starts 9 higher and spans 256 values, so
                // neighbouring rows overlap and no sum is skipped.
                p[0] = std::uint8_t(x), p[1] = p[2] = std::uint8_t(y);
            }
        frames.push_back(sums);
    }
    const int sizes[][2] = {{1, 1}, {31, 2}, {32, 1}, {33, 3}, {35, 4}, {97, 5}, {641, 3}};
    unsigned seed = 40;
    for (const auto& s : sizes) {
        // Fill bytes are random too, so grey values written into them would show up against the
        // source pattern.
        frames.push_back({s[0], s[1], randomBytes(filledImageBytes(s[0], s[1]), seed++)});
        // Each pixel reaches the largest sum, 10 * 255 = 2550, which tests the wide arithmetic at
        // its upper end.
        frames.push_back({s[0], s[1], Bytes(filledImageBytes(s[0], s[1]), 0xFF)});
    }
    for (const Frame& f : frames) {
        const std::size_t n = f.img.size();
        // The routine works in place, so each form needs its own copy of the frame, with guard
        // bytes behind it.
        Bytes plain = guarded(n), wide = guarded(n);
        std::copy(f.img.begin(), f.img.end(), plain.begin());
        std::copy(f.img.begin(), f.img.end(), wide.begin());
        {
            SimdScope scope(SimdLevel::None);
            Rgb24ToGreyInPlace(plain.data(), f.w, f.h);
        }
        Rgb24ToGreyInPlace(wide.data(), f.w, f.h);
        ASSERT_EQ(wide, plain) << f.w << "x" << f.h;
        if (f.w == 256) {
            // Agreement alone could hide an error common to both forms, so one known value is
            // checked: 2550 / 10 = 255. No other frame is 256 wide.
            EXPECT_EQ(plain[filledStride(256) * 255 + 3 * 255], 255) << "the largest sum";
        }
    }
}

} // namespace
