// Status progress arithmetic: positions, steps, tile layout, pane sizes, fitted texts, time line.
#include "tessel/ui/progress_model.h"

#include <gtest/gtest.h>

namespace {

using tessel::ProgressModel;
using tessel::ProgressPixels;

// Every character is 6 pixels wide.
int fixedWidth(const std::string& s)
{
    // Equal widths make the expected cuts below countable by hand: 60 pixels hold ten characters.
    return static_cast<int>(s.size()) * 6;
}

// Ticks are units of 100 nanoseconds, ten million to the second.
constexpr tessel::LocalTicks kSecond = 10'000'000;
constexpr tessel::LocalTicks kMinute = 60 * kSecond;
// 2026-12-14 23:55:00 and the next day; 2026-12-14 is a Monday.
constexpr tessel::LocalTicks kLateEvening = (1797206400LL + 23 * 3600 + 55 * 60) * kSecond;

TEST(ProgressModel, PositionsStayInTheRangeAndAboveTheStart)
{
    ProgressModel m;
    // Setters return the former value, not the new one: the position was 0, and the 150 is stored
    // as 100, the upper bound of the default range.
    EXPECT_EQ(m.SetPos(150), 0);
    EXPECT_EQ(m.position(), 100);
    m.SetPos(-5);
    EXPECT_EQ(m.position(), 0);
    m.SetPos(40);
    EXPECT_EQ(m.SetStartPos(60), 0);
    EXPECT_EQ(m.start(), 40) << "the start never passes the position";
    m.SetPos(10);
    EXPECT_EQ(m.position(), 40) << "the position never falls below the start";
    // Returns the old 40 and moves to 40 + 25 = 65.
    EXPECT_EQ(m.OffsetPos(25), 40);
    EXPECT_EQ(m.position(), 65);
    m.OffsetPos(1000);
    EXPECT_EQ(m.position(), 100);
}

TEST(ProgressModel, StepItPastTheUpperBoundStartsOverAtTheLowerBound)
{
    ProgressModel m;
    m.SetRange(10, 30, 7, false);
    m.SetPos(10);
    // From 10 in steps of 7: 17, 24, then 31 would pass 30 and the position becomes 10. The excess
    // is dropped, not carried over.
    const int expected[] = {17, 24, 10, 17};
    for (int e : expected) {
        m.StepIt();
        EXPECT_EQ(m.position(), e);
    }
    m.SetPos(30);
    m.StepIt();
    EXPECT_EQ(m.position(), 10);
    EXPECT_EQ(m.start(), 10);
}

TEST(ProgressModel, RescaledRangeKeepsPlacesInProportion)
{
    ProgressModel m;
    m.SetPos(50);
    m.SetStartPos(20);
    // With rescale, position and start keep their share of the range: 50 of 100 becomes 500 of
    // 1000, and 20 becomes 200.
    m.SetRange(0, 1000, 1, true);
    EXPECT_EQ(m.position(), 500);
    EXPECT_EQ(m.start(), 200);
    // Without rescale the stored position may lie outside the new range, here 500 above an upper
    // bound of 200.
    m.SetRange(100, 200, 1, false);
    EXPECT_EQ(m.position(), 500) << "without rescale nothing moves";
}

TEST(ProgressModel, FractionsAndAnEmptyRange)
{
    ProgressModel m;
    m.SetPos(50);
    // Fractions count in 256ths of a percent: 50 * 256 = 12800, so a full bar is 25600.
    EXPECT_EQ(m.fraction(m.position()), 12800);
    EXPECT_EQ(m.percentDone(), 50);
    // Equal bounds would mean a division by zero; fraction and percent answer 0 instead, and the
    // layout shows one tile at the beginning.
    m.SetRange(5, 5, 1, true);
    EXPECT_EQ(m.fraction(5), 0);
    EXPECT_EQ(m.percentDone(), 0);
    EXPECT_EQ(m.layout(100, 10, false), (ProgressPixels{0, 10, 90}));
    m.StepIt();
    EXPECT_EQ(m.position(), 5);
}

TEST(ProgressModel, TileLayoutAlongTheBar)
{
    struct Case {
        int pos, start;
        bool reversed;
        ProgressPixels pixels;
    };
    // The pixels are the start edge, the end edge and the bar length less one tile. The edges
    // travel over the length less two tiles, 200 - 20 = 180, and the end lies one tile further:
    // start 20 gives 36, position 50 gives 10 + 90 = 100. Reversed, both are subtracted from 190,
    // so 0 and 100 become 90 and 190. With start and position equal, one tile remains, 108 to 118.
    const Case cases[] = {
        {0, 0, false, {0, 10, 190}},
        {50, 0, false, {0, 100, 190}},
        {100, 0, false, {0, 190, 190}},
        {50, 20, false, {36, 100, 190}},
        {50, 0, true, {90, 190, 190}},
        {60, 60, false, {108, 118, 190}},
    };
    for (const auto& c : cases) {
        ProgressModel m;
        // The position must be set first: a start is held down to the position, so on a new model
        // a start of 20 would become 0.
        m.SetPos(c.pos);
        m.SetStartPos(c.start);
        EXPECT_EQ(m.layout(200, 10, c.reversed), c.pixels) << c.pos << " " << c.start;
    }
}

TEST(ProgressModel, PaneSizes)
{
    EXPECT_EQ(tessel::adjustedPaneSize(100), 105);
    // Five percent is added and the fraction cut toward zero: -52.5 becomes -52.
    EXPECT_EQ(tessel::adjustedPaneSize(-50), -52);
    EXPECT_EQ(tessel::adjustedPaneSize(0), 0);
}

TEST(ProgressText, FitShortensWithDots)
{
    struct Case {
        std::string text;
        int available, reserve;
        std::string fitted;
        int result;
    };
    // The result counts the characters cut: "Work i" keeps 6 of 16, so 10. At 44 pixels, less 9
    // for half the dots, 5 characters stay, and dropping the blank leaves "Work" and a result of
    // 12. Dots already at the end of a text are removed even when it fits. When not even one
    // character has room, the result is -2 and the text is left alone.
    const Case cases[] = {
        {"Work in progress", 200, 0, "Work in progress", 0},
        {"Work in progress...", 200, 0, "Work in progress", 0},
        // 60 available, 12 reserved, half the dots 9: at most 6 characters stay.
        {"Work in progress", 60, 12, "Work i...", 10},
        // A trailing blank goes with the cut.
        {"Work in progress", 44, 0, "Work...", 12},
        {"ab", 5, 0, "ab", -2},
    };
    for (const auto& c : cases) {
        // FitText rewrites its argument, so it works on a copy of the constant case.
        std::string text = c.text;
        EXPECT_EQ(tessel::FitText(text, fixedWidth, c.available, c.reserve), c.result) << c.text;
        EXPECT_EQ(text, c.fitted);
    }
}

TEST(ProgressText, PercentModes)
{
    ProgressModel m;
    m.SetPos(50);
    const auto text = [&](int mode) {
        // The two zeros are the start time and the current time, which the percent modes do not
        // show.
        return tessel::composeProgressText("Work in progress", mode, 1000, fixedWidth, m, 0, 0);
    };
    // The sign of the mode selects the brackets: positive puts them round the figures, negative
    // leaves them out.
    EXPECT_EQ(text(1), "Work in progress (50%)");
    EXPECT_EQ(text(-1), "Work in progress 50%");
    EXPECT_EQ(text(0), "Work in progress");
    // Without a text the separating blank is dropped too.
    EXPECT_EQ(tessel::composeProgressText("", 1, 1000, fixedWidth, m, 0, 0), "(50%)");
}

TEST(ProgressText, TimeLineHalfWay)
{
    ProgressModel m;
    m.SetPos(50);
    const tessel::LocalTicks start = kLateEvening - 20 * kMinute;  // 23:35:00
    // The order is start, elapsed, done and left in percent, time remaining, expected end. Half
    // done after 10 minutes leaves another 10, so the end is 23:35 + 20 minutes = 23:55.
    EXPECT_EQ(tessel::BuildTimeText(2, start, start + 10 * kMinute, m),
              " (23:35:00 - 00:10:00 - 50% / 50% - 00:10:00 - 23:55:00)");
    EXPECT_EQ(tessel::BuildTimeText(-2, start, start + 10 * kMinute, m),
              " 23:35:00 - 00:10:00 - 50% / 50% - 00:10:00 - 23:55:00");
}

TEST(ProgressText, TimeLineAcrossMidnightShowsDates)
{
    ProgressModel m;
    // A quarter took 10 minutes, so three quarters take 30 more, and 00:05 + 30 minutes is 00:35.
    // That end falls on the current day and is printed as a time only.
    m.SetPos(25);
    // Started 23:55 Monday, now 00:05 Tuesday: the start date shows, and so does the end (00:35).
    EXPECT_EQ(tessel::BuildTimeText(-2, kLateEvening, kLateEvening + 10 * kMinute, m),
              " 2026/12/14/02 23:55:00 - 00:10:00 - 25% / 75% - 00:30:00 - 00:35:00");
    // At 0 percent there is no rate to project from, so the remaining time is 0. An elapsed time
    // of a day or more gains a leading day count: 2:00:00:00.
    m.SetPos(0);
    // Nothing done yet: no remaining time, the end is now.
    EXPECT_EQ(tessel::BuildTimeText(-2, kLateEvening, kLateEvening + 2 * 86400 * kSecond, m),
              " 2026/12/14/02 23:55:00 - 2:00:00:00 - 0% / 100% - 00:00:00 - 23:55:00");
}

TEST(ProgressText, ModeThreeFallsBackToThePercentWhenTheTextIsShortened)
{
    ProgressModel m;
    m.SetPos(50);
    const std::string roomy = tessel::composeProgressText("Busy", 3, 1000, fixedWidth, m, 0, 10 * kMinute);
    EXPECT_NE(roomy.find("50% / 50%"), std::string::npos) << roomy;
    const std::string tight = tessel::composeProgressText("Work in progress", 3, 100, fixedWidth, m, 0, 10 * kMinute);
    // 100 pixels hold 16 characters. The text with its percent would need 22, so it is cut, the
    // time line is left out, and the result fills 96 pixels.
    EXPECT_EQ(tight, "Work in... (50%)");
}

}  // namespace
