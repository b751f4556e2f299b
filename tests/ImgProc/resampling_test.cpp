// Tests of the resizes, the zoom, the channel and bit views and the RGB444 and RGB 4:2:2 formats.
#include "ImageProc/ImgProc/resampling.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

// A 4 x 4 filled-row image (stride 12) with byte k of pixel (x, y) = 40x + 10y + k.
Bytes source4()
{
    Bytes img(48);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k)
                img[y * 12 + 3 * x + k] = static_cast<std::uint8_t>(40 * x + 10 * y + k);
    return img;
}

int sampleAt(const Bytes& img, int stride, int x, int y, int k = 0)
{
    return img[y * stride + 3 * x + k];
}

TEST(Resize, BilinearDoublesWithHalfWeights)
{
    const Bytes src = source4();
    Bytes dst(8 * 24);
    ResizeRgb24Bilinear(src.data(), dst.data(), 4, 4, 8, 8);
    EXPECT_EQ(sampleAt(dst, 24, 0, 0), 0);
    EXPECT_EQ(sampleAt(dst, 24, 1, 1), (0 + 40 + 10 + 50) / 4);
    EXPECT_EQ(sampleAt(dst, 24, 1, 0, 2), (2 + 42 + 1) / 2) << "half of 2 and 42, rounded";
    // Column 7 maps to x0 = 3 with dx = 0.5: the right neighbour repeats column 3.
    EXPECT_EQ(sampleAt(dst, 24, 7, 0), 120);
}

TEST(Resize, NearestTakesTheNextPixel)
{
    const Bytes src = source4();
    Bytes dst(2 * 8);
    ResizeRgb24Nearest(src.data(), dst.data(), 4, 4, 2, 2);
    // Destination (0, 0): floor position (0, 0), copy of source (1, 1); (1, 1): floor (2, 2), copy of (3, 3).
    EXPECT_EQ(sampleAt(dst, 8, 0, 0), 50);
    EXPECT_EQ(sampleAt(dst, 8, 1, 1), 150);
    Bytes up(8 * 24);
    ResizeRgb24Nearest(src.data(), up.data(), 4, 4, 8, 8);
    EXPECT_EQ(sampleAt(up, 24, 7, 7), 150) << "clamped at the last column and row";
}

TEST(Resize, FixedPointCopiesAtEqualSizeAndZoomReproduces)
{
    const Bytes src = source4();
    Bytes dst(48, 0);
    ResizeRgb24Fixed(src.data(), dst.data(), 4, 4, 4, 4);
    EXPECT_EQ(dst, src);
    Bytes zoom(48, 0);
    ZoomRectRgb24Fixed(src.data(), zoom.data(), 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(zoom, src);

    Bytes half(8 * 24, 0);
    ResizeRgb24Fixed(src.data(), half.data(), 4, 4, 8, 8);
    // step 128: destination (1, 1) mixes the four neighbours with 128 / 256 weights each.
    EXPECT_EQ(sampleAt(half, 24, 1, 1), (0 + 40 + 10 + 50) * 128 * 128 >> 16);

    // Zoom of the 2 x 2 rectangle from (2, 2): step 128 from source position (2, 2).
    ZoomRectRgb24Fixed(src.data(), zoom.data(), 4, 4, 2, 2, 4, 4);
    EXPECT_EQ(sampleAt(zoom, 12, 0, 0), sampleAt(src, 12, 2, 2));
    EXPECT_EQ(sampleAt(zoom, 12, 2, 2), sampleAt(src, 12, 3, 3));
    // A rectangle far outside the frame reads clamped positions only.
    ZoomRectRgb24Fixed(src.data(), zoom.data(), 4, 4, 1000, -1000, 5000, 5000);
    EXPECT_EQ(sampleAt(zoom, 12, 3, 0), sampleAt(src, 12, 3, 0));
}

TEST(ChannelViews, GreyBitsAndGreen)
{
    const Bytes src{10, 20, 30, 1, 0x85, 3};
    for (int ch = 0; ch < 3; ++ch) {
        Bytes img = src;
        ChannelToGrey(img.data(), 2, 1, ch);
        EXPECT_EQ(img, (Bytes{src[ch], src[ch], src[ch], src[3 + ch], src[3 + ch], src[3 + ch]}));
        Bytes copy(6);
        ChannelToGreyCopy(src.data(), copy.data(), 2, 1, ch);
        EXPECT_EQ(copy, img);
    }
    Bytes same = src;
    ChannelToGrey(same.data(), 2, 1, 3);
    EXPECT_EQ(same, src);

    const struct {
        int b;
        Bytes out;
    } bits[] = {{2, {255, 255, 255, 255, 255, 255}}, {0, {0, 0, 0, 255, 255, 255}}, {39, {0, 0, 0, 255, 255, 255}},
                {8, {0, 0, 0, 0, 0, 0}}};
    for (const auto& c : bits) {
        Bytes img = src;
        GreenBitPlaneToMask(img.data(), 2, 1, c.b);
        EXPECT_EQ(img, c.out) << c.b;
    }

    const Bytes samples{0x00, 0x80, 0x01, 0x00};
    Bytes out(6);
    Raw16BitPlaneToRgb24(samples.data(), out.data(), 2, 1, 20);
    EXPECT_EQ(out, (Bytes{255, 255, 255, 0, 0, 0})) << "b 20 shows bit 7 of byte 1";
    Raw16BitPlaneToRgb24(samples.data(), out.data(), 2, 1, -4);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 255, 255, 255}));

    Bytes green = src;
    Rgb24GreenTo8Bit(green.data(), 2, 1);
    EXPECT_EQ(green[0], 20);
    EXPECT_EQ(green[1], 0x85);
    Bytes g8(2);
    Rgb24GreenTo8BitCopy(src.data(), g8.data(), 2, 1);
    EXPECT_EQ(g8, (Bytes{20, 0x85}));
}

TEST(PackedFormats, Rgb444Orders)
{
    const Bytes src{0x0F, 0xF0, 0xA5, 0x3C};
    const struct {
        int order;
        Bytes out; // B, G, R of two pixels
    } cases[] = {
        {0, {0, 240, 240, 0xC0, 0x30, 0x50}},
        {1, {0, 0xF0, 0, 0xA0, 0x50, 0xC0}},
        {2, {0, 0, 0xF0, 0xA0, 0xC0, 0x30}},
        {3, {0xF0, 0, 0, 0x30, 0xC0, 0xA0}},
    };
    for (const auto& c : cases) {
        Bytes dst(6, 0xEE);
        Rgb444ToRgb24(src.data(), dst.data(), 2, 1, c.order);
        EXPECT_EQ(dst, c.out) << c.order;
    }
    Bytes dst(6, 0xEE);
    Rgb444ToRgb24(src.data(), dst.data(), 2, 1, 4);
    EXPECT_EQ(dst, Bytes(6, 0xEE));
}

TEST(PackedFormats, Rgb422CarriesTheLatestChroma)
{
    // Row (G0, R0), (G1, B1), (G2, R2) in order 0.
    const Bytes row{10, 100, 11, 200, 12, 101};
    Bytes dst(9);
    Rgb422ToRgb24(row.data(), dst.data(), 3, 1, 0);
    EXPECT_EQ(dst, (Bytes{200, 10, 100, 200, 11, 100, 200, 12, 101}));
    // Order 3: G in byte 1, even pixels carry B.
    const Bytes swapped{100, 10, 200, 11, 101, 12};
    Rgb422ToRgb24(swapped.data(), dst.data(), 3, 1, 3);
    EXPECT_EQ(dst, (Bytes{100, 10, 200, 100, 11, 200, 101, 12, 200}));
    Bytes single(3, 0xEE);
    Rgb422ToRgb24(row.data(), single.data(), 1, 1, 0);
    EXPECT_EQ(single, (Bytes{0, 10, 100}));
}

} // namespace
