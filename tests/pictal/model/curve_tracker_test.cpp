// The gamma curve point trackers: their squares, the hit test and which point a click picks.
#include "pictal/model/curve_tracker.h"

#include <gtest/gtest.h>

#include "tests/pictal/model/gamma_levels.h"

namespace {

using pictal::CCurveTracker;

using zt::test::kGammaLevels;

TEST(CurveTracker, TheSquareHoldsItsLeftAndTopEdgesButNotItsRightAndBottom)
{
    CCurveTracker t;
    t.Place({100, 50}, 5);
    EXPECT_EQ((std::array<int, 4>{t.left, t.top, t.right, t.bottom}), (std::array<int, 4>{95, 45, 105, 55}));
    const struct {
        int x, y;
        bool hit;
    } cases[] = {
        {100, 50, true}, {95, 45, true},  {104, 54, true}, {105, 50, false},
        {100, 55, false}, {94, 50, false}, {100, 44, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// The trackers as the curve control places them for the linear curve on a 256 x 256 plot box.
std::array<CCurveTracker, 15> linearTrackers(int selected)
{
    const pictal::PlotBox box = pictal::CurvePlotBox(270, 270);
    std::array<std::uint32_t, 16> y{};
    for (std::size_t k = 0; k < 15; ++k)
        y[k] = std::uint32_t(kGammaLevels[k]) << 6;
    const auto points = pictal::CurvePoints(box, y, kGammaLevels, false);
    std::array<CCurveTracker, 15> trackers;
    for (std::size_t k = 0; k < 15; ++k)
        trackers[k].Place(points[k], int(k) == selected ? 5 : 3);
    return trackers;
}

TEST(CurveTracker, AClickPicksTheFirstPointWhoseSquareHoldsIt)
{
    const pictal::PlotBox box = pictal::CurvePlotBox(270, 270);
    const auto trackers = linearTrackers(-1);
    const struct {
        int x, y;  // from the box's bottom-left corner, y upwards
        int picked;
    } cases[] = {
        {64, 64, 7},    // exactly on point 8's marker
        {208, 208, 14}, // the last point
        {4, 4, 0},
        {6, 6, 0},      // the squares of points 1 and 2 overlap: the first takes the click
        {8, 8, 1},
        {100, 20, -1},  // beside every point
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictal::PickTracker(trackers, box.left + c.x, box.bottom - c.y), c.picked) << c.x << "," << c.y;
}

TEST(CurveTracker, TheSelectedPointsSquareIsLarger)
{
    const pictal::PlotBox box = pictal::CurvePlotBox(270, 270);
    const int x = box.left + 64 + 4, y = box.bottom - 64;  // beside point 8
    EXPECT_EQ(pictal::PickTracker(linearTrackers(-1), x, y), -1);
    EXPECT_EQ(pictal::PickTracker(linearTrackers(7), x, y), 7);
}

}  // namespace
