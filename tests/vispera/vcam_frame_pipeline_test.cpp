// The virtual camera's frame pipeline: converters by pixel mode and the effects of the record.
#include "vispera/vcam_frame_pipeline.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/jpeg_codec.h"

namespace vispera {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<int, 3>;  // B, G, R

// Runs single frames through ProcessVCamFrame and compares pixels of the result with values worked
// out by hand. A test sets words of the record with set(), passes the raw bytes to run() and reads
// the picture with px(). Record and picture both persist from one run to the next, so an effect
// has to be switched off before the next is tried, and a picture that was not written can be
// recognised by its old content.
class PipelineTest : public ::testing::Test {
protected:
    // Rows stay in memory order unless a test clears the flip word, so px(x, 0) is normally the
    // first row of the input.
    PipelineTest() : record(4064, 0) { set(word::kNoFlip, 1); }

    void set(int n, int v) { record[n] = v; }
    // Runs one frame of w x h over `in` (copied into a raw buffer with room to spare).
    void run(int w, int h, const Bytes& in)
    {
        // The pipeline changes the raw bytes in place, so it works on a copy that tests can
        // inspect afterwards.
        raw = in;
        raw.resize(std::max<std::size_t>(in.size(), std::size_t(w) * h * 2) + 16, 0);
        // Refilled only when the size changes; tests that look for leftovers of the previous
        // picture depend on this.
        if (rgb.size() != std::size_t(w) * h * 3)
            rgb.assign(std::size_t(w) * h * 3, 0x11);
        width = w;
        pipeline.ProcessVCamFrame({record.data(), w, h, raw.data(), raw.size(), rgb.data(), rgb.size()});
    }
    // The row index counts from the start of the buffer, whichever way up the picture is. With
    // width 4, px(1, 1) starts at byte (4 + 1) * 3 = 15.
    Pixel px(int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }

    std::vector<std::int32_t> record;
    Bytes raw, rgb;
    int width = 0;
    VCamFramePipeline pipeline;
};

// The order word picks the byte layout: 0 is Y U Y V, 1 is Y V Y U, 2 is V Y U Y and 3 is U Y V Y.
// In the order 2 case V is 228, 100 above the neutral 128, and Y is 100: red becomes 100 + 140 =
// 240, green 100 - 70 = 30, and blue stays 100.
TEST_F(PipelineTest, YuvVariantsAndOrders)
{
    struct Case {
        int variant, order;
        Bytes pair;
        Pixel even, odd;
    } cases[] = {
        {0, 0, {128, 128, 128, 128}, {128, 128, 128}, {128, 128, 128}},
        {0, 0, {128, 128, 128, 228}, {128, 58, 255}, {128, 58, 255}},  // V 100: R 268 limited
        {0, 1, {128, 228, 128, 128}, {128, 58, 255}, {128, 58, 255}},  // V first
        {0, 2, {228, 100, 128, 100}, {100, 30, 240}, {100, 30, 240}},  // V Y0 U Y1
        {0, 3, {28, 100, 128, 100}, {0, 130, 100}, {0, 130, 100}},        // U 28: B 100 - 180
        {1, 0, {128, 128, 128, 228}, {128, 66, 255}, {128, 66, 255}},  // G from the limited R
        {2, 0, {100, 228, 100, 128}, {255, 76, 100}, {255, 76, 100}},  // B = Y + (U*14 >> 3)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " order " << c.order);
        set(word::kPixelFormat, 0);
        set(word::kOrder, c.order);
        set(word::kYuvVariant, c.variant);
        run(2, 1, c.pair);
        EXPECT_EQ(px(0, 0), c.even);
        EXPECT_EQ(px(1, 0), c.odd);
    }
}

TEST_F(PipelineTest, YuvChromaSharingAcrossPairs)
{
    // Two pairs, order 0: the even pixel of the second pair takes V of the first pair (variant C).
    set(word::kPixelFormat, 0);
    // Only the first pair has a V away from neutral, so the colour at pixel 2 can have come from
    // nowhere else.
    run(4, 1, {128, 128, 128, 228, 128, 128, 128, 128});
    EXPECT_EQ(px(2, 0), (Pixel{128, 58, 255}));
    EXPECT_EQ(px(3, 0), (Pixel{128, 128, 128}));
    // Variant A, order 3: the odd pixel takes the first chroma (U) of the next pair.
    set(word::kYuvVariant, 1);
    set(word::kOrder, 3);
    // The second pair starts with U 228. Pixel 1 borrows it and its blue is limited to 255, while
    // pixel 0 uses its own neutral U and stays at 100.
    run(4, 1, {128, 100, 128, 100, 228, 100, 128, 100});
    EXPECT_EQ(px(0, 0)[0], 100);
    EXPECT_EQ(px(1, 0)[0], 255);
    EXPECT_EQ(px(3, 0)[0], 255) << "the last pair has no next one and keeps its own";
}

TEST_F(PipelineTest, BayerBilinearAndGrey)
{
    // Order 0: rows B G / G R. Blue sites 200, red 100, green 50.
    const Bytes bayer = {200, 50, 200, 50, 50, 100, 50, 100, 200, 50, 200, 50, 50, 100, 50, 100};
    set(word::kPixelFormat, 1);
    set(word::kBilinear, 1);
    run(4, 4, bayer);
    EXPECT_EQ(px(2, 2), (Pixel{200, 50, 100}));  // blue site
    EXPECT_EQ(px(1, 1), (Pixel{200, 50, 100}));  // red site
    EXPECT_EQ(px(1, 2), (Pixel{200, 50, 100}));  // green on a blue row
    EXPECT_EQ(px(2, 1), (Pixel{200, 50, 100}));  // green on a red row
    // Red at this green site is the mean of the samples above and below. Above the frame row 0 is
    // used again, so it is (50 + 100) / 2 = 75.
    EXPECT_EQ(px(1, 0), (Pixel{200, 50, 75})) << "the row above the frame is the edge row";
    set(word::kOrder, 3);  // R G / G B: the same samples read the other way round
    run(4, 4, bayer);
    EXPECT_EQ(px(2, 2), (Pixel{100, 50, 200}));
    set(word::kBilinear, 0);
    run(4, 4, bayer);
    // Without interpolation the sample is copied to the three channels as grey, so the order word
    // left at 3 has no effect here.
    EXPECT_EQ(px(1, 1), (Pixel{100, 100, 100}));
}

TEST_F(PipelineTest, PackedRgbModes)
{
    // In mode 2 with order 0 the high byte comes first: F8 1F is 0xF81F, with five red and five
    // blue bits set, and each moves up by three to give 0xF8. The low bits stay zero, so full
    // intensity is not 0xFF. Mode 5 takes four bits a channel: 0A BC gives red A0, green B0 and
    // blue C0. In mode 3 the two pixels share red and blue and differ in green.
    struct Case {
        int mode, order;
        Bytes in;
        Pixel first, second;
    } cases[] = {
        {2, 0, {0xF8, 0x1F, 0x07, 0xE0}, {0xF8, 0x00, 0xF8}, {0x00, 0xFC, 0x00}},
        {4, 0, {0x7C, 0x00, 0x03, 0xE0}, {0x00, 0x00, 0xF8}, {0x00, 0xF8, 0x00}},
        {4, 1, {0x00, 0x7C, 0xE0, 0x03}, {0x00, 0x00, 0xF8}, {0x00, 0xF8, 0x00}},
        {5, 0, {0x0A, 0xBC, 0x01, 0x23}, {0xC0, 0xB0, 0xA0}, {0x30, 0x20, 0x10}},
        {5, 3, {0xA0, 0xCB, 0x10, 0x32}, {0xC0, 0xB0, 0xA0}, {0x30, 0x20, 0x10}},
        {3, 0, {10, 20, 30, 40}, {40, 10, 20}, {40, 30, 20}},  // G R G B
        {3, 2, {20, 10, 40, 30}, {40, 10, 20}, {40, 30, 20}},  // R G B G
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " order " << c.order);
        set(word::kPixelFormat, c.mode);
        set(word::kOrder, c.order);
        run(2, 1, c.in);
        EXPECT_EQ(px(0, 0), c.first);
        EXPECT_EQ(px(1, 0), c.second);
    }
}

TEST_F(PipelineTest, RawPreparation)
{
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 10);
    set(word::kStrip10Bit, 1);
    run(2, 2, {0, 1, 2, 3, 99, 5, 6, 7, 8, 99, 42, 42});
    // Of each five bytes the fifth is dropped and the rest move up. Ten bytes shrink to eight, and
    // the last two places keep what they held before, 8 and 99.
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 10), (Bytes{0, 1, 2, 3, 5, 6, 7, 8, 8, 99}));
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 8), (Bytes{0, 1, 2, 3, 5, 6, 7, 8}));

    set(word::kStrip10Bit, 0);
    set(word::kBitReverse, 1);
    set(word::kDataLength, 2);
    // Bits are mirrored within each byte: 0x01 becomes 0x80, and 0xC4, binary 11000100, becomes
    // 00100011 or 0x23.
    run(2, 2, {0x01, 0xC4, 0x01});
    EXPECT_EQ(raw[0], 0x80);
    EXPECT_EQ(raw[1], 0x23);
    EXPECT_EQ(raw[2], 0x01) << "only the data length is reversed";

    set(word::kBitReverse, 0);
    set(word::kBitUsageRequest, 1);
    set(word::kDataLength, 4);
    run(2, 2, {0, 1, 0, 1});
    // Bit 0 takes both values in this data and the other bits never change; the result has just
    // bit 0 clear. The request word goes back to 0, so one request gives one measurement.
    EXPECT_EQ(record[word::kBitUsage], 0xFE);
    EXPECT_EQ(record[word::kBitUsageRequest], 0);
}

TEST_F(PipelineTest, DataLengthBeyondTheBufferIsLimited)
{
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 1 << 30);
    set(word::kBitReverse, 1);
    set(word::kStrip10Bit, 1);
    set(word::kBitUsageRequest, 1);
    // Both buffers hold 48 bytes here, while the three raw steps switched on above are told of 1
    // << 30.
    run(4, 4, Bytes(32, 0x0F));  // must stay inside both buffers
    EXPECT_EQ(rgb[0], 0xF0);
}

TEST_F(PipelineTest, ColourEffects)
{
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 6);
    const Bytes picture = {10, 20, 30, 200, 100, 0};  // B G R, B G R

    set(word::kColourMatrix, 1);
    // A factor of 128 stands for 1, and each row of three takes red, green and blue in that order.
    // For the first pixel red is 2 * 10 = 20 and blue is -30, limited to 0; for the second red is
    // 400, limited to 255.
    const int matrix[9] = {0, 0, 256, 0, 128, 0, -128, 0, 0};  // R' = 2B, G' = G, B' = -R
    for (int i = 0; i < 9; ++i)
        set(word::kMatrix0 + i, matrix[i]);
    run(2, 1, picture);
    EXPECT_EQ(px(0, 0), (Pixel{0, 20, 20}));
    EXPECT_EQ(px(1, 0), (Pixel{0, 100, 255}));
    set(word::kColourMatrix, 0);

    set(word::kToneTable, 1);
    for (int v = 0; v < 256; ++v)
        set(word::kTone0 + v, 0x100 | (255 - v));  // only the low byte counts
    run(2, 1, picture);
    EXPECT_EQ(px(0, 0), (Pixel{245, 235, 225}));
    set(word::kToneTable, 0);

    set(word::kOneChannel, 1);
    set(word::kChannel, 2);
    run(2, 1, picture);
    EXPECT_EQ(px(1, 0), (Pixel{100, 100, 100}));
    set(word::kChannel, 7);  // no such channel: nothing happens
    run(2, 1, picture);
    EXPECT_EQ(px(1, 0), (Pixel{200, 100, 0}));
    set(word::kOneChannel, 0);

    set(word::kBitPlane, 1);
    run(2, 1, {10, 21, 30, 200, 100, 0});
    EXPECT_EQ(px(0, 0), (Pixel{255, 255, 255}));
    EXPECT_EQ(px(1, 0), (Pixel{0, 0, 0}));
    set(word::kBitPlane, 0);

    // Effect 1 is a weighted grey: 10, 20, 30 gives 22, not the mean 20. Effects 2, 4, 5 and 7
    // clear low bits, keeping 5-6-5, five, four and six bits a channel, and 3 changes nothing.
    const struct {
        int effect;
        Pixel out;
    } depths[] = {{1, {22, 22, 22}}, {2, {0xC8 & 0xF8, 0x66 & 0xFC, 0xFF & 0xF8}}, {4, {0xC8, 0x60, 0xF8}},
                  {5, {0xC0, 0x60, 0xF0}}, {7, {0xC8, 0x64, 0xFC}}, {3, {0xC8, 0x66, 0xFF}}};
    for (const auto& d : depths) {
        set(word::kDepthEffect, d.effect);
        run(1, 1, d.effect == 1 ? Bytes{10, 20, 30} : Bytes{0xC8, 0x66, 0xFF});
        EXPECT_EQ(px(0, 0), d.out) << d.effect;
    }
}

TEST_F(PipelineTest, WhiteBalanceLimitsItsGains)
{
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 6);
    set(word::kWhiteBalance, 1);
    // Green is the reference: mean blue 50 against mean green 100 gives a gain of 2. A mean of 0
    // must not be divided by, and red stays 0.
    run(2, 1, {50, 100, 0, 50, 100, 0});  // mean red 0
    EXPECT_EQ(px(0, 0), (Pixel{100, 100, 0}));
    run(2, 1, {10, 100, 100, 10, 100, 100});  // blue gain 10 is limited to 2
    EXPECT_EQ(px(0, 0), (Pixel{20, 100, 100}));
}

TEST_F(PipelineTest, GeometryEffects)
{
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 4 * 2 * 3);
    // Each pixel holds its own number, 0 to 3 in the first row and 4 to 7 in the second, so a
    // result names the pixel it came from.
    Bytes picture;
    for (int i = 0; i < 8; ++i)
        picture.insert(picture.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    auto col = [&](int x, int y) { return px(x, y)[0]; };

    run(4, 2, picture);
    EXPECT_EQ(col(0, 0), 0) << "word 208 = 1 keeps the rows";
    set(word::kNoFlip, 0);
    run(4, 2, picture);
    EXPECT_EQ(col(0, 0), 4);
    EXPECT_EQ(col(0, 1), 0);
    set(word::kNoFlip, 1);

    set(word::kMirror, 1);
    run(4, 2, picture);
    EXPECT_EQ(col(0, 0), 3);
    EXPECT_EQ(col(3, 1), 4);
    set(word::kMirror, 0);

    set(word::kQuadrants, 1);
    run(4, 2, picture);  // one row of quadrants: even columns of row 0 left, odd right
    EXPECT_EQ(col(0, 0), 0);
    EXPECT_EQ(col(1, 0), 2);
    EXPECT_EQ(col(2, 0), 1);
    EXPECT_EQ(col(3, 0), 3);
    EXPECT_EQ(col(0, 1), 4);
    EXPECT_EQ(col(1, 1), 6);
    set(word::kQuadrants, 0);

    set(word::kCentreWhite, 1);
    // The white mark covers the point at half the width and half the height, here (2, 1).
    run(4, 2, picture);
    EXPECT_EQ(px(2, 1), (Pixel{255, 255, 255}));
}

TEST_F(PipelineTest, ConvertersFlipOnTheWay)
{
    set(word::kNoFlip, 0);
    const struct {
        int mode;
        Bytes in;
        Pixel top, bottom;  // of the raw frame
    } cases[] = {
        {2, {0xF8, 0x00, 0x00, 0x1F}, {0, 0, 0xF8}, {0xF8, 0, 0}},
        {1, {10, 20}, {10, 10, 10}, {20, 20, 20}},
        {4, {0x7C, 0x00, 0x00, 0x1F}, {0, 0, 0xF8}, {0xF8, 0, 0}},
    };
    for (const auto& c : cases) {
        set(word::kPixelFormat, c.mode);
        // The frame is one pixel wide and two high, so its first pixel must end up in the second
        // row.
        run(1, 2, c.in);
        EXPECT_EQ(px(0, 1), c.top) << c.mode;
        EXPECT_EQ(px(0, 0), c.bottom) << c.mode;
    }
}

TEST_F(PipelineTest, FlippedPictureIsTheUprightOneBottomUp)
{
    // Widths on both sides of the wide blocks, odd ones included, every mode the library converts.
    struct Mode {
        int mode, order, variant, bilinear;
    };
    const Mode modes[] = {
        {0, 0, 0, 0}, {0, 3, 0, 0}, {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 0, 2, 0}, {0, 3, 2, 0},
        {1, 0, 0, 0}, {1, 0, 0, 1}, {1, 3, 0, 1}, {2, 0, 0, 0}, {4, 0, 0, 0}, {4, 1, 0, 0},
    };
    const int sizes[][2] = {{1, 3}, {5, 2}, {37, 5}, {66, 4}, {99, 3}};
    std::mt19937 rng(5);
    for (const Mode& m : modes)
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(testing::Message() << "mode " << m.mode << " order " << m.order << " variant " << m.variant
                                            << " " << w << "x" << h);
            // Two bytes a pixel are enough for the widest of these formats; the one-byte Bayer
            // modes leave the rest unread.
            Bytes in(std::size_t(w) * h * 2);
            for (auto& b : in)
                b = std::uint8_t(rng());
            set(word::kPixelFormat, m.mode);
            set(word::kOrder, m.order);
            set(word::kYuvVariant, m.variant);
            set(word::kBilinear, m.bilinear);
            set(word::kNoFlip, 1);
            // Refilled before both runs, because a pixel the converter skips would otherwise show
            // the other run's data and break the comparison.
            rgb.assign(std::size_t(w) * h * 3, 0x11);
            run(w, h, in);
            const Bytes upright = rgb;
            set(word::kNoFlip, 0);
            rgb.assign(std::size_t(w) * h * 3, 0x11);
            run(w, h, in);
            const std::size_t row = std::size_t(w) * 3;
            for (int y = 0; y < h; ++y)
                EXPECT_TRUE(std::equal(rgb.begin() + row * y, rgb.begin() + row * (y + 1),
                                       upright.begin() + row * (h - 1 - y)))
                    << "row " << y;
            // YUV data comes in pairs: at width 5 two pairs cover pixels 0 to 3, and pixel 4 keeps
            // the fill value.
            if (m.mode == 0 && w % 2 == 1) {
                EXPECT_EQ(px(w - 1, 0), (Pixel{0x11, 0x11, 0x11})) << "a last odd pixel has no pair";
            }
        }
    set(word::kNoFlip, 1);
}

TEST_F(PipelineTest, MagnifierStaysInsideThePicture)
{
    const int w = 40, h = 30;
    set(word::kPixelFormat, 102);
    set(word::kDataLength, w * h * 3);
    // Only blue carries a value, the pixel's number modulo 256.
    Bytes picture(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture[(std::size_t(y) * w + x) * 3] = std::uint8_t(y * w + x);
    set(word::kMagnifier, 1);
    const struct {
        int x, y, shift;
    } cases[] = {{20, 15, 1}, {39, 29, 1}, {5000, -7, 2}, {0, 0, 40}, {10, 10, -3}};
    // Centres on and beyond the edge and shifts far too large or negative: nothing is compared,
    // the runs just have to stay within the buffers.
    for (const auto& c : cases) {
        set(word::kMagnifierX, c.x);
        set(word::kMagnifierY, c.y);
        set(word::kMagnifierShift, c.shift);
        run(w, h, picture);
    }
    // Shift 1 around (20, 15): the rectangle is the whole picture, anchored at (0, 0).
    set(word::kMagnifierX, 20);
    set(word::kMagnifierY, 15);
    set(word::kMagnifierShift, 1);
    run(w, h, picture);
    EXPECT_EQ(px(0, 0)[0], 0);
    EXPECT_EQ(px(1, 0)[0], 0);
    // Shift 1 doubles each pixel, so (2, 2) shows source pixel (1, 1), number 1 * 40 + 1 = 41.
    EXPECT_EQ(px(2, 2)[0], std::uint8_t(1 * w + 1));
}

TEST_F(PipelineTest, JpegFramesDecodeAtTheFrameSize)
{
    const int w = 64, h = 32;  // the JPEG must end before byte w x h x 3
    Bytes bgr(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = 40;
        bgr[i + 1] = 120;
        bgr[i + 2] = 200;
    }
    Bytes jpeg(20000);
    const int n = imgproc::EncodeRgb24ToJpegMemory(jpeg.data(), jpeg.size(), bgr.data(), w, h, 1, 95);
    ASSERT_GT(n, 0);
    jpeg.resize(std::size_t(n));
    set(word::kPixelFormat, 6);
    run(w, h, jpeg);
    const Pixel p = px(3, 3);
    // JPEG is lossy, so the colour is compared with a tolerance.
    EXPECT_NEAR(p[0], 40, 4);
    EXPECT_NEAR(p[1], 120, 4);
    EXPECT_NEAR(p[2], 200, 4);

    rgb.assign(rgb.size(), 7);
    // 128 x 16 has as many pixels as 64 x 32, so run() keeps the fill of 7 and any write would
    // show.
    run(w * 2, h / 2, jpeg);  // the same pixel count at another size
    EXPECT_EQ(px(0, 0), (Pixel{7, 7, 7}));
    Bytes broken = jpeg;
    // Damages the start marker FF D8, so decoding fails and the picture must stay as it was.
    broken[1] = 0;
    run(w, h, broken);
    EXPECT_EQ(px(0, 0), (Pixel{7, 7, 7}));
}

TEST_F(PipelineTest, UnknownModeFlipsThePreviousPictureAgain)
{
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 6);
    run(1, 2, {1, 1, 1, 2, 2, 2});
    set(word::kPixelFormat, 77);
    set(word::kNoFlip, 0);
    // No converter writes the picture, but the flip still swaps its rows in place: 1, 2 becomes 2,
    // 1, and the next run turns it back.
    run(1, 2, {});
    EXPECT_EQ(px(0, 0)[0], 2);
    run(1, 2, {});
    EXPECT_EQ(px(0, 0)[0], 1);
}

TEST_F(PipelineTest, PlugInSeesRawThenPicture)
{
    // Static, so that the lambdas can use it without a capture; cleared because it outlives a
    // single run of the test.
    static std::vector<std::string> calls;
    calls.clear();
    pipeline.setPlugIn([](std::int32_t* s, std::uint8_t* f) { calls.push_back("pre " + std::to_string(s[0]) + " " + std::to_string(f[0])); },
                       [](std::int32_t* s, std::uint8_t* p) { calls.push_back("post " + std::to_string(s[0]) + " " + std::to_string(p[0])); });
    set(0, 16);
    set(word::kPixelFormat, 102);
    set(word::kDataLength, 3);
    set(word::kBitReverse, 1);
    run(1, 1, {1, 2, 3});
    // The first hook sees the raw byte 1 before the bits are reversed, the second the finished
    // picture, where it is 0x80 or 128.
    EXPECT_EQ(calls, (std::vector<std::string>{"pre 16 1", "post 16 128"}));
}

}  // namespace
}  // namespace vispera
