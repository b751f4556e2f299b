// Tests of the sorts, luma noise filters, medians, box and difference filters, averaging and statistics.
#include "ImageProc/ImgProc/filters.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/yuv444.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

// A grey row image with filled rows (grey round-trips exactly through YUV 4:4:4).
Bytes greyRow(const std::vector<int>& values)
{
    // One row padded to a multiple of 4 bytes: 3 pixels take 9 bytes and get 12, 5 pixels take 15
    // and get 16. The fill bytes stay 0.
    const int w = static_cast<int>(values.size());
    Bytes img((3 * w + 3) & ~3, 0);
    for (int x = 0; x < w; ++x)
        img[3 * x] = img[3 * x + 1] = img[3 * x + 2] = static_cast<std::uint8_t>(values[x]);
    return img;
}

// Reads the middle byte of each pixel in the first row. That is enough for grey pixels, whose
// three bytes are equal.
std::vector<int> greys(const Bytes& img, int w)
{
    std::vector<int> v(w);
    for (int x = 0; x < w; ++x)
        v[x] = img[3 * x + 1];
    return v;
}

TEST(Sorts, AscendingAndReversed)
{
    std::vector<int> ints{5, -3, 9, 0, 5};
    SortInts(ints.data(), 5);
    EXPECT_EQ(ints, (std::vector<int>{-3, 0, 5, 5, 9}));
    Bytes bytes{200, 3, 128, 3};
    SortBytes(bytes.data(), 4);
    EXPECT_EQ(bytes, (Bytes{3, 3, 128, 200}));
    // The byte 0xE9 is negative where char is signed, so a comparison of plain chars would put
    // this string first. Upper-case B (0x42) comes before a (0x61).
    std::vector<std::string> s{"b", "\xE9t\xE9", "B", "a", "ab"};
    SortStrings(s.data(), 5);
    EXPECT_EQ(s, (std::vector<std::string>{"B", "a", "ab", "b", "\xE9t\xE9"})) << "byte-wise, high bytes last";
    // Reverses the list sorted just above, so the former last string must now be in front.
    ReverseStrings(s.data(), 5);
    EXPECT_EQ(s.front(), "\xE9t\xE9");
    EXPECT_EQ(s.back(), "B");
}

// Each case runs one grey row through both forms of the filter. In mode 1 the 200 between 10 and
// 12 is replaced, while the 200 between 100 and 110 stays. Mode 2 removes a single spike from a
// flat row but keeps the step from 50 to 200. Mode 7 returns the row as it was.
TEST(FilterNoiseInYuv, ModesOnALumaRow)
{
    const struct {
        int mode;
        std::vector<int> in, out;
    } cases[] = {
        {1, {10, 200, 12}, {10, 12, 12}},
        {1, {100, 200, 110}, {100, 200, 110}},
        {2, {50, 50, 50, 50, 50, 50, 50, 200, 50, 50, 50, 50, 50, 50, 50}, std::vector<int>(15, 50)},
        {2, {50, 50, 50, 50, 50, 50, 200, 200, 200, 200, 200, 200}, {50, 50, 50, 50, 50, 50, 200, 200, 200, 200, 200, 200}},
        {3, {50, 50, 50, 50, 50, 50, 50, 200, 50, 50, 50, 50, 50, 50, 50}, std::vector<int>(15, 50)},
        {13, {10, 200, 12}, {10, 12, 12}}, // one row: the diagonal samples clamp onto it
        {13, {100, 200, 110}, {100, 200, 110}},
        {4, {10, 200, 12}, {10, 12, 12}},
        {7, {10, 200, 12}, {10, 200, 12}},
    };
    for (const auto& c : cases) {
        const int w = static_cast<int>(c.in.size());
        Bytes img = greyRow(c.in), work(img.size());
        // The RGB result lands in work, while img is overwritten with the filtered YUV. A grey
        // pixel has neutral chroma, so byte 1 must be 128 and byte 0 carries the luma.
        FilterNoiseInYuv(img.data(), work.data(), w, 1, c.mode);
        EXPECT_EQ(greys(work, w), c.out) << "mode " << c.mode;
        EXPECT_EQ(img[1], 128) << "the image keeps the filtered YUV";
        EXPECT_EQ(img[0], c.out[0]);

        // The copying form numbers its modes one lower.
        Bytes src = greyRow(c.in), dst(src.size()), work2(src.size());
        FilterNoiseInYuvCopy(src.data(), dst.data(), work2.data(), w, 1, c.mode - 1);
        EXPECT_EQ(greys(dst, w), c.out) << "copy mode " << c.mode - 1;
    }
}

TEST(FilterNoiseInYuv, ModeZeroOnlyRoundTrips)
{
    const int w = 3, h = 2; // stride 12
    Bytes img(24);
    // The product wraps at 256 and gives coloured pixels, for which the YUV conversion may round.
    // The reference is therefore the two conversions run alone, not the input image.
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<std::uint8_t>(37 * i + 11);
    Bytes yuv(24), expected(24), work(24);
    Rgb24ToYuv444(img.data(), yuv.data(), w, h);
    Yuv444ToRgb24(yuv.data(), expected.data(), w, h);
    // Mode 0 has to give the same bytes as the two plain conversions. Only the 9 pixel bytes of
    // each 12-byte row are compared, not the fill.
    FilterNoiseInYuv(img.data(), work.data(), w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(work[y * 12 + i], expected[y * 12 + i]);
}

// Mode 0 takes the median of three: (100, 200, 110) gives 110 in the middle. Mode 1 takes five: 9,
// 100, 200, 110, 7 sorts to 7, 9, 100, 110, 200, so the middle becomes 100. Mode 5 leaves the luma
// row unchanged.
TEST(MedianFilterInYuv, WithoutConditions)
{
    const struct {
        int mode;
        std::vector<int> in, out;
    } cases[] = {{0, {100, 200, 110}, {100, 110, 110}},
                 {1, {9, 100, 200, 110, 7}, {9, 100, 100, 100, 7}},
                 {5, {100, 200, 110}, {100, 200, 110}}};
    for (const auto& c : cases) {
        const int w = static_cast<int>(c.in.size());
        Bytes src = greyRow(c.in), dst(src.size()), work(src.size());
        MedianFilterInYuv(src.data(), dst.data(), work.data(), w, 1, c.mode);
        EXPECT_EQ(greys(dst, w), c.out) << c.mode;
    }
}

TEST(MedianFilter, ModesAndUntouchedDestination)
{
    const int w = 3, h = 3; // stride 12
    Bytes src(36, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Byte 0 varies with the position, byte 1 is 77 throughout and byte 2 stays 0, so the
            // output tells which channel a mode has read.
            src[y * 12 + 3 * x] = static_cast<std::uint8_t>(10 * x + y);
            src[y * 12 + 3 * x + 1] = 77;
        }
    Bytes dst(36, 0xEE);
    // Mode 3 writes the result for byte 1 into all three bytes of the pixel, hence 77 everywhere.
    MedianFilter(src.data(), dst.data(), w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(dst[y * 12 + 3 * x + k], 77);
    // Mode 0 works on byte 0 along the row. At x = 0 the missing left neighbour is replaced by the
    // pixel itself, and at x = 1 the median of (1, 11, 21) is 11.
    MedianFilter(src.data(), dst.data(), w, h, 0);
    EXPECT_EQ(dst[12 + 0], 1) << "row 1: median of (1, 1, 11)";
    EXPECT_EQ(dst[12 + 3], 11);
    // Mode 9 selects no filter, so the destination has to keep its 0xEE bytes, fill included.
    Bytes untouched(36, 0xEE);
    MedianFilter(src.data(), untouched.data(), w, h, 9);
    EXPECT_EQ(untouched, Bytes(36, 0xEE));

    Bytes packed(3 * 5), out(3 * 5);
    const int row[5] = {9, 200, 30, 40, 50};
    for (int x = 0; x < 5; ++x)
        packed[3 * x] = static_cast<std::uint8_t>(row[x]);
    // The samples lie two pixels apart, at x - 2, x and x + 2, and positions left of the row fall
    // back to pixel 0. Rows are packed here: 5 pixels take 15 bytes.
    MedianStride2Grey(packed.data(), out.data(), 5, 1);
    EXPECT_EQ(out[0], 9);       // (9, 9, 30)
    EXPECT_EQ(out[3], 40);      // (9, 200, 40)
    EXPECT_EQ(out[3 * 2], 30);  // (9, 30, 50)
    EXPECT_EQ(out[3 * 2 + 2], 30);
}

// Compares the filter with a direct sum over each window. Windows are cut at the image border and
// the sum is divided by the pixels really inside, so a corner with r = 1 divides by 4 and not by
// 9. The division truncates.
TEST(BoxFilter, MatchesWindowMeansInsideTheImage)
{
    const int w = 7, h = 5;
    std::mt19937 rng(5);
    Bytes src(w * h * 3);
    for (auto& v : src)
        v = static_cast<std::uint8_t>(rng());
    // Radius 0 must return the source itself. Radius 6 reaches across the whole 7 x 5 image from
    // any pixel.
    for (int r : {0, 1, 2, 6}) {
        Bytes dst(src.size());
        BoxFilter(src.data(), dst.data(), w, h, r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    int sum = 0, count = 0;
                    for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                        for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
                            sum += src[(yy * w + xx) * 3 + k];
                            ++count;
                        }
                    ASSERT_EQ(dst[(y * w + x) * 3 + k], sum / count) << "r " << r << " at " << x << "," << y;
                }
    }
    // In a 2 x 2 image with radius 1 each window holds all four pixels: 101 / 4 truncates to 25.
    Bytes corner(4 * 3, 0);
    corner[0] = 10;
    corner[3] = 20;
    corner[6] = 30;
    corner[9] = 41;
    Bytes out(12);
    BoxFilter(corner.data(), out.data(), 2, 2, 1);
    EXPECT_EQ(out[0], (10 + 20 + 30 + 41) / 4);
}

// In the large case the sum is 9,000,000 * 255 = 2,295,000,000, more than a signed 32-bit integer
// holds. In the small case x + r would overflow an int for any x above 0, so the window limits
// need care before they are added up.
TEST(BoxFilter, WindowsOfAnySizeGiveExactMeans)
{
    // Expected means per channel (B, G, R) of images whose every window covers the whole image.
    const struct {
        int w, h, r;
        bool uniform; // uniform 255; else the 3 x 2 ramp below
        std::uint8_t b, g, r8;
    } cases[] = {
        { 3000, 3000, 3000, true, 255, 255, 255 }, // sums beyond 2^31
        { 3, 2, 2147483647, false, 25, 200, 3 }, // a radius at the int limit
    };
    for (const auto& c : cases) {
        Bytes src(static_cast<std::size_t>(c.w) * c.h * 3, 255);
        if (!c.uniform)
            for (int i = 0; i < c.w * c.h; ++i) {
                src[3 * i] = static_cast<std::uint8_t>(10 * i); // 0..50: mean 25
                src[3 * i + 1] = 200;
                src[3 * i + 2] = static_cast<std::uint8_t>(i + 1); // 1..6: 21 / 6 = 3
            }
        Bytes dst(src.size(), 0);
        BoxFilter(src.data(), dst.data(), c.w, c.h, c.r);
        // The size is a multiple of 3, so dividing by 6 and multiplying by 3 lands on the first
        // byte of a pixel: 18 bytes give 9, the start of pixel 3.
        const std::size_t last = dst.size() - 3, middle = (dst.size() / 6) * 3;
        for (std::size_t at : { std::size_t{ 0 }, middle, last }) {
            EXPECT_EQ(dst[at], c.b) << c.w << "x" << c.h << " r " << c.r << " byte " << at;
            EXPECT_EQ(dst[at + 1], c.g) << c.w << "x" << c.h << " r " << c.r << " byte " << at;
            EXPECT_EQ(dst[at + 2], c.r8) << c.w << "x" << c.h << " r " << c.r << " byte " << at;
        }
    }
}

// Random frames of many sizes, odd widths among them, through the plain and the wide forms.
TEST(Filters, WideFormsGiveThePlainBytes)
{
    // The check also lifts the SIMD limit to the top level, so the wide runs below start without a
    // restriction.
    if (!test::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    const struct {
        // Widths 31, 32 and 33 lie around the 32 bytes of an AVX2 register, and the odd sizes
        // leave remainders at the row end.
        int w, h;
    } sizes[] = {{1, 1}, {31, 3}, {32, 1}, {33, 2}, {37, 5}, {64, 4}, {95, 3}, {130, 7}, {257, 6}, {642, 9}};
    using Run = void (*)(const Bytes& src, Bytes& dst, int w, int h);
    const struct {
        const char* name;
        bool filled;
        Run run;
    } routines[] = {
        {"MedianFilter 3", true, [](const Bytes& s, Bytes& d, int w, int h) { MedianFilter(s.data(), d.data(), w, h, 3); }},
        {"FilterNoiseInYuv 4", true,
         [](const Bytes& s, Bytes& d, int w, int h) {
             // The filter overwrites its input, so it gets a copy and the shared source stays the
             // same for the second run.
             Bytes image = s;
             FilterNoiseInYuv(image.data(), d.data(), w, h, 4);
             // This doubles the length of d. Plain and wide runs both do it, so the vectors still
             // compare byte by byte.
             d.insert(d.end(), image.begin(), image.end()); // the filtered YUV counts too
         }},
        {"MedianFilterInYuv 3", true,
         [](const Bytes& s, Bytes& d, int w, int h) {
             Bytes work(s.size());
             MedianFilterInYuv(s.data(), d.data(), work.data(), w, h, 3);
         }},
        {"BoxFilter 1", false, [](const Bytes& s, Bytes& d, int w, int h) { BoxFilter(s.data(), d.data(), w, h, 1); }},
        {"BoxFilter 2", false, [](const Bytes& s, Bytes& d, int w, int h) { BoxFilter(s.data(), d.data(), w, h, 2); }},
        {"BoxFilter 5", false, [](const Bytes& s, Bytes& d, int w, int h) { BoxFilter(s.data(), d.data(), w, h, 5); }},
        {"BoxFilter 7", false, [](const Bytes& s, Bytes& d, int w, int h) { BoxFilter(s.data(), d.data(), w, h, 7); }},
    };
    for (const auto& r : routines)
        for (const auto& sz : sizes) {
            // Routines marked filled work on rows padded to 4 bytes, the others on packed rows, so
            // the buffer size follows the flag.
            const std::size_t n = r.filled ? filledImageBytes(sz.w, sz.h) : packedImageBytes(sz.w, sz.h);
            const Bytes src = test::randomBytes(n, static_cast<unsigned>(sz.w * 131 + sz.h));
            // Both outputs start with the same byte, so places that neither form writes, such as
            // row fill, compare equal.
            Bytes plain(n, 0x5A), wide(n, 0x5A);
            {
                // The scope must end before the second run: its destructor raises the limit again,
                // and without that both runs would use the plain code.
                test::SimdScope scope(SimdLevel::None);
                r.run(src, plain, sz.w, sz.h);
            }
            r.run(src, wide, sz.w, sz.h);
            ASSERT_EQ(wide, plain) << r.name << " " << sz.w << "x" << sz.h;
        }
}

// Copy modes are one lower than the in-place ones, and 2147483647 + 1 does not fit an int. Such a
// mode has to act like an unknown one and leave the luma alone.
TEST(FilterNoiseInYuvCopy, ModeAtTheIntLimitChangesNoLuma)
{
    const std::vector<int> row{ 10, 200, 12 };
    Bytes src = greyRow(row), dst(src.size()), work(src.size());
    FilterNoiseInYuvCopy(src.data(), dst.data(), work.data(), 3, 1, 2147483647);
    EXPECT_EQ(greys(dst, 3), row);
}

TEST(DifferenceImages, GainAndOffset)
{
    const Bytes a{100, 10, 255}, b{90, 30, 0};
    Bytes d(3);
    // The last argument is the gain: |100 - 90| * 3 = 30, |10 - 30| * 3 = 60, and 255 * 3 is
    // clipped to 255.
    AbsDifferenceImage(d.data(), a.data(), b.data(), 1, 1, 7, 7, 3);
    EXPECT_EQ(d, (Bytes{30, 60, 255}));
    // The difference keeps its sign and is moved by the offset: 10 * 2 + 128 = 148 and -20 * 2 +
    // 128 = 88, while 638 is clipped to 255.
    SignedDifferenceImage(d.data(), a.data(), b.data(), 1, 1, 2, 128);
    EXPECT_EQ(d, (Bytes{148, 88, 255}));
}

// The expected values follow acc + (cur - acc) / 2^n, truncated: n = 2 gives 255 / 4 = 63 and n =
// 1 gives 150. With n = 8 a step of 255 is lost completely, and with n = 32 the current frame
// comes out unchanged.
TEST(BlendFrameAverage, WeightsAndEveryByte)
{
    const struct {
        int n, acc, cur, expected;
    } cases[] = {{2, 0, 255, 63}, {1, 100, 200, 150}, {16, 90, 200, 90}, {32, 90, 200, 200}, {8, 0, 255, 0}};
    for (const auto& c : cases) {
        const int w = 5, h = 2; // stride 16 with one fill byte
        Bytes cur(32, static_cast<std::uint8_t>(c.cur)), acc(32, static_cast<std::uint8_t>(c.acc));
        BlendFrameAverage(cur.data(), acc.data(), w, h, c.n);
        // All 32 bytes are compared because the fill byte of each row is blended like the pixels.
        // Both buffers end up with the same result.
        EXPECT_EQ(cur, Bytes(32, static_cast<std::uint8_t>(c.expected))) << "n " << c.n;
        EXPECT_EQ(acc, cur);
    }
}

TEST(LumaStatistics, MeansAndDeviation)
{
    // Two pixels (B, G, R): (0, 100, 200) and (100, 100, 0).
    const Bytes img{0, 100, 200, 100, 100, 0};
    // The channel means are B 50, G 100 and R 100. The weighted sum is 9450, which truncates to 94
    // here, while the exact form below returns 94.5.
    EXPECT_EQ(MeanLuma(img.data(), 2, 1), (30 * 100 + 59 * 100 + 11 * 50) / 100);
    // The range for x is 1 up to but not including 1, so it is empty and the mean is 0 instead of
    // a division by zero.
    EXPECT_EQ(MeanLumaInRect(img.data(), 2, 1, 1, 1, 0, 1), 0);
    EXPECT_EQ(MeanLumaInRect(img.data(), 2, 1, 1, 5, -3, 9), (59 * 100 + 11 * 100) / 100) << "clipped";
    EXPECT_DOUBLE_EQ(MeanLumaExact(img.data(), 2, 1), 0.3 * 100 + 0.59 * 100 + 0.11 * 50);
    const double l0 = 0.3 * 200 + 0.59 * 100, l1 = 0.59 * 100 + 0.11 * 100;
    // For two values the population deviation is half their distance: the lumas are 119 and 70,
    // which gives 24.5.
    EXPECT_NEAR(LumaStdDev(img.data(), 2, 1), std::abs(l0 - l1) / 2, 1e-9);
    EXPECT_EQ(MeanLuma(img.data(), 0, 1), 0);
}

TEST(MaskOperations, NeighboursAndBinarising)
{
    const int w = 3, h = 1;
    Bytes mask(9, 0);
    // The mark has the value 5 but counts as one neighbour, so the result holds 1 and not 5. The
    // count goes into all three bytes of a pixel.
    mask[4] = 5; // pixel 1 is marked
    const Bytes kernel{1, 1, 0}; // rx 1, ry 0: left neighbour and the pixel itself
    Bytes dst(9, 0xEE);
    CountMaskedNeighbours(dst.data(), mask.data(), kernel.data(), w, h, 1, 0);
    EXPECT_EQ(dst, (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1}));

    // Only a value above the reference turns white: 129 against 128 does, while 128 against 128
    // and 10 against 11 become black.
    Bytes img{0, 128, 0, 0, 129, 0, 0, 10, 0};
    const Bytes ref{0, 128, 0, 0, 128, 0, 0, 11, 0};
    BinariseAgainstReference(img.data(), ref.data(), w, h);
    EXPECT_EQ(img, (Bytes{0, 0, 0, 255, 255, 255, 0, 0, 0}));
}

} // namespace
