// Splitter arithmetic: pane rectangles, split positions, drag limits and profile sections.
#include "tessel/ui/splitter_layout.h"

#include <gtest/gtest.h>

namespace {

using tessel::PaneRect;
using tessel::SplitArrangement;
using tessel::SplitterLayout;

constexpr auto kSide = SplitArrangement::SideBySide;
constexpr auto kStacked = SplitArrangement::Stacked;

TEST(SplitterLayout, PanesAndBarAroundTheSplit)
{
    struct Case {
        SplitArrangement arrangement;
        PaneRect client;
        int percent;
        PaneRect first, second, bar;
    };
    // The split point is the client size times the percent, cut to a whole number, and the bar
    // reaches 3 to either side. 333 at 33 % gives 109: left ends at 108, right starts at 111. The
    // stacked offsets are mirrored: 400 at 25 % gives 100, the top pane ends at 98 and the bottom
    // one starts at 101.
    const Case cases[] = {
        // 400 wide at 50 %: the left pane ends at 199, the right one starts at 202.
        {kSide, {0, 0, 400, 100}, 50, {0, 0, 199, 100}, {202, 0, 400, 100}, {197, 0, 203, 100}},
        {kSide, {0, 0, 333, 50}, 33, {0, 0, 108, 50}, {111, 0, 333, 50}, {106, 0, 112, 50}},
        {kStacked, {0, 0, 100, 400}, 25, {0, 0, 100, 98}, {0, 101, 100, 400}, {0, 97, 100, 103}},
    };
    for (const auto& c : cases) {
        SplitterLayout layout;
        layout.percent = c.percent;
        const auto panes = layout.layout(c.arrangement, c.client);
        EXPECT_EQ(panes.first, c.first);
        EXPECT_EQ(panes.second, c.second);
        EXPECT_EQ(panes.bar, c.bar);
    }
}

TEST(SplitterLayout, SplitAtAPointKeepsTheTruncatedPercentForLaterLayouts)
{
    SplitterLayout layout;
    // 133 * 100 / 400 is 33.25, stored as 33. The fraction is lost, so even at the same width the
    // bar would come back at 132.
    layout.setSplitAt(kSide, {0, 0, 400, 100}, 133);
    EXPECT_EQ(layout.percent, 33);
    // After a resize the bar returns to 33 % of the new width.
    EXPECT_EQ(layout.splitPoint(kSide, {0, 0, 800, 100}), 264);
    // A zero-sized client divides by one.
    layout.setSplitAt(kSide, {0, 0, 0, 0}, 2);
    // 2 * 100 / 1 = 200: the percent is not limited to 100.
    EXPECT_EQ(layout.percent, 200);
}

TEST(SplitterLayout, PixelPositioningStoresTheOffset)
{
    SplitterLayout layout;
    // Once set, this offset from the start of the client decides the split in place of the
    // percent. With the top at 10, offset 40 is point 50, and point 90 is stored as 80 while
    // percent keeps its initial value.
    layout.pixelPosition = 40;
    EXPECT_EQ(layout.splitPoint(kStacked, {0, 10, 100, 300}), 50);
    layout.setSplitAt(kStacked, {0, 10, 100, 300}, 90);
    EXPECT_EQ(layout.pixelPosition, 80);
    EXPECT_EQ(layout.percent, 50);
}

TEST(SplitterLayout, SplitPositionsBothWays)
{
    const PaneRect client{0, 0, 400, 300};
    for (auto arrangement : {kSide, kStacked}) {
        const int pos = 150;
        // A split position is not the split point itself: side by side it is the left pane's right
        // edge, one before the point, and stacked it is the bottom pane's top, one after it.
        // Position 150 therefore needs point 151 or 149.
        const auto panes = SplitterLayout::at(arrangement, client, SplitterLayout::pointForSplitPos(arrangement, pos));
        EXPECT_EQ(SplitterLayout::splitPos(arrangement, panes), pos);
    }
    // Stored values at the start: the left pane's edge, the bottom pane's height.
    EXPECT_EQ(SplitterLayout::at(kSide, client, SplitterLayout::startPoint(kSide, client, 120)).first.right, 120);
    // Height 96 in a client 300 high puts the bottom pane's top at 204 and so the split point at
    // 203.
    EXPECT_EQ(SplitterLayout::at(kStacked, client, SplitterLayout::startPoint(kStacked, client, 96)).second.height(),
              96);
}

TEST(SplitterLayout, DragClampsWithTheLowerBoundWinning)
{
    EXPECT_EQ(SplitterLayout::clampDrag(390, 50, 350), 350);
    EXPECT_EQ(SplitterLayout::clampDrag(10, 50, 350), 50);
    EXPECT_EQ(SplitterLayout::clampDrag(200, 50, 350), 200);
    // The limits cross when a panel is too small for both minimums; 200 is then moved to the lower
    // limit, 300.
    EXPECT_EQ(SplitterLayout::clampDrag(200, 300, 100), 300);
}

TEST(SplitterLayout, ProfileSectionsPerArrangementAndOccurrence)
{
    EXPECT_EQ(tessel::splitterProfileSection(kSide, 1040), "splt\\init_v1040");
    EXPECT_EQ(tessel::splitterProfileSection(kStacked, 7), "splt\\init_h7");
    // The number is appended only from the second panel with the same id on, so the first keeps
    // the plain name.
    EXPECT_EQ(tessel::splitterProfileSection(kSide, 1040, 2), "splt\\init_v1040-2");
    EXPECT_STREQ(tessel::splitterProfileKey(kSide), "VertSplitPos");
    EXPECT_STREQ(tessel::splitterProfileKey(kStacked), "HorizSplitPos");
}

}  // namespace
