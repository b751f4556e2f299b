// The arithmetic of the skin renderer.
#include "tessel/ui/skin_geometry.h"

#include <algorithm>

namespace tessel {

// Works out the coordinates of skin shapes, frames, gradients and images without drawing anything.
// Rounded outlines and shape regions take two steps: one function picks a kind and computes plain
// numbers, and a ToPainterPath overload turns that description into a Qt path. The remaining
// functions answer single questions about edge strips, gradient stops and lines, pen counts and
// image placement. No state is kept between calls.
SkinRoundedPath RoundedPathOf(int x, int y, int width, int height, int corner)
{
    SkinRoundedPath path;
    // An empty rectangle has no outline (and the shift below would divide by a zero width).
    if (width <= 0 || height <= 0)
        return path;
    const int d = 2 * corner;
    int w = width;
    int h = height;
    if (d > w || d > h) {
        // Integer division: corner 6 in a width of 10 gives 12 / 10 = 1, so the ellipse loses one
        // pixel at the top and one at the bottom. If only the height is too small, k is 0 and the
        // ellipse fills the rectangle.
        const int k = d / w;
        path.kind = SkinRoundedPath::Ellipse;
        path.ellipse = QRectF(x, y + k, w, h - 2 * k);
        return path;
    }
    path.kind = SkinRoundedPath::Arcs;
    QRectF box(x, y, d, d);
    // The arcs run clockwise from the left end of the top left corner. This one is stored before
    // the size change below, so for a corner of 10 it keeps a 20 x 20 box while the other three
    // get 21 x 21.
    path.arcs[0] = {box, 180, 90};
    // The corner of 10 is drawn one pixel larger, and the rest of the path one pixel smaller.
    if (d == 20) {
        box.setSize(QSizeF(21, 21));
        --w;
        --h;
    }
    // The right edge ends at x + width - 1 in both cases. For a width of 100, a corner of 5 moves
    // the box by 89 and adds 10, and a corner of 10 moves it by 78 and adds 21.
    box.translate(w - d - 1, 0);
    path.arcs[1] = {box, 270, 90};
    box.translate(0, h - d - 1);
    path.arcs[2] = {box, 0, 90};
    box.translate(-(w - d - 1), 0);
    path.arcs[3] = {box, 90, 90};
    return path;
}

QPainterPath ToPainterPath(const SkinRoundedPath& path)
{
    QPainterPath result;
    switch (path.kind) {
    case SkinRoundedPath::Empty:
        break;
    case SkinRoundedPath::Ellipse:
        result.addEllipse(path.ellipse);
        break;
    case SkinRoundedPath::Arcs:
        // Qt turns counter-clockwise; the renderer's angles turn clockwise.
        result.arcMoveTo(path.arcs[0].box, -path.arcs[0].start);
        // arcTo joins each arc to the end of the one before with a straight line, which makes
        // three sides; closing the subpath adds the left one.
        for (const SkinArc& arc : path.arcs)
            result.arcTo(arc.box, -arc.start, -arc.sweep);
        result.closeSubpath();
        break;
    }
    return result;
}

// Describes the region by its left, top, right and bottom edges, not by a size. A shape without a
// case keeps the region's initial kind.
SkinShapeRegion ShapeRegionOf(int shape, const SkinRect& rect, int corner, int cornerScale)
{
    SkinShapeRegion region;
    const int x = rect.x;
    const int y = rect.y;
    const int w = rect.width;
    const int h = rect.height;
    const int r = corner * cornerScale;
    switch (shape) {
    case SkinShapeRectangle:
        region.kind = SkinShapeRegion::Rectangle;
        region.first = {x, y, x + w + 1, y + h + 1};
        break;
    case SkinShapeEllipse:
        region.kind = SkinShapeRegion::Ellipse;
        region.first = {x - 1, y - 1, x + w + 2, y + h + 2};
        break;
    case SkinShapeRounded:
    case SkinShapeRoundedCorners:
        // Too narrow for one rounded rectangle, so two wider ones overlap: the first gives the
        // left corners, the second the right. With x = 0, w = 10 and r = 12 they span 0 to 25 and
        // -13 to 12, and their intersection is 0 to 12.
        if (w < r) {
            const int w1 = w + 1;
            const int h1 = h + 1;
            region.kind = SkinShapeRegion::RoundRectPair;
            region.first = {x, y, x + 2 * r + 1, y + h1 + 1};
            region.second = {x + w1 - 2 * r, y, x + w1 + 1, y + h1 + 1};
            region.cornerEllipse = r + 1;
        } else {
            region.kind = SkinShapeRegion::RoundRect;
            region.first = {x, y, x + w + 1, y + h + 1};
            // This is the full corner diameter, so r = 12 gives 8, a radius of 4. It is zero or
            // negative for r up to 4, which roundRectPath draws as square corners.
            region.cornerEllipse = r - 4;
        }
        break;
    default:
        break;
    }
    return region;
}

namespace {

QRectF edgeRect(const std::array<int, 4>& r)
{
    return QRectF(r[0], r[1], r[2] - r[0], r[3] - r[1]);
}

QPainterPath roundRectPath(const std::array<int, 4>& r, int ellipse)
{
    QPainterPath path;
    // Small corners are plain corners; the region functions take negative sizes as none.
    const qreal radius = std::max(ellipse, 0) / 2.0;
    path.addRoundedRect(edgeRect(r), radius, radius);
    return path;
}

}  // namespace

QPainterPath ToPainterPath(const SkinShapeRegion& region)
{
    QPainterPath path;
    switch (region.kind) {
    case SkinShapeRegion::None:
        break;
    case SkinShapeRegion::Rectangle:
        path.addRect(edgeRect(region.first));
        break;
    case SkinShapeRegion::Ellipse:
        path.addEllipse(edgeRect(region.first));
        break;
    case SkinShapeRegion::RoundRect:
        path = roundRectPath(region.first, region.cornerEllipse);
        break;
    case SkinShapeRegion::RoundRectPair:
        path = roundRectPath(region.first, region.cornerEllipse)
                   .intersected(roundRectPath(region.second, region.cornerEllipse));
        break;
    }
    return path;
}

// Sets the bounding box and four-point outline of one edge piece of thickness s. Any other kind
// returns false and leaves strip untouched.
bool EdgeStripOf(int kind, const SkinRect& rect, int s, SkinEdgeStrip& strip)
{
    const qreal x = rect.x;
    const qreal y = rect.y;
    const qreal w = rect.width;
    const qreal h = rect.height;
    // Reads strip.box, so each case must set the box before calling it.
    const auto boxOutline = [&strip] {
        const SkinRect& b = strip.box;
        strip.outline = {QPointF(b.x, b.y), QPointF(b.x + b.width, b.y), QPointF(b.x + b.width, b.y + b.height),
                         QPointF(b.x, b.y + b.height)};
    };
    switch (kind) {
    case SkinTopStrip:
        strip.box = {rect.x, rect.y, rect.width, s};
        boxOutline();
        break;
    case SkinLeftStrip:
        strip.box = {rect.x, rect.y, s, rect.height};
        boxOutline();
        break;
    case SkinRightStrip:
        strip.box = {rect.x + rect.width - s, rect.y, s, rect.height};
        boxOutline();
        break;
    case SkinBottomStrip:
        strip.box = {rect.x, rect.y + rect.height - s, rect.width, s};
        boxOutline();
        break;
    // Bevels are trapezoids with ends cut along the corner diagonals, so neighbours share a
    // slanted edge instead of overlapping as strips do. For a 100 x 40 rectangle at the origin and
    // s = 3, the top piece ends in (100, 0) and (97, 3), the points where the right piece begins.
    case SkinTopBevel:
        strip.box = {rect.x, rect.y, rect.width, s};
        strip.outline = {QPointF(x, y), QPointF(x + w, y), QPointF(x + w - s, y + s), QPointF(x + s, y + s)};
        break;
    case SkinLeftBevel:
        strip.box = {rect.x, rect.y, s, rect.height};
        strip.outline = {QPointF(x, y), QPointF(x + s, y + s), QPointF(x + s, y + h - s), QPointF(x, y + h)};
        break;
    case SkinRightBevel: {
        const qreal x1 = x + w - s;
        strip.box = {rect.x + rect.width - s, rect.y, s, rect.height};
        strip.outline = {QPointF(x1, y + s), QPointF(x1 + s, y), QPointF(x1 + s, y + h), QPointF(x1, y + h - s)};
        break;
    }
    case SkinBottomBevel: {
        const qreal y1 = y + h - s;
        strip.box = {rect.x, rect.y + rect.height - s, rect.width, s};
        strip.outline = {QPointF(x + s, y1), QPointF(x + w - s, y1), QPointF(x + w, y1 + s), QPointF(x, y1 + s)};
        break;
    }
    default:
        return false;
    }
    // True for the upright left and right pieces, whose thickness lies along x.
    strip.horizontal = kind == SkinLeftStrip || kind == SkinRightStrip || kind == SkinLeftBevel ||
                       kind == SkinRightBevel;
    return true;
}

// The sign of p chooses which colour gets a solid stretch. With 0.25, color1 holds for the first
// quarter and then blends; with -0.25 the blend reaches color2 at 0.75 and stays there. Stops
// remain within 0 to 1 only for p from -1 to 1.
std::array<SkinGradientStop, 3> LinearBlendStops(ARGB color1, ARGB color2, float p)
{
    if (p >= 0)
        return {{{0, color1}, {p, color1}, {1, color2}}};
    return {{{0, color1}, {p + 1, color2}, {1, color2}}};
}

std::array<QPointF, 2> GradientLine(const QRectF& box, int direction)
{
    const qreal w = box.width();
    const qreal h = box.height();
    switch (direction) {
    case SkinGradientVertical:
        return {box.topLeft(), box.bottomLeft()};
    case SkinGradientForwardDiagonal:
    case SkinGradientBackwardDiagonal: {
        // Along the normal of the other diagonal, far enough for the opposite corner to take the end colour.
        const qreal t = (w * w + h * h) > 0 ? 2 * w * h / (w * w + h * h) : 0;
        // For a 100 x 50 box t is 0.8 and the line runs by (40, 80). The opposite corner projects
        // exactly onto its end and the other two corners onto its middle. An empty box has t = 0,
        // so both points coincide.
        if (direction == SkinGradientForwardDiagonal)
            return {box.topLeft(), box.topLeft() + QPointF(t * h, t * w)};
        return {box.topRight(), box.topRight() + QPointF(-t * h, t * w)};
    }
    default:
        return {box.topLeft(), box.topRight()};
    }
}

int FramePenCount(const CSkinFrame& frame, const CSkinFrame* next)
{
    // Any shape but the rectangle counts here, SkinShapeNone included. A frame of width 2 gets 3
    // pens before a visible, fully opaque frame of such a shape, and 2 otherwise or when next is
    // null.
    const bool opaqueRoundedNext =
        next && next->shape != SkinShapeRectangle && next->width > 0 && (next->color1 >> 24) == 255;
    return frame.width + (opaqueRoundedNext ? 1 : 0);
}

SkinImagePlacement PlaceImage(const SkinRect& bounds, QSize picture, const SkinImageRecord& record)
{
    SkinImagePlacement placement;
    placement.source = QRect(record.sourceX, record.sourceY, picture.width() - record.sourceX,
                             picture.height() - record.sourceY);
    placement.destination =
        QRect(bounds.x + record.destinationX, bounds.y + record.destinationY,
              std::min(bounds.width, placement.source.width()), std::min(bounds.height, placement.source.height()));
    // The destination is never larger than the source, so pictures are not enlarged. With 48
    // source pixels and bounds 32 wide, this mode crops the source to 32 for a one-to-one copy;
    // other modes keep all 48 for the 32 pixel destination.
    if (record.fitMode == SkinFitNeverScale) {
        placement.source.setWidth(std::min(placement.source.width(), placement.destination.width()));
        placement.source.setHeight(std::min(placement.source.height(), placement.destination.height()));
    }
    return placement;
}

}  // namespace tessel
