// Where a dialog with the file list docked under it opens: both within the screen's available area,
// moved only as far as needed, the dialog giving up height when the pair is higher than the area; and
// where the list goes as the dialog moves or is maximised.
#include <ostream>

#include <QRect>

#include <gtest/gtest.h>

#include "pictal/docked_file_list.h"

namespace {

struct Placement {
    const char* what;
    QRect dialog;
    int listHeight;
    QRect area;
    QRect expected;
};

void PrintTo(const Placement& p, std::ostream* out)
{
    *out << p.what;
}

const QRect kScreen(0, 0, 1024, 768);

const Placement kPlacements[] = {
    {"a pair within the area keeps its place", {100, 50, 800, 500}, 160, kScreen, {100, 50, 800, 500}},
    {"a pair that just fits keeps its place", {224, 108, 800, 500}, 160, kScreen, {224, 108, 800, 500}},
    {"past the right edge, moved left as far as needed", {300, 50, 800, 500}, 160, kScreen, {224, 50, 800, 500}},
    {"the list past the bottom edge, the dialog moved up as far as needed", {100, 200, 800, 500}, 160, kScreen,
     {100, 108, 800, 500}},
    {"above and left of an area beside the desktop's panels, moved down and right", {0, 0, 800, 500}, 160,
     {40, 30, 984, 738}, {40, 30, 800, 500}},
    {"wider than the area, as wide as it at its left edge", {-50, 0, 869, 300}, 160, {0, 0, 800, 600},
     {0, 0, 800, 300}},
    {"higher than the area with its list, the dialog lower by the difference", {0, 0, 869, 500}, 160,
     {0, 0, 800, 600}, {0, 0, 800, 440}},
    {"an area lower than twice the list, the dialog keeps half of it", {0, 50, 600, 500}, 160, {0, 0, 640, 300},
     {0, 0, 600, 150}},
    {"no list, the dialog alone within the area", {500, 400, 800, 500}, 0, kScreen, {224, 268, 800, 500}},
    {"no screen, nowhere to fit into", {500, 400, 800, 500}, 160, {}, {500, 400, 800, 500}},
};

class DockedPlacement : public testing::TestWithParam<Placement> {};

TEST_P(DockedPlacement, LiesWithinTheAreaMovedOnlyAsFarAsNeeded)
{
    const Placement& p = GetParam();
    EXPECT_EQ(pictal::dockedDialogFrame(p.dialog, p.listHeight, p.area), p.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DockedPlacement, testing::ValuesIn(kPlacements));

// Where the panel goes as its dialog moves and the window manager changes the dialog's state, and how
// much of the dialog's client area it lies over.
struct Docking {
    const char* what;
    QRect dialog;
    QRect area;
    bool filledHeight;
    QRect expected;
    int covered;
};

void PrintTo(const Docking& d, std::ostream* out)
{
    *out << d.what;
}

const QRect kWide(0, 0, 1366, 768);
const QRect kAboveToolbar(0, 0, 1366, 748);

const Docking kDockings[] = {
    { "a dialog as it opened: right under it, its width", { 226, 108, 913, 497 }, kWide, false,
        { 226, 605, 913, 160 }, 0 },
    { "restored from maximised: right under it again", { 217, 78, 913, 496 }, kAboveToolbar, false,
        { 217, 574, 913, 160 }, 0 },
    { "moved low by its user: right under it still, as the dialog's moves take it", { 226, 400, 913, 497 },
        kWide, false, { 226, 897, 913, 160 }, 0 },
    { "maximised to the whole screen: within it, over the dialog's lower part", kWide, kWide, true,
        { 0, 608, 1366, 160 }, 159 },
    { "maximised above a toolbar at the bottom: within the work area, not over the toolbar", kAboveToolbar,
        kAboveToolbar, true, { 0, 588, 1366, 160 }, 159 },
    { "maximised with borders past the work area: within it", { -1, -1, 1368, 750 }, kAboveToolbar, true,
        { 0, 588, 1366, 160 }, 160 },
    { "maximised beside a panel at the left: within the work area", { 40, 0, 984, 768 }, { 40, 0, 984, 768 },
        true, { 40, 608, 984, 160 }, 159 },
    { "maximised no higher than its largest size: right under it, where there is room", { 0, 0, 1024, 500 },
        { 0, 0, 1024, 768 }, true, { 0, 500, 1024, 160 }, 0 },
    { "no screen: right under it", { 0, 0, 1024, 768 }, {}, true, { 0, 768, 1024, 160 }, 0 },
};

class DockedPanel : public testing::TestWithParam<Docking> { };

TEST_P(DockedPanel, LiesUnderItsDialogOrWithinTheWorkAreaWhenTheDialogFillsItsHeight)
{
    const Docking& d = GetParam();
    // A title bar 19 high and borders 1 wide around the client area.
    const QRect client = d.dialog.adjusted(1, 20, -1, -1);
    const pictal::DockedPanelPlace place
        = pictal::dockedPanelPlace(d.dialog, client, 160, d.area, d.filledHeight);
    EXPECT_EQ(place.frame, d.expected);
    EXPECT_EQ(place.covered, d.covered) << "of the client area, up from its bottom edge";
}

INSTANTIATE_TEST_SUITE_P(Cases, DockedPanel, testing::ValuesIn(kDockings));

}  // namespace
