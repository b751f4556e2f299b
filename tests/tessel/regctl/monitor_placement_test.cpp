// Where the register monitor stands beside the register control, on the screens and under the window
// managers users have: outer frames with the decoration fluxbox (602 x 510 and 289 wide), openbox
// (602 x 511) or no manager (600 x 486 and 287 wide) gives them.
#include "tessel/regctl/monitor_placement.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

using tessel::MonitorPlacement;
using Side = MonitorPlacement::Side;

constexpr int kLeast = 120;

// A screen less fluxbox's toolbar, and two whole ones.
const QRect kFluxbox1366(0, 0, 1366, 749);
const QRect kScreen1024(0, 0, 1024, 768);
const QRect kRightOf1366(1366, 0, 1024, 768);

struct BesideCase {
    const char* name;
    QRect area;
    QRect control;
    int width;
    QRect frame;
    Side side;
};

void PrintTo(const BesideCase& c, std::ostream* os)
{
    *os << c.name;
}

class MonitorBeside : public testing::TestWithParam<BesideCase> {};

TEST_P(MonitorBeside, StandsOnTheSideWithRoomNeverOverTheControlWhereThereIsRoom)
{
    const BesideCase& c = GetParam();
    const MonitorPlacement place = MonitorPlacement::beside(c.control, c.width, kLeast, c.area);
    EXPECT_EQ(place.frame(), c.frame);
    EXPECT_EQ(place.side(), c.side);
    if (!c.area.isEmpty()) {
        EXPECT_TRUE(c.area.contains(place.frame()));
    }
}

const BesideCase kBesideCases[] = {
    {"Fluxbox1366Left", kFluxbox1366, {0, 80, 602, 510}, 289, {602, 80, 289, 510}, Side::Right},
    {"Fluxbox1366Middle", kFluxbox1366, {382, 80, 602, 510}, 289, {984, 80, 289, 510}, Side::Right},
    {"Fluxbox1366AtTheRightEdge", kFluxbox1366, {764, 80, 602, 510}, 289, {475, 80, 289, 510}, Side::Left},
    {"Fluxbox1366NearTheRightEdge", kFluxbox1366, {700, 80, 602, 510}, 289, {411, 80, 289, 510}, Side::Left},
    {"Fluxbox1366PastTheRightEdge", kFluxbox1366, {900, 80, 602, 510}, 289, {611, 80, 289, 510}, Side::Left},
    {"Openbox1024Left", kScreen1024, {0, 80, 602, 511}, 289, {602, 80, 289, 511}, Side::Right},
    {"Openbox1024AtTheRightEdge", kScreen1024, {422, 80, 602, 511}, 289, {133, 80, 289, 511}, Side::Left},
    // Room on neither side for the whole monitor: narrowed to the roomier side's room.
    {"Openbox1024MiddleMoreRoomRight", kScreen1024, {210, 80, 602, 511}, 289, {812, 80, 212, 511}, Side::Right},
    {"Openbox1024MiddleMoreRoomLeft", kScreen1024, {214, 80, 602, 511}, 289, {0, 80, 214, 511}, Side::Left},
    {"NoManager1024AtTheRightEdge", kScreen1024, {424, 100, 600, 486}, 287, {137, 100, 287, 486}, Side::Left},
    {"NoManager1024Left", kScreen1024, {0, 100, 600, 486}, 287, {600, 100, 287, 486}, Side::Right},
    // Too little room for a line on either side: over the control as little as the screen allows.
    {"ControlAsWideAsTheScreen", kScreen1024, {12, 80, 1000, 511}, 289, {735, 80, 289, 511}, Side::Right},
    {"ControlBelowTheAreasBottom", kFluxbox1366, {0, 400, 602, 510}, 289, {602, 239, 289, 510}, Side::Right},
    {"ControlTallerThanTheArea", QRect(0, 0, 1024, 600), {0, 0, 602, 700}, 289, {602, 0, 289, 600}, Side::Right},
    {"SecondScreenAtItsRightEdge", kRightOf1366, {1788, 80, 602, 511}, 289, {1499, 80, 289, 511}, Side::Left},
    {"NoScreen", QRect(), {764, 80, 602, 510}, 289, {1366, 80, 289, 510}, Side::Right},
};

INSTANTIATE_TEST_SUITE_P(Screens, MonitorBeside, testing::ValuesIn(kBesideCases),
                         [](const testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

struct SlideCase {
    const char* name;
    QRect area;
    QRect control;
    int width;
    int k;
    QPoint corner;
};

void PrintTo(const SlideCase& c, std::ostream* os)
{
    *os << c.name;
}

class MonitorSlide : public testing::TestWithParam<SlideCase> {};

// It slides in towards the control from the side it stands on, and never past the screen's edge.
TEST_P(MonitorSlide, ComesInFromItsSideWithinTheScreen)
{
    const SlideCase& c = GetParam();
    EXPECT_EQ(MonitorPlacement::beside(c.control, c.width, kLeast, c.area).slideStep(c.k), c.corner);
}

const SlideCase kSlideCases[] = {
    {"RightFirstStep", kFluxbox1366, {382, 80, 602, 510}, 289, 0, {1034, 80}},
    {"RightHalfWay", kFluxbox1366, {382, 80, 602, 510}, 289, 25, {1009, 80}},
    {"RightLastStep", kFluxbox1366, {382, 80, 602, 510}, 289, 50, {984, 80}},
    {"LeftFirstStep", kFluxbox1366, {764, 80, 602, 510}, 289, 0, {425, 80}},
    {"LeftLastStep", kFluxbox1366, {764, 80, 602, 510}, 289, 50, {475, 80}},
    {"RightAtTheScreensEdge", kScreen1024, {210, 80, 602, 511}, 289, 0, {812, 80}},
    {"LeftAtTheScreensEdge", kScreen1024, {214, 80, 602, 511}, 289, 0, {0, 80}},
    {"LeftNearTheScreensEdge", kScreen1024, {309, 80, 602, 511}, 289, 0, {0, 80}},
    {"LeftNearTheScreensEdgeLater", kScreen1024, {309, 80, 602, 511}, 289, 40, {10, 80}},
    {"NoScreen", QRect(), {764, 80, 602, 510}, 289, 0, {1416, 80}},
};

INSTANTIATE_TEST_SUITE_P(Steps, MonitorSlide, testing::ValuesIn(kSlideCases),
                         [](const testing::TestParamInfo<SlideCase>& info) { return std::string(info.param.name); });

}  // namespace
