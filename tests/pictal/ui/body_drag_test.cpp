// Where a window dragged by its body goes.
#include "pictal/body_drag.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Plays body drags as tables of pointer moves and checks after each move where the window is to
// go. Each table case presses at (100, 100) on a window at (10, 20) with a drag distance of 10.
// Its steps go in order to one gesture, because a drag begun or a button let go in one step
// decides what the next one gives.
constexpr std::nullopt_t stays = std::nullopt;

struct Step {
    QPoint pointer;
    bool held;
    std::optional<QPoint> window;
};

struct GestureCase {
    const char* name;
    std::vector<Step> steps;  // after a press at (100, 100) on a window at (10, 20)
    QRect area = QRect();     // the available area of the screen under the pointer
};

// A screen whose top 15 pixels a panel takes.
const QRect kUnderAPanel(0, 15, 1920, 1185);

// Travel adds both axes: (95, 95) is 5 + 5 = 10 away and drags, (98, 97) is 2 + 3 = 5 away and
// does not. Once dragging, a pointer back within 10 still moves the window. Positions are reckoned
// from the press, not from the last stop: after a stop at y 15, pointer y 130 gives 20 + 30 = 50.
const GestureCase kGestures[] = {
    {"TrembleWithinTheDistance", {{{103, 101}, true, stays}, {{98, 97}, true, stays}}},
    {"DragFromTheDistanceOn",
     {{{104, 100}, true, stays}, {{110, 98}, true, QPoint(20, 18)}, {{102, 101}, true, QPoint(12, 21)}}},
    {"DiagonalTravelCountsBothWays", {{{95, 95}, true, QPoint(5, 15)}}},
    {"ButtonUpEndsThePress", {{{101, 100}, false, stays}, {{150, 100}, true, stays}}},
    {"ButtonUpEndsTheDrag", {{{130, 100}, true, QPoint(40, 20)}, {{140, 100}, false, stays}, {{150, 100}, true, stays}}},
    {"TheFrameStopsAtTheAreasTop",
     {{{100, 90}, true, QPoint(10, 15)}, {{60, 40}, true, QPoint(-30, 15)}, {{100, 130}, true, QPoint(10, 50)}},
     kUnderAPanel},
    {"AFrameAboveTheAreaGoesToItsTop", {{{110, 100}, true, QPoint(20, 30)}}, QRect(0, 30, 1920, 1170)},
    {"NoAreaNoStop", {{{100, 40}, true, QPoint(10, -40)}}},
};

class Gesture : public testing::TestWithParam<GestureCase> {};

TEST_P(Gesture, TheWindowFollowsOnlyOnceThePointerTravelsWithTheButtonHeld)
{
    pictal::BodyDragGesture gesture(10);
    gesture.press({100, 100}, {10, 20});
    int i = 0;
    for (const Step& step : GetParam().steps)
        EXPECT_EQ(gesture.moved(step.pointer, step.held, GetParam().area), step.window) << "step " << i++;
}

INSTANTIATE_TEST_SUITE_P(BodyDrag, Gesture, testing::ValuesIn(kGestures),
                         [](const testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

TEST(BodyDrag, NoPressNoMoveAndAReleaseEndsThePress)
{
    pictal::BodyDragGesture gesture(10);
    EXPECT_EQ(gesture.moved({500, 500}, true), stays) << "a move without a press on the body";
    gesture.press({0, 0}, {0, 0});
    EXPECT_EQ(gesture.moved({50, 0}, true), QPoint(50, 0));
    gesture.release();
    EXPECT_FALSE(gesture.pressed());
    EXPECT_EQ(gesture.moved({60, 0}, true), stays);
}

}  // namespace
