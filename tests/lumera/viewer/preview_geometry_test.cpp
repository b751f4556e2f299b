// The preview's zoom and fit geometry, mouse mapping and selection, without a window.
#include <vector>

#include <gtest/gtest.h>

#include "lumera/preview_geometry.h"

namespace lumera {
namespace {

class Geometry : public ::testing::Test {
protected:
    std::vector<std::int32_t> words = std::vector<std::int32_t>(kViewerStateWords, 0);
    ViewerState s { words.data() };
    PreviewGeometry g { s };
    void frame(int w, int h)
    {
        s.set(vs::kWidth, w);
        s.set(vs::kHeight, h);
    }
};

TEST_F(Geometry, ZoomFollowsTheTable)
{
    struct Case {
        int zoom, expectedZoom, cw, ch, sx, sy;
        PreviewPlan expected; // src x, y, w, h, dst x, y, w, h
    };
    frame(640, 480);
    const Case cases[] = {
        { 0, 0, 320, 240, 0, 0, { true, 0, 0, 640, 480, 0, 0, 320, 240 } },
        { 100, 100, 800, 600, 0, 0, { true, 0, 0, 640, 480, 80, 60, 640, 480 } }, // centred
        { 100, 100, 320, 240, 16, 8, { true, 16, 8, 320, 240, 0, 0, 320, 240 } },
        { 5, 10, 200, 100, 0, 0, { true, 0, 0, 640, 480, 68, 26, 64, 48 } },
        { 500, 400, 400, 300, 800, 400, { true, 200, 100, 100, 75, 0, 0, 400, 300 } },
        { 50, 50, 200, 200, 40, 0, { true, 80, 0, 400, 400, 0, 0, 200, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        s.set(vs::kZoomPercent, c.zoom);
        const PreviewPlan p = g.plan(c.cw, c.ch, c.sx, c.sy, 640, 480);
        EXPECT_EQ(s.get(vs::kZoomPercent), c.expectedZoom);
        EXPECT_EQ(p.draw, c.expected.draw);
        EXPECT_EQ(std::vector<int>({ p.srcX, p.srcY, p.srcW, p.srcH, p.dstX, p.dstY, p.dstW, p.dstH }),
            std::vector<int>({ c.expected.srcX, c.expected.srcY, c.expected.srcW, c.expected.srcH, c.expected.dstX,
                c.expected.dstY, c.expected.dstW, c.expected.dstH }));
        EXPECT_EQ(s.get(vs::kFirstVisibleX), p.srcX);
        EXPECT_EQ(s.get(vs::kImageRect), p.dstX);
        if (c.expectedZoom >= 10) {
            EXPECT_EQ(s.get(vs::kViewWidth), 640 * c.expectedZoom / 100);
            EXPECT_EQ(s.get(vs::kViewHeight), 480 * c.expectedZoom / 100);
        }
    }
}

TEST_F(Geometry, FrameSizeChangeResetsTheSelection)
{
    frame(640, 480);
    g.plan(320, 240, 0, 0, 640, 480);
    s.set(vs::kSelection, 5);
    s.set(vs::kSelection + 2, 50);
    g.plan(320, 240, 0, 0, 640, 480);
    EXPECT_EQ(s.get(vs::kSelection), 5);
    frame(320, 200);
    g.plan(320, 240, 0, 0, 320, 200);
    EXPECT_EQ(std::vector<int>({ s.get(266), s.get(267), s.get(268), s.get(269) }), std::vector<int>({ 0, 0, 319, 199 }));
}

// What a window waits for before it sets the selection: once the drawing is set up for the frame,
// plans keep the words; a new zoom or a set-up request undoes it until the next plan.
TEST_F(Geometry, SetUpHoldsUntilTheZoomOrARequestChanges)
{
    frame(640, 480);
    EXPECT_FALSE(g.setUpFor(640, 480));
    g.plan(320, 240, 0, 0, 640, 480);
    EXPECT_TRUE(g.setUpFor(640, 480));
    EXPECT_FALSE(g.setUpFor(320, 200));
    s.set(vs::kSelection + 2, 640);
    g.plan(320, 240, 0, 0, 640, 480);
    EXPECT_EQ(s.get(vs::kSelection + 2), 640);

    // A zoom beyond the table is set up at its limit, and a zoom change keeps the selection.
    s.set(vs::kZoomPercent, 500);
    EXPECT_FALSE(g.setUpFor(640, 480));
    g.plan(400, 300, 0, 0, 640, 480);
    EXPECT_EQ(s.get(vs::kZoomPercent), 400);
    EXPECT_TRUE(g.setUpFor(640, 480));
    EXPECT_EQ(s.get(vs::kSelection + 2), 640);

    s.set(vs::kSetupRequest, 1);
    EXPECT_FALSE(g.setUpFor(640, 480));
    g.plan(400, 300, 0, 0, 640, 480);
    EXPECT_TRUE(g.setUpFor(640, 480));
    EXPECT_EQ(s.get(vs::kSelection + 2), 639);
}

TEST_F(Geometry, MouseMappingStaysInsideTheFrame)
{
    frame(640, 480);
    g.plan(320, 240, 0, 0, 640, 480); // fit
    int mx, my;
    g.clientToFrame(319, 239, mx, my);
    EXPECT_EQ(mx, 638);
    EXPECT_EQ(my, 478);
    g.clientToFrame(5000, -10, mx, my);
    EXPECT_EQ(mx, 639);
    EXPECT_EQ(my, 0);
    // Overlays sit on the picture in fit mode: the frame's last column is at the client's edge.
    EXPECT_EQ(g.X(639), 319);
    s.set(vs::kZoomPercent, 200);
    g.plan(320, 240, 100, 50, 640, 480);
    g.clientToFrame(10, 20, mx, my);
    EXPECT_EQ(mx, (100 + 10) / 2);
    EXPECT_EQ(my, (50 + 20) / 2);
}

TEST_F(Geometry, SelectionDragAndMove)
{
    frame(640, 480);
    s.set(vs::kZoomPercent, 100);
    g.plan(640, 480, 0, 0, 640, 480);
    s.set(vs::kSelectionOn, 1);
    g.press(100, 100);
    EXPECT_EQ(s.get(vs::kSelectionDrag), 1);
    g.move(50, 200);
    EXPECT_EQ(std::vector<int>({ s.get(266), s.get(267), s.get(268), s.get(269) }), std::vector<int>({ 50, 100, 100, 200 }));
    EXPECT_TRUE(g.release().notifyHost);
    // A press inside a small rectangle moves it.
    g.move(75, 150);
    EXPECT_EQ(s.get(vs::kSelectionInside), 1);
    EXPECT_EQ(g.press(75, 150).cursor, PreviewCursor::GrabbingHand);
    g.move(85, 160);
    EXPECT_EQ(std::vector<int>({ s.get(266), s.get(267), s.get(268), s.get(269) }), std::vector<int>({ 60, 110, 110, 210 }));
    g.release();
    // Without a selection a press and release tell the host nothing.
    s.set(vs::kSelectionOn, 0);
    g.press(10, 10);
    EXPECT_FALSE(g.release().notifyHost);
}

TEST_F(Geometry, ColourPickerReadsOnlyFramePixels)
{
    frame(3, 2);
    std::vector<std::uint8_t> display(12 * 2, 0);
    display[12 + 3] = 10, display[12 + 4] = 20, display[12 + 5] = 30; // row 1 (from the bottom), column 1
    s.set(vs::kPointX, 1);
    s.set(vs::kPointY, 1);
    g.pickColour(display.data(), display.size(), 3, 2);
    EXPECT_EQ(std::vector<int>({ s.get(2321), s.get(2322), s.get(2323) }), std::vector<int>({ 30, 20, 10 }));
    s.set(vs::kPointX, 7);
    s.set(vs::kPickedRgb, -1);
    g.pickColour(display.data(), display.size(), 3, 2);
    EXPECT_EQ(s.get(vs::kPickedRgb), -1);
}

// A preview larger than the room the screen leaves shrinks as a whole: the picture keeps its aspect.
TEST(PreviewFit, APictureLargerThanTheRoomShrinksKeepingItsAspect)
{
    const struct {
        const char* name;
        int width, height, roomWidth, roomHeight;
        int fittedWidth, fittedHeight;
    } cases[] = {
        { "fits", 640, 480, 1264, 784, 640, 480 },
        { "as large as the room", 1264, 784, 1264, 784, 1264, 784 },
        { "16:9, too wide", 1920, 1080, 1264, 784, 1264, 711 },
        { "4:3, too high", 2048, 1536, 1264, 700, 933, 700 },
        { "too wide only", 2000, 100, 1000, 700, 1000, 50 },
        { "too high only", 100, 2000, 1000, 700, 35, 700 },
        { "a line", 65535, 1, 1000, 700, 1000, 1 },
        { "no size", 0, -5, 1000, 700, 1, 1 },
        { "no room", 640, 480, 0, 0, 1, 1 },
    };
    for (const auto& c : cases) {
        int width = c.width, height = c.height;
        fitPictureInto(width, height, c.roomWidth, c.roomHeight);
        EXPECT_EQ(std::vector<int>({ width, height }), std::vector<int>({ c.fittedWidth, c.fittedHeight })) << c.name;
    }
}

// A fitted picture fills the client area whatever the scroll extent says (the native size's extent
// is the frame's): nothing scrolls. At 100 % or zoomed, the view scrolls to the extent's far edges.
TEST_F(Geometry, AFittedPictureDoesNotScroll)
{
    frame(1920, 1080);
    const auto range = [&] {
        const ScrollRange r = g.scrollRange(1920, 1080, 1264, 711);
        return std::vector<int>({ r.x, r.y });
    };
    EXPECT_EQ(range(), std::vector<int>({ 0, 0 })) << "before the first drawing";
    s.set(vs::kZoomPercent, 0);
    g.plan(1264, 711, 0, 0, 1920, 1080);
    EXPECT_EQ(range(), std::vector<int>({ 0, 0 }));
    s.set(vs::kZoomPercent, 100);
    g.plan(1264, 711, 0, 0, 1920, 1080);
    EXPECT_EQ(range(), std::vector<int>({ 656, 369 }));
    EXPECT_EQ(g.scrollRange(1920, 1080, 2000, 1200).x, 0) << "a picture smaller than the view";
}

} // namespace
} // namespace lumera
