// The simulated sensor's image pipeline: defaults leave the chart as drawn, each control moves the
// pixels the way a sensor's would.
#include "outside/grabline/image_control.h"

#include <gtest/gtest.h>

namespace grabline {
namespace {

using Rgb = std::array<int, 3>;

// One pixel through the pipeline, at the centre of a 3 x 3 picture on a 3 x 3 array.
Rgb through(const ImageControlSettings& s, Rgb in)
{
    ImageControl control;
    control.configure(s);
    ChartParams p;
    p.width = p.height = 3;
    std::vector<std::uint8_t> rgb(27);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(in[i % 3]);
    control.apply(rgb.data(), 3, 3, chartGeometry(p));
    return { rgb[12], rgb[13], rgb[14] };
}

TEST(ImageControl, DefaultsGiveEveryLevelBack)
{
    ImageControl control;
    EXPECT_TRUE(control.isIdentity());
    // The tables, not the shortcut: a gain of one on a channel that is then put back.
    ImageControlSettings s;
    s.channelGain[0] = 65;
    control.configure(s);
    EXPECT_FALSE(control.isIdentity());
    control.configure(ImageControlSettings{});
    EXPECT_TRUE(control.isIdentity());
    // The default curve is the exponent 0.45 one: mid grey of linear light comes out near 0.73.
    EXPECT_NEAR(ImageControl::gammaOutput(s, 128 * 16), 255 * 0.732, 4);
    EXPECT_EQ(ImageControl::gammaOutput(s, 0), 0);
    EXPECT_EQ(ImageControl::gammaOutput(s, 4095), 255);
}

TEST(ImageControl, ChannelGainsWorkInLinearLight)
{
    const struct {
        Rgb gains;
        Rgb in;
        Rgb low, high;
    } cases[] = {
        // Twice the light is 2^0.45 = 1.37 times the level; half is 0.73 times.
        { { 128, 64, 64 }, { 128, 128, 128 }, { 168, 128, 128 }, { 182, 128, 128 } },
        { { 64, 64, 32 }, { 128, 128, 128 }, { 128, 128, 87 }, { 128, 128, 99 } },
        { { 255, 255, 255 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } }, // black stays black
        { { 255, 64, 0 }, { 200, 200, 200 }, { 255, 200, 0 }, { 255, 200, 0 } },
    };
    for (const auto& c : cases) {
        ImageControlSettings s;
        s.channelGain = c.gains;
        const Rgb out = through(s, c.in);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_GE(out[k], c.low[k]) << c.gains[k] << " channel " << k;
            EXPECT_LE(out[k], c.high[k]) << c.gains[k] << " channel " << k;
        }
    }
}

TEST(ImageControl, GammaPointsAndSwitchShapeTheCurve)
{
    ImageControlSettings s;
    // Grey 137 is drawn from input level 64, point 8.
    const int before = through(s, { 137, 137, 137 })[1];
    EXPECT_EQ(before, 137);
    s.gammaPoints[7] = 0xB0;
    EXPECT_NEAR(through(s, { 137, 137, 137 })[1], 0xB0, 2);
    EXPECT_EQ(through(s, { 250, 250, 250 })[1], 250) << "far from point 8 nothing moves";
    EXPECT_EQ(through(s, { 60, 60, 60 })[1], 60);

    ImageControlSettings linear;
    linear.gammaOn = false;
    const Rgb dark = through(linear, { 137, 137, 137 });
    EXPECT_NEAR(dark[0], 64, 2) << "without the curve the linear level shows";
    EXPECT_EQ(through(linear, { 255, 255, 255 })[0], 255);

    // A steeper last segment brightens only what lies beyond input level 208 (drawn as 233).
    ImageControlSettings slope;
    slope.gammaSlope = 0x40;
    EXPECT_GT(through(slope, { 240, 240, 240 })[0], 244);
    EXPECT_EQ(through(slope, { 200, 200, 200 })[0], 200);
}

TEST(ImageControl, TheMatrixMixesLumaAndColourDifferences)
{
    const Rgb red{ 200, 40, 40 };
    const Rgb grey{ 100, 100, 100 };
    ImageControlSettings s;
    s.matrix[0] = 38 + 64; // half a unit more luma from red
    const Rgb brighter = through(s, { 120, 40, 40 });
    EXPECT_NEAR(brighter[0], 180, 3);
    EXPECT_NEAR(brighter[1], 100, 3);
    EXPECT_NEAR(brighter[2], 100, 3);
    EXPECT_NEAR(through(s, { 0, 0, 200 })[1], 0, 1) << "no red, no change";

    ImageControlSettings doubled;
    doubled.chromaDoubled = true;
    const Rgb vivid = through(doubled, red);
    EXPECT_EQ(vivid[0], 255);
    EXPECT_LT(vivid[1], 10);
    const Rgb neutral = through(doubled, grey);
    EXPECT_NEAR(neutral[0], 100, 2) << "greys have no colour to double";
    EXPECT_NEAR(neutral[2], 100, 2);

    ImageControlSettings off = s;
    off.matrixOn = false;
    EXPECT_EQ(through(off, red), red) << "a switched-off matrix passes the picture";

    ImageControlSettings negative;
    negative.matrix = { 38, 76, 14, 22, 43, -64, 64, -54, -10 }; // Cb turned round: blue and yellow swap
    const Rgb swapped = through(negative, { 40, 40, 200 });
    EXPECT_GT(swapped[0], swapped[2]);
}

TEST(ImageControl, LensGainGrowsFromTheCentreBeyondTheOffset)
{
    ImageControlSettings s;
    s.lensOn = true;
    s.lensGain = 64; // twice the light at the corners
    ImageControl control;
    control.configure(s);
    ChartParams p;
    p.width = 41;
    p.height = 31;
    std::vector<std::uint8_t> rgb(41 * 31 * 3, 128);
    control.apply(rgb.data(), 41, 31, chartGeometry(p));
    const auto at = [&](int x, int y) { return int(rgb[std::size_t(y * 41 + x) * 3]); };
    EXPECT_NEAR(at(20, 15), 128, 1);
    EXPECT_NEAR(at(0, 0), 175, 6);
    EXPECT_GT(at(0, 15), at(20, 15));
    EXPECT_LT(at(0, 15), at(0, 0));

    s.lensOffset = 200; // beyond the corners' distance less 0.22: only they gain, a little
    control.configure(s);
    std::fill(rgb.begin(), rgb.end(), 128);
    control.apply(rgb.data(), 41, 31, chartGeometry(p));
    EXPECT_EQ(at(0, 15), 128);
    EXPECT_GT(at(0, 0), 128);
    EXPECT_LT(at(0, 0), 140);

    s.lensOffset = 0;
    s.lensEachGain = true;
    s.lensRedGain = 0;
    s.lensBlueGain = 128;
    control.configure(s);
    std::fill(rgb.begin(), rgb.end(), 128);
    control.apply(rgb.data(), 41, 31, chartGeometry(p));
    EXPECT_EQ(rgb[0], 128) << "red has no gain of its own";
    EXPECT_GT(rgb[2], rgb[1]) << "blue twice green's";

    s.lensShowDistance = true;
    s.lensXCentre = 0; // centre on the left edge
    control.configure(s);
    control.apply(rgb.data(), 41, 31, chartGeometry(p));
    EXPECT_LT(at(0, 15), 5);
    EXPECT_EQ(at(40, 15), 255) << "a picture's width from the centre is beyond the half diagonal";
    EXPECT_EQ(rgb[1], rgb[0]) << "a grey picture";
}

TEST(Chart, TheWindowCutsAndMirrorsTheArray)
{
    ChartParams p;
    p.width = 64;
    p.height = 8;
    p.pattern = Pattern::ColourBars;
    p.arrayWidth = 1600;
    p.arrayHeight = 1200;
    const auto full = renderChart(p);
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(full[63 * 3 + 2], 0) << "black bar on the right";
    p.windowX = 0;
    p.windowWidth = 400; // the first two bars
    const auto left = renderChart(p);
    EXPECT_EQ((std::vector<std::uint8_t>(left.begin(), left.begin() + 3)), (std::vector<std::uint8_t>{ 255, 255, 255 }));
    EXPECT_EQ((std::vector<std::uint8_t>(left.begin() + 63 * 3, left.begin() + 64 * 3)),
        (std::vector<std::uint8_t>{ 255, 255, 0 }))
        << "yellow reaches the right edge";
    p.mirror = true;
    const auto mirrored = renderChart(p);
    EXPECT_EQ(mirrored[2], 0) << "yellow on the left";
    EXPECT_EQ(mirrored[63 * 3 + 2], 255) << "white on the right";

    // Windows beyond the array are cut to it; the picture keeps its size.
    p = ChartParams{};
    p.width = 16;
    p.height = 16;
    p.arrayWidth = 100;
    p.arrayHeight = 100;
    p.windowX = 5000;
    p.windowWidth = 300;
    const ArrayGeometry g = chartGeometry(p);
    ASSERT_EQ(g.columns.size(), 16u);
    EXPECT_EQ(g.columns.front(), 99);
    EXPECT_EQ(g.columns.back(), 99);
    EXPECT_EQ(renderChart(p).size(), 16u * 16 * 3);
}

} // namespace
} // namespace grabline
