// The arithmetic of the skin renderer: rounded paths, clip regions of frame shapes, edge strips,
// gradient blends, frame pen counts and image placement.
#pragma once

#include <array>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include "tessel/ui/skin_draw_list.h"

namespace tessel {

// An arc of a rounded path in the renderer's angles: degrees, clockwise from 3 o'clock (y down).
struct SkinArc {
    QRectF box;
    float start = 0;
    float sweep = 0;

    friend bool operator==(const SkinArc&, const SkinArc&) = default;
};

// The rounded path of a rectangle: four corner arcs, or one ellipse when the corners do not fit,
// or nothing for a rectangle without width.
struct SkinRoundedPath {
    enum Kind { Empty, Ellipse, Arcs };
    Kind kind = Empty;
    QRectF ellipse;
    std::array<SkinArc, 4> arcs{};
};

SkinRoundedPath RoundedPathOf(int x, int y, int width, int height, int corner);
// In renderer coordinates, where a pixel's centre has integer coordinates.
QPainterPath ToPainterPath(const SkinRoundedPath& path);

// The clip region of a frame shape, in window region terms (right and bottom exclusive).
struct SkinShapeRegion {
    enum Kind { None, Rectangle, Ellipse, RoundRect, RoundRectPair };
    Kind kind = None;
    // left, top, right, bottom
    std::array<int, 4> first{};
    std::array<int, 4> second{};
    // Width and height of the corner ellipses.
    int cornerEllipse = 0;
};

SkinShapeRegion ShapeRegionOf(int shape, const SkinRect& rect, int corner, int cornerScale);
// In pixel-edge coordinates: a pixel belongs to the region when its centre lies inside the path.
QPainterPath ToPainterPath(const SkinShapeRegion& region);

// Box and outline of an edge strip (kinds 12 to 19) of size s.
struct SkinEdgeStrip {
    SkinRect box;
    std::vector<QPointF> outline;
    // Left and right strips blend across, top and bottom ones downwards.
    bool horizontal = false;
};

// False for kinds other than 12 to 19.
bool EdgeStripOf(int kind, const SkinRect& rect, int s, SkinEdgeStrip& strip);

struct SkinGradientStop {
    float position = 0;
    ARGB color = 0;

    friend bool operator==(const SkinGradientStop&, const SkinGradientStop&) = default;
};

// The blend of a two-colour linear gradient with blend point p: colour 1 up to p and then towards
// colour 2, or, for p < 0, colour 2 from p + 1 on.
std::array<SkinGradientStop, 3> LinearBlendStops(ARGB color1, ARGB color2, float p);

// Start and end of a linear gradient over a box in a direction; diagonal blends run corner to
// corner with bands parallel to the other diagonal.
std::array<QPointF, 2> GradientLine(const QRectF& box, int direction);

// Outlines a frame is drawn with: its width, plus one when the next frame inward is an opaque
// non-rectangular frame of some width (so no seam shows between them). next may be null.
int FramePenCount(const CSkinFrame& frame, const CSkinFrame* next);

// Where an image record's picture goes: source rectangle in the picture, destination in the DC.
struct SkinImagePlacement {
    QRect source;
    QRect destination;
};

SkinImagePlacement PlaceImage(const SkinRect& bounds, QSize picture, const SkinImageRecord& record);

}  // namespace tessel
