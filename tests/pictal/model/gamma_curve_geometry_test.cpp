// The gamma curve control's arithmetic: point positions, scaling and the ramp strip.
#include <gtest/gtest.h>

#include "pictal/model/gamma_curve_geometry.h"
#include "tests/pictal/model/gamma_levels.h"

namespace {

using pictal::CurvePoint;

using zt::test::kGammaLevels;

// Points are stored in 1/64 steps, hence the shift by 6. The last entry is the slope beyond the
// final point and not a point of its own.
std::array<std::uint32_t, 16> linear()
{
    std::array<std::uint32_t, 16> y{};
    for (std::size_t k = 0; k < 15; ++k)
        y[k] = std::uint32_t(kGammaLevels[k]) << 6;
    y[15] = 0x40 << 6;
    return y;
}

// The box leaves 7 pixels on each side, so a 270-pixel control has a 256-pixel plot and one level
// is one pixel.
TEST(GammaCurveGeometry, PointsOfTheLinearCurveLieOnTheDiagonal)
{
    const pictal::PlotBox box = pictal::CurvePlotBox(270, 270);
    EXPECT_EQ(box.width(), 256);
    EXPECT_EQ(box.height(), 256);
    const auto points = pictal::CurvePoints(box, linear(), kGammaLevels, false);
    EXPECT_EQ(points[0], (CurvePoint{box.left + 4, box.bottom - 4}));
    EXPECT_EQ(points[14], (CurvePoint{box.left + 208, box.bottom - 208}));
}

// Full height stands for twice the largest point but at least 512, so 208 is drawn at 208 x 256 /
// 512 = 104. With a point at 1024 the height stands for 2048.
TEST(GammaCurveGeometry, SixteenBitScalingUsesTwiceTheLargestPoint)
{
    const pictal::PlotBox box = pictal::CurvePlotBox(270, 270);
    auto points = pictal::CurvePoints(box, linear(), kGammaLevels, true);
    EXPECT_EQ(points[14].y, box.bottom - 104) << "all below 256: half the height";
    auto y = linear();
    y[14] = 1024u << 6;
    points = pictal::CurvePoints(box, y, kGammaLevels, true);
    EXPECT_EQ(points[14].y, box.bottom - 128);
    EXPECT_EQ(points[0].y, box.bottom - 0) << "4 of 2048 is below a pixel";
}

// One grey value per pixel column; the spot checks at all 256 columns cover the joins between
// points as well.
TEST(GammaCurveGeometry, TheStripOfTheLinearCurveIsARamp)
{
    const pictal::PlotBox box = pictal::CurvePlotBox(270, 30);
    const auto greys = pictal::ToneStrip(box, linear(), kGammaLevels);
    ASSERT_EQ(greys.size(), 256u);
    for (std::size_t i = 0; i < greys.size(); ++i)
        ASSERT_EQ(greys[i], int(i * 255 / 256)) << i;
}

// Interpolating between two equal levels would divide by their distance, 0.
TEST(GammaCurveGeometry, EqualLevelsAndAnEmptyBoxNeverDivideByZero)
{
    std::array<int, 15> levels{};  // every level 0: each step has zero width
    auto y = linear();
    const auto greys = pictal::ToneStrip(pictal::CurvePlotBox(270, 30), y, levels);
    ASSERT_EQ(greys.size(), 256u);
    EXPECT_EQ(greys[0], int(y[0] >> 6)) << "at level 0 the first point's value";
    EXPECT_EQ(greys[255], 254) << "beyond the last level the ramp to 255";
    // Widths 14 and 10 leave a plot 0 and -4 pixels wide; both must give an empty strip.
    EXPECT_TRUE(pictal::ToneStrip(pictal::CurvePlotBox(14, 30), y, kGammaLevels).empty());
    EXPECT_TRUE(pictal::ToneStrip(pictal::CurvePlotBox(10, 30), y, kGammaLevels).empty());
}

// The oversized x is limited to 1 << 20, and the other points keep their normal places.
TEST(GammaCurveGeometry, HugeLevelsStayInRange)
{
    std::array<int, 15> levels = kGammaLevels;
    levels[14] = 0x7FFFFFFF;
    const auto points = pictal::CurvePoints(pictal::CurvePlotBox(270, 270), linear(), levels, false);
    EXPECT_EQ(points[14].x, 1 << 20);
    EXPECT_EQ(points[13].x, 7 + 176);
}

}  // namespace
