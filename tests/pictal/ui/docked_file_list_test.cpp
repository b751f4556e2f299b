// Where a dialog with the file list docked under it opens: both within the screen's available area,
// moved only as far as needed, the dialog giving up height when the pair is higher than the area.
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

}  // namespace
