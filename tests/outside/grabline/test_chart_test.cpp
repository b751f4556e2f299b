// The simulated sensor's chart and its encodings into the sensor's output formats.
#include "outside/grabline/test_chart.h"

#include <numeric>

#include <gtest/gtest.h>

namespace grabline {
namespace {

// Returns count copies of one pixel, three bytes each. The default of two is the smallest picture
// the four-byte frames of the 4:2:2 and two-byte format tests need.
std::vector<std::uint8_t> onePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, int count = 2)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(count) * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return rgb;
}

// Checks the byte pair of each two-byte format. In format 2, order 1 swaps the bytes, order 2
// swaps red with blue and order 3 does both: red is F8 00, then 00 F8, 00 1F and 1F 00. In format
// 5, orders 2 and 3 are no plain byte swap: red moves from the second byte to the first, while
// green stays in the second byte's low half.
TEST(ChartEncoding, TwoBytePixelLayouts)
{
    // 0xF8 fills exactly the top five bits and 0xFC the top six, so the expected words need no
    // rounding: full green is 63 << 5 = 0x07E0 in format 2 and 31 << 5 = 0x03E0 in format 4.
    const auto red = onePixel(0xF8, 0x00, 0x00);
    const auto green = onePixel(0x00, 0xFC, 0x00);
    const struct {
        int format, order;
        const std::vector<std::uint8_t>& rgb;
        std::uint8_t b0, b1;
    } cases[] = {
        { 2, 0, red, 0xF8, 0x00 },
        { 2, 1, red, 0x00, 0xF8 },
        { 2, 2, red, 0x00, 0x1F },
        { 2, 3, red, 0x1F, 0x00 },
        { 2, 0, green, 0x07, 0xE0 },
        { 4, 0, red, 0x7C, 0x00 },
        { 4, 1, red, 0x00, 0x7C },
        { 4, 0, green, 0x03, 0xE0 },
        { 5, 0, red, 0x0F, 0x00 },
        { 5, 1, red, 0x00, 0x0F },
        { 5, 2, red, 0x00, 0xF0 },
        { 5, 3, red, 0xF0, 0x00 },
        { 5, 0, green, 0x00, 0xF0 },
        { 5, 1, green, 0x0F, 0x00 },
        { 5, 2, green, 0x00, 0x0F },
        { 5, 3, green, 0x00, 0x0F },
    };
    for (const auto& c : cases) {
        const auto frame = encodeFrame(c.rgb, 2, 1, { c.format, c.order });
        // Two pixels of two bytes each. Both pixels are equal, so checking the first pair is
        // enough to pin the layout.
        ASSERT_EQ(frame.size(), 4u);
        EXPECT_EQ(frame[0], c.b0) << c.format << "/" << c.order;
        EXPECT_EQ(frame[1], c.b1) << c.format << "/" << c.order;
    }
}

// Two pixels share four bytes: each keeps its green, and red and blue come from different pixels.
// Order 0 gives G0 R0 G1 B1 = 10, 200, 40, 250; order 1 takes blue from pixel 0 and red from pixel
// 1; orders 2 and 3 put the colour byte before the green.
TEST(ChartEncoding, Rgb422CarriesGreenAndAlternatingChroma)
{
    // Pixel 0 red-ish, pixel 1 blue-ish.
    const std::vector<std::uint8_t> rgb = { 200, 10, 20, 30, 40, 250 };
    const struct {
        int order;
        std::vector<std::uint8_t> bytes;
    } cases[] = { { 0, { 10, 200, 40, 250 } }, { 1, { 10, 20, 40, 30 } }, { 2, { 200, 10, 250, 40 } },
        { 3, { 20, 10, 30, 40 } } };
    for (const auto& c : cases)
        EXPECT_EQ(encodeFrame(rgb, 2, 1, { 3, c.order }), c.bytes) << c.order;
}

// White has full luma and neutral chroma, so this pins where the luma bytes sit, not which chroma
// comes first. The bound of 250 also demands full-range luma, as video-range white would be 235.
TEST(ChartEncoding, YuvOrdersPlaceLumaAndChroma)
{
    const auto white = onePixel(255, 255, 255);
    const struct {
        int order;
        std::vector<int> lumaAt;
    } cases[] = { { 0, { 0, 2 } }, { 1, { 0, 2 } }, { 2, { 1, 3 } }, { 3, { 1, 3 } } };
    for (const auto& c : cases) {
        const auto frame = encodeFrame(white, 2, 1, { 0, c.order });
        ASSERT_EQ(frame.size(), 4u);
        for (int at : c.lumaAt)
            EXPECT_GE(frame[at], 250) << c.order;
        for (int at = 0; at < 4; ++at) {
            if (at != c.lumaAt[0] && at != c.lumaAt[1]) {
                EXPECT_NEAR(frame[at], 128, 2) << c.order;
            }
        }
    }
}

// The expected cells read row by row: phase 0 is B G over G R, phase 1 is G B over R G, phase 2 is
// G R over B G and phase 3 is R G over G B.
TEST(ChartEncoding, BayerPhasesPutEachColourOnItsSite)
{
    // A 2 x 2 picture of pure R=200, G=100, B=50: each site carries its channel.
    const std::vector<std::uint8_t> rgb = { 200, 100, 50, 200, 100, 50, 200, 100, 50, 200, 100, 50 };
    const struct {
        int phase;
        std::vector<std::uint8_t> cell;
    } cases[] = { { 0, { 50, 100, 100, 200 } }, { 1, { 100, 50, 200, 100 } }, { 2, { 100, 200, 50, 100 } },
        { 3, { 200, 100, 100, 50 } } };
    for (const auto& c : cases)
        EXPECT_EQ(encodeFrame(rgb, 2, 2, { 1, c.phase }), c.cell) << c.phase;
}

// Four 10-bit samples take five bytes: 4 * 10 = 40 bits. White must widen to all ones, 0x3FF and
// 0xFFF, so that the low bits are set too; in two bytes 0xFFF is stored low byte first, as FF 0F.
TEST(ChartEncoding, PackedRawSamples)
{
    const std::vector<std::uint8_t> rgb(4 * 1 * 3, 255); // 4 x 1 white
    FrameEncoding e{ 1, 0, RawPacking::Packed10 };
    EXPECT_EQ(encodeFrame(rgb, 4, 1, e), (std::vector<std::uint8_t>{ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }));
    e.raw = RawPacking::TwoByte12;
    const auto twelve = encodeFrame(rgb, 4, 1, e);
    ASSERT_EQ(twelve.size(), 8u);
    EXPECT_EQ(twelve[0], 0xFF);
    EXPECT_EQ(twelve[1], 0x0F);
}

TEST(ChartEncoding, JpegStartsAndEndsWithItsMarkers)
{
    ChartParams p;
    p.width = 64;
    p.height = 48;
    const auto jpeg = encodeFrame(renderChart(p), 64, 48, { 6, 0 });
    // Guards the reads from the end below, and keeps the start and end markers from sharing bytes.
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

// An empty result is how encodeFrame refuses. The picture has 6 bytes, enough for 2 x 1 but far
// short of the 4 * 4 * 3 = 48 that the second call claims.
TEST(ChartEncoding, UnknownFormatOrShortPictureGivesNothing)
{
    const auto rgb = onePixel(1, 2, 3);
    EXPECT_TRUE(encodeFrame(rgb, 2, 1, { 9, 0 }).empty());
    EXPECT_TRUE(encodeFrame(rgb, 4, 4, { 0, 0 }).empty());
}

// Averages over every channel byte, not per pixel. The 0.0 start makes the sum a double; v must
// not be empty, since its size is the divisor.
double mean(const std::vector<std::uint8_t>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Brightness scales with exposure times gain, and 0x200 * 0x10 gives mid grey 128. Halving either
// factor gives 64, doubling one would give 256 and is held at 255, and zero exposure is black.
TEST(Chart, BrightnessFollowsExposureAndGain)
{
    ChartParams p;
    p.width = 64;
    p.height = 32;
    p.pattern = Pattern::FlatGrey;
    const struct {
        int exposure, gain;
        std::uint8_t value;
    } cases[] = { { 0x200, 0x10, 128 }, { 0x100, 0x10, 64 }, { 0x200, 0x08, 64 }, { 0x400, 0x10, 255 },
        { 0, 0x10, 0 } };
    for (const auto& c : cases) {
        p.exposure = c.exposure;
        p.gain = c.gain;
        const auto rgb = renderChart(p);
        EXPECT_EQ(rgb.front(), c.value);
        EXPECT_EQ(rgb.back(), c.value);
    }
}

TEST(Chart, PatternsAndTheMovingMark)
{
    ChartParams p;
    p.width = 160;
    p.height = 96;
    const auto chart = renderChart(p);
    EXPECT_EQ(chart[0], 255); // white bar top left
    EXPECT_EQ(chart[(95 * 160 + 159) * 3], 255); // ramp ends white
    EXPECT_EQ(chart[(95 * 160) * 3], 0); // and starts black
    // Only the frame index differs from the first picture, so a difference can come from nothing
    // but the moving mark.
    p.frameIndex = 5;
    EXPECT_NE(renderChart(p), chart);
    p.pattern = Pattern::ColourBars;
    const auto bars = renderChart(p);
    EXPECT_EQ(bars[(95 * 160) * 3], 255); // bars down to the bottom row
    p.pattern = Pattern::GreyRamp;
    EXPECT_EQ(renderChart(p)[0], 0);
    // An even ramp from 0 to 255 averages 127.5; the tolerance covers rounding of the steps.
    EXPECT_NEAR(mean(renderChart(p)), 127.5, 1.0);
}

} // namespace
} // namespace grabline
