// The white-balance chart's geometry, window shapes and white-pixel marks.
#include "pictal/model/awb_chart_geometry.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using pictal::AwbChartGeometry;
using pictal::AwbChartParams;
using pictal::ChartPoint;

// A chart of 270 x 270 client pixels: plot from (7, 7), 256 wide and high.
const AwbChartGeometry kChart(0, 0, 270, 270);

// Checks the chart's arithmetic from the mapping of values to pixels, through the slopes and
// window corners derived from the parameters, to the marks made from raw image bytes. The tests
// that need a chart share one constant, whose plot covers pixels 7 to 262 both ways. Values grow
// upwards while pixel rows grow downwards, so a value v is expected at y = 7 + 255 - v. Values off
// the scale are held at the plot's edge.
TEST(AwbChartGeometry, PlotAndMappingsFollowTheClientRectangle)
{
    EXPECT_EQ(kChart.innerLeft, 2);
    EXPECT_EQ(kChart.innerBottom, 268);
    EXPECT_EQ(kChart.plotWidth, 256);
    EXPECT_EQ(kChart.plotHeight, 256);
    EXPECT_EQ(kChart.valueToX(0), 7);
    EXPECT_EQ(kChart.valueToX(300), 7 + 255) << "clamped to the plot";
    EXPECT_EQ(kChart.valueToY(255), 7);
    EXPECT_EQ(kChart.valueToY(0), 7 + 255);
    EXPECT_EQ(kChart.ratioToX(128, 8), 7 + 128);
    EXPECT_EQ(kChart.ratioToY(0, 8), 7 + 255);
    EXPECT_EQ(kChart.valueToX(-5), 7);
}

// ky is a sign bit and a 7-bit size: 0x85 has the top bit set and gives -5, 0x80 gives 0 and 0x7F
// gives 127. The divisor halves with each slope mode: 128, 64, 32.
TEST(AwbChartGeometry, DerivedSlopesWidthsAndDivisors)
{
    struct Case {
        bool eightBit;
        int k, ec, ky, slopeMode;
        long long ecOut, kyOut;
        int divisor;
    } cases[] = {
        {false, 1, 9, 0x85, 0, 8, -5, 128}, {false, 4, 9, 0x05, 1, 36, 5, 64},
        {true, 1, 9, 0x80, 2, 9, 0, 32},    {false, 1, 7, 0x7F, 0, 28, 127, 128},
    };
    for (const Case& c : cases) {
        AwbChartParams p;
        p.eightBit = c.eightBit;
        p.windowScale = c.k;
        p.ec = c.ec;
        p.ky = c.ky;
        p.slopeMode = c.slopeMode;
        const pictal::AwbDerived d = pictal::DeriveAwb(p);
        EXPECT_EQ(d.ec, c.ecOut);
        EXPECT_EQ(d.ky, c.kyOut);
        EXPECT_EQ(d.slopeDivisor, c.divisor);
    }
}

TEST(AwbChartGeometry, WindowShapesOfAGivenSetting)
{
    AwbChartParams p;
    p.eightBit = true;
    p.xct = 128, p.yct = 128, p.ss = 8;
    p.dayLmt = 60, p.daySpt = 100, p.ky = 0x10, p.fc = 6;
    p.aLmt = 60, p.aSpt = 100, p.kx = 0x90, p.ec = 4;
    const pictal::AwbWindowShape s = pictal::ComputeAwbWindow(kChart, p);
    // The box reaches 8 to each side of the centre 128, from lower left to upper right: value 120
    // lies at y = 7 + 255 - 120 = 7 + 135.
    EXPECT_EQ(s.boxFrom, (ChartPoint{7 + 120, 7 + 135}));
    EXPECT_EQ(s.boxTo, (ChartPoint{7 + 136, 7 + 119}));
    EXPECT_EQ(s.crossX, 7 + 128);
    // c(60) = 128 - 6 - 68 * 16 / 128 = 114, c(100) = 128 - 6 - 28 * 16 / 128 = 119.
    EXPECT_EQ(s.day[0], (ChartPoint{7 + 60, 7 + 255 - 126}));
    // The upper edge lies 2 * fc = 12 above this lower one, 114 + 12 = 126, and the corners run
    // round the shape.
    EXPECT_EQ(s.day[1], (ChartPoint{7 + 60, 7 + 255 - 114}));
    EXPECT_EQ(s.day[2], (ChartPoint{7 + 100, 7 + 255 - 119}));
    EXPECT_EQ(s.day[3], (ChartPoint{7 + 100, 7 + 255 - 131}));
    // KX 0x90 is -16: e(60) = 128 + 4 + 68 * 16 / 128 = 140, e(100) = 132 + 3 = 135.
    EXPECT_EQ(s.incandescent[0], (ChartPoint{7 + 132, 7 + 255 - 60}));
    // The axes are swapped here: the limits 60 and 100 run up the plot, and the band is 2 * ec = 8
    // wide, from 132 to 140.
    EXPECT_EQ(s.incandescent[1], (ChartPoint{7 + 140, 7 + 255 - 60}));
    EXPECT_EQ(s.incandescent[2], (ChartPoint{7 + 135, 7 + 255 - 100}));
    EXPECT_EQ(s.incandescent[3], (ChartPoint{7 + 127, 7 + 255 - 100}));
}

TEST(AwbChartGeometry, HugeTypedValuesStayOnThePlot)
{
    AwbChartParams p;
    // The smallest int is written as a difference because 2147483648 does not fit an int.
    p.xct = 2147483647, p.ss = 2147483647, p.windowScale = 2147483647, p.ky = -2147483647 - 1;
    p.ec = 2147483647, p.fc = 2147483647;
    const pictal::AwbWindowShape s = pictal::ComputeAwbWindow(kChart, p);
    EXPECT_GE(s.day[0].x, 7);
    EXPECT_LE(s.day[0].y, 7 + 255);
}

TEST(AwbChartGeometry, WhitePixelMarks)
{
    std::vector<std::uint8_t> region(2 * 2 * 3, 0);
    // The bytes of a pixel are in the order B, G, R. A G of 200 equals top and still counts, 250
    // does not.
    const std::uint8_t pixels[4][3] = {{0, 0, 0}, {0, 200, 0}, {0x40, 0x80, 0x20}, {10, 250, 10}};
    for (int i = 0; i < 4; ++i)
        std::copy(pixels[i], pixels[i] + 3, region.begin() + i * 3);
    AwbChartParams p;
    p.radius = 2;
    p.bot = 0;
    p.top = 200;
    const auto marks = pictal::WhitePixelMarks(kChart, p, region.data(), region.size());
    ASSERT_EQ(marks.size(), 3u) << "G above Top is no white pixel";
    EXPECT_EQ(marks[0], (ChartPoint{7, 7 + 255}));
    EXPECT_EQ(marks[1], (ChartPoint{7 + 255, 7})) << "G x 128 capped at 255";
    // G/B = 0x80 * 128 / 0x40 = 256 -> capped 255; G/R = 0x80 * 128 / 0x20 = 512 -> 255.
    EXPECT_EQ(marks[2], (ChartPoint{7 + 255, 7}));

    p.awb4x = 1;
    const auto wide = pictal::WhitePixelMarks(kChart, p, region.data(), region.size());
    // G/B 256 at 1/512 per plot width is the middle; G/R 512 reaches the top.
    EXPECT_EQ(wide[2], (ChartPoint{7 + 128, 7}));

    // This would take 3 x 3 pixels of 3 bytes, 27 in all, and the region has 12.
    p.radius = 3;
    EXPECT_TRUE(pictal::WhitePixelMarks(kChart, p, region.data(), region.size()).empty())
        << "a radius beyond the region reads nothing";
    p.radius = 0;
    EXPECT_TRUE(pictal::WhitePixelMarks(kChart, p, region.data(), region.size()).empty());
}

}  // namespace
