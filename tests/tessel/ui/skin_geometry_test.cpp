// The skin renderer's arithmetic: rounded paths, frame regions, strips, blends, pen counts, images.
#include "tessel/ui/skin_geometry.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(SkinRoundedPath, CornerArcsTable)
{
    // The far arcs end at x 109 and y 69 in every row, one short of the rectangle's right 110 and
    // bottom 70: 91 + 18, 88 + 21 and 87 + 22 give 109, while 51 + 18, 48 + 21 and 47 + 22 give
    // 69.
    struct Case {
        int corner;
        QRectF topLeft, topRight, bottomRight, bottomLeft;
    };
    // A 100 x 50 rectangle at (10, 20).
    const Case cases[] = {
        {9, {10, 20, 18, 18}, {91, 20, 18, 18}, {91, 51, 18, 18}, {10, 51, 18, 18}},
        // diameter 20: the first arc stays 20 x 20, the other three are 21 x 21 on a rectangle one
        // pixel smaller
        {10, {10, 20, 20, 20}, {88, 20, 21, 21}, {88, 48, 21, 21}, {10, 48, 21, 21}},
        {11, {10, 20, 22, 22}, {87, 20, 22, 22}, {87, 47, 22, 22}, {10, 47, 22, 22}},
    };
    for (const Case& c : cases) {
        const SkinRoundedPath path = RoundedPathOf(10, 20, 100, 50, c.corner);
        ASSERT_EQ(path.kind, SkinRoundedPath::Arcs);
        // Each arc is a box, a start angle and a sweep. Angles run clockwise from the right, so
        // the top-left arc goes from 180 to 270, just where the top-right one starts, and the four
        // close the outline in one turn.
        EXPECT_EQ(path.arcs[0], (SkinArc{c.topLeft, 180, 90})) << c.corner;
        EXPECT_EQ(path.arcs[1], (SkinArc{c.topRight, 270, 90})) << c.corner;
        EXPECT_EQ(path.arcs[2], (SkinArc{c.bottomRight, 0, 90})) << c.corner;
        EXPECT_EQ(path.arcs[3], (SkinArc{c.bottomLeft, 90, 90})) << c.corner;
    }
}

TEST(SkinRoundedPath, CornersThatDoNotFitBecomeAShiftedEllipse)
{
    // Twice the corner exceeds the width or the height in each row. The ellipse keeps the full
    // width, moves down by k = 2 * corner / w in whole numbers and loses 2k in height: 10 x 30
    // with corner 10 gives k = 2, so y is 2 and the height 30 - 4 = 26.
    struct Case {
        int w, h, corner;
        QRectF ellipse;
    };
    const Case cases[] = {
        {10, 30, 10, {0, 2, 10, 26}},    // k = 20 / 10
        {100, 10, 10, {0, 0, 100, 10}},  // too short: k = 20 / 100 = 0
        {7, 40, 8, {0, 2, 7, 36}},       // k = 16 / 7
    };
    for (const Case& c : cases) {
        const SkinRoundedPath path = RoundedPathOf(0, 0, c.w, c.h, c.corner);
        ASSERT_EQ(path.kind, SkinRoundedPath::Ellipse);
        EXPECT_EQ(path.ellipse, c.ellipse) << c.w << "x" << c.h;
    }
}

TEST(SkinRoundedPath, EmptyRectanglesHaveNoPath)
{
    // A zero width would divide the ellipse shift by zero.
    for (const auto& [w, h, corner] : {std::tuple{0, 20, 2}, {0, 0, 0}, {-5, 20, 2}, {20, 0, 0}}) {
        const SkinRoundedPath path = RoundedPathOf(3, 3, w, h, corner);
        EXPECT_EQ(path.kind, SkinRoundedPath::Empty);
        EXPECT_TRUE(ToPainterPath(path).isEmpty());
    }
}

TEST(SkinRoundedPath, PainterPathFollowsTheArcs)
{
    // The bounds are 39 x 19 because the far arcs end one pixel short of 40 x 20. Corner 4 puts
    // the top-left arc on a circle of radius 4 round (4, 4); (0.5, 0.5) lies about 4.95 from that
    // centre, so it falls outside.
    const QPainterPath path = ToPainterPath(RoundedPathOf(0, 0, 40, 20, 4));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 39, 19));
    EXPECT_TRUE(path.contains(QPointF(20, 10)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));  // rounded away
}

TEST(SkinShapeRegion, RegionsTable)
{
    using K = SkinShapeRegion::Kind;
    // rect holds x, y, width and height, but first and second hold left, top, right and bottom.
    // Right and bottom go one past the sum: 10 + 30 + 1 = 41 and 20 + 40 + 1 = 61. The ellipse is
    // one larger again on all four sides. The two boxes of the pair are each 33 wide and overlap
    // from x 0 to 12.
    struct Case {
        int shape, corner, scale;
        SkinRect rect;
        K kind;
        std::array<int, 4> first, second;
        int ellipse;
    };
    const Case cases[] = {
        {SkinShapeRectangle, 5, 2, {10, 20, 30, 40}, K::Rectangle, {10, 20, 41, 61}, {}, 0},
        {SkinShapeEllipse, 5, 2, {10, 20, 30, 40}, K::Ellipse, {9, 19, 42, 62}, {}, 0},
        {SkinShapeRounded, 5, 2, {10, 20, 30, 40}, K::RoundRect, {10, 20, 41, 61}, {}, 6},
        // the script-tool build scales corners by 1
        {SkinShapeRounded, 5, 1, {10, 20, 30, 40}, K::RoundRect, {10, 20, 41, 61}, {}, 1},
        {SkinShapeRoundedCorners, 8, 2, {0, 0, 10, 6}, K::RoundRectPair, {0, 0, 33, 8}, {-21, 0, 12, 8}, 17},
        {SkinShapeNone, 5, 2, {0, 0, 10, 10}, K::None, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const SkinShapeRegion r = ShapeRegionOf(c.shape, c.rect, c.corner, c.scale);
        EXPECT_EQ(r.kind, c.kind) << c.shape;
        EXPECT_EQ(r.first, c.first) << c.shape;
        // The second box counts only for the pair; what the other kinds hold there is left open.
        if (c.kind == K::RoundRectPair) {
            EXPECT_EQ(r.second, c.second);
        }
        EXPECT_EQ(r.cornerEllipse, c.ellipse) << c.shape << " scale " << c.scale;
    }
    EXPECT_TRUE(ToPainterPath(ShapeRegionOf(SkinShapeNone, {0, 0, 10, 10}, 0, 2)).isEmpty());
}

TEST(SkinShapeRegion, RectangleRegionReachesOnePixelPastTheBounds)
{
    const QPainterPath path = ToPainterPath(ShapeRegionOf(SkinShapeRectangle, {0, 0, 10, 10}, 0, 2));
    EXPECT_TRUE(path.contains(QPointF(10.5, 10.5)));
    EXPECT_FALSE(path.contains(QPointF(11.5, 5.5)));
}

TEST(SkinEdgeStrip, StripsTable)
{
    const SkinRect r{10, 20, 100, 50};
    // With thickness 6 the far strips start at 10 + 100 - 6 = 104 and 20 + 50 - 6 = 64. A bevel
    // has the same box as the strip on its side, but its inner edge is 6 shorter at both ends, so
    // neighbours meet on a diagonal such as (10, 20) to (16, 26) without overlapping. horizontal
    // is true where the short side lies along x.
    struct Case {
        int kind;
        SkinRect box;
        std::vector<QPointF> outline;
        bool horizontal;
    };
    const Case cases[] = {
        {SkinTopStrip, {10, 20, 100, 6}, {{10, 20}, {110, 20}, {110, 26}, {10, 26}}, false},
        {SkinLeftStrip, {10, 20, 6, 50}, {{10, 20}, {16, 20}, {16, 70}, {10, 70}}, true},
        {SkinRightStrip, {104, 20, 6, 50}, {{104, 20}, {110, 20}, {110, 70}, {104, 70}}, true},
        {SkinBottomStrip, {10, 64, 100, 6}, {{10, 64}, {110, 64}, {110, 70}, {10, 70}}, false},
        {SkinTopBevel, {10, 20, 100, 6}, {{10, 20}, {110, 20}, {104, 26}, {16, 26}}, false},
        {SkinLeftBevel, {10, 20, 6, 50}, {{10, 20}, {16, 26}, {16, 64}, {10, 70}}, true},
        {SkinRightBevel, {104, 20, 6, 50}, {{104, 26}, {110, 20}, {110, 70}, {104, 64}}, true},
        {SkinBottomBevel, {10, 64, 100, 6}, {{16, 64}, {104, 64}, {110, 70}, {10, 70}}, false},
    };
    for (const Case& c : cases) {
        SkinEdgeStrip strip;
        ASSERT_TRUE(EdgeStripOf(c.kind, r, 6, strip));
        EXPECT_EQ(strip.box, c.box) << c.kind;
        EXPECT_EQ(strip.outline, c.outline) << c.kind;
        EXPECT_EQ(strip.horizontal, c.horizontal) << c.kind;
    }
    SkinEdgeStrip strip;
    EXPECT_FALSE(EdgeStripOf(SkinRegion, r, 6, strip));
}

TEST(SkinGradient, LinearBlendStops)
{
    using S = SkinGradientStop;
    // A value from 0 up holds colour 1 until that position and then blends to colour 2. At 0 the
    // first two stops fall on the same spot, so the blend spans the whole box.
    EXPECT_EQ(LinearBlendStops(1, 2, 0.0f), (std::array<S, 3>{{{0, 1}, {0, 1}, {1, 2}}}));
    EXPECT_EQ(LinearBlendStops(1, 2, 0.5f), (std::array<S, 3>{{{0, 1}, {0.5f, 1}, {1, 2}}}));
    // Negative: colour 2 from three quarters of the box onward.
    EXPECT_EQ(LinearBlendStops(1, 2, -0.25f), (std::array<S, 3>{{{0, 1}, {0.75f, 2}, {1, 2}}}));
}

TEST(SkinGradient, DiagonalLinesPutOppositeCornersOnTheEndBand)
{
    const QRectF box(0, 0, 40, 10);
    for (const int direction : {SkinGradientForwardDiagonal, SkinGradientBackwardDiagonal}) {
        const auto line = GradientLine(box, direction);
        const QPointF along = line[1] - line[0];
        const QPointF far = direction == SkinGradientForwardDiagonal ? box.bottomRight() : box.bottomLeft();
        const QPointF near = direction == SkinGradientForwardDiagonal ? box.topLeft() : box.topRight();
        // progress projects a point on the line: 0 at its start, 1 at its end, equal for points on
        // the same band. Simply joining opposite corners would fail on this 40 x 10 box: for the
        // forward diagonal the top right would land at 1600 / 1700 = 0.94 and the bottom left at
        // 100 / 1700 = 0.06.
        const auto progress = [&](QPointF p) {
            const QPointF d = p - line[0];
            return (d.x() * along.x() + d.y() * along.y()) / (along.x() * along.x() + along.y() * along.y());
        };
        EXPECT_NEAR(progress(near), 0, 1e-9);
        EXPECT_NEAR(progress(far), 1, 1e-9);
        // The other two corners share the middle band.
        const QPointF a = direction == SkinGradientForwardDiagonal ? box.topRight() : box.topLeft();
        const QPointF b = direction == SkinGradientForwardDiagonal ? box.bottomLeft() : box.bottomRight();
        EXPECT_NEAR(progress(a), progress(b), 1e-9);
    }
    EXPECT_EQ(GradientLine(box, SkinGradientVertical)[1], QPointF(0, 10));
    EXPECT_EQ(GradientLine(box, SkinGradientHorizontal)[1], QPointF(40, 0));
}

TEST(SkinFrame, PenCountTable)
{
    const auto frame = [](int width, int shape, ARGB color) {
        CSkinFrame f;
        f.width = width;
        f.shape = shape;
        f.color1 = color;
        return f;
    };
    // The count is the frame's own width, plus one when the next frame is rounded, has a width and
    // is fully opaque: 2 + 1 = 3. Each of the next three rows breaks one of these conditions and
    // stays at 2; alpha FE already counts as not opaque.
    struct Case {
        CSkinFrame frame;
        std::optional<CSkinFrame> next;
        int count;
    };
    const Case cases[] = {
        {frame(2, 1, 0), frame(1, SkinShapeRounded, 0xFF000000), 3},
        {frame(2, 1, 0), frame(1, SkinShapeRectangle, 0xFF000000), 2},
        {frame(2, 1, 0), frame(0, SkinShapeRounded, 0xFF000000), 2},
        {frame(2, 1, 0), frame(1, SkinShapeRounded, 0xFE000000), 2},
        {frame(1, 2, 0), std::nullopt, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePenCount(c.frame, c.next ? &*c.next : nullptr), c.count);
}

TEST(SkinImagePlacement, PlacementTable)
{
    // With fit 0 a 40 x 40 picture is squeezed to 20 x 10, so its proportions are not kept. In the
    // last row the source offset (4, 2) cuts 16 x 16 down to 12 x 14, and the destination starts
    // at 5 + 1 = 6 with that same size, so nothing is scaled.
    struct Case {
        SkinRect bounds;
        QSize picture;
        int fit, dx, dy, sx, sy;
        QRect source, destination;
    };
    const Case cases[] = {
        // a larger picture is shrunk into the bounds
        {{0, 0, 20, 10}, {40, 40}, 0, 0, 0, 0, 0, {0, 0, 40, 40}, {0, 0, 20, 10}},
        // never scale: cropped 1:1
        {{0, 0, 20, 10}, {40, 40}, SkinFitNeverScale, 0, 0, 0, 0, {0, 0, 20, 10}, {0, 0, 20, 10}},
        // a smaller picture keeps its size; offsets move both rectangles
        {{5, 5, 64, 24}, {16, 16}, 0, 1, 1, 4, 2, {4, 2, 12, 14}, {6, 6, 12, 14}},
    };
    for (const Case& c : cases) {
        SkinImageRecord record;
        record.fitMode = c.fit;
        record.destinationX = c.dx;
        record.destinationY = c.dy;
        record.sourceX = c.sx;
        record.sourceY = c.sy;
        const SkinImagePlacement p = PlaceImage(c.bounds, c.picture, record);
        EXPECT_EQ(p.source, c.source);
        EXPECT_EQ(p.destination, c.destination);
    }
}

}  // namespace
}  // namespace tessel
