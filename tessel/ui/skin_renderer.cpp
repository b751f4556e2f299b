// The skin renderer: draws pictures layer by layer through an off-screen buffer, renders each layer's
// primitives and frames, and keeps a copy of every rendered layer for later paints.
#include <algorithm>
#include <cmath>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "tessel/ui/control_notice.h"
#include "tessel/ui/skin_draw_list.h"
#include "tessel/ui/skin_effects.h"
#include "tessel/ui/skin_geometry.h"
#include "tessel/ui/skin_mem_dc.h"
#include "tessel/ui/ui_build.h"

namespace tessel {

namespace {

// Paints a picture by running through its layers: a layer with a cache is copied into the buffer,
// and any other is rendered and then cached. Rendering walks the layer's primitives in order, then
// draws up to three frames from the outside in, then takes the snapshot. Primitives work together
// through the painter, which carries clip and smoothing forward, and through regions, which later
// primitives find by index. Two transforms, one for pixel edges and one for pixel centres, place
// the drawing. A printer takes the same path without buffer or snapshot.
QColor toColor(ARGB c)
{
    return QColor::fromRgba(c);
}

QRectF rectOf(const SkinPrimitive& p)
{
    return QRectF(p.x, p.y, p.width, p.height);
}

bool antialiasFor(int smoothingMode)
{
    // High quality (2), anti-alias (4) and its 8 x 4 form (5) smooth; the others do not.
    return smoothingMode == 2 || smoothingMode == SkinSmoothingAntiAlias || smoothingMode == 5;
}

// Makes the text primitive's font: the record's family (the nearest family when it is missing),
// its pixel size and style bits.
QFont fontOf(const SkinTextRecord& record)
{
    QFont font(QString::fromUtf16(record.fontName.data(), static_cast<qsizetype>(record.fontName.size())));
    // Qt refuses a pixel size below 1, so a zero or negative size in the record becomes 1.
    font.setPixelSize(std::max(record.fontSize, 1));
    font.setBold(record.fontStyle & SkinFontBold);
    font.setItalic(record.fontStyle & SkinFontItalic);
    font.setUnderline(record.fontStyle & SkinFontUnderline);
    font.setStrikeOut(record.fontStyle & SkinFontStrikeout);
    return font;
}

Qt::Alignment alignmentOf(int alignment)
{
    switch (alignment) {
    case SkinAlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case SkinAlignFar:
        return Qt::AlignRight | Qt::AlignBottom;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

}  // namespace

// Renders one layer into a memory DC. Shapes and brushes are placed in renderer coordinates, where a
// pixel's centre has integer coordinates (half a pixel off Qt's grid); regions, images and copies
// are placed on the pixel grid.
class SkinLayerRenderer {
public:
    SkinLayerRenderer(CSkinDrawList& list, CSkinMemDC& dc, QPainter& painter)
        : list_(list), dc_(dc), painter_(painter)
    {
        pixelGrid_ = dc.deviceTransform();
        // The left factor applies first. With a buffer origin of 8, 16, the point 10, 20 maps to
        // pixel corner 2, 4 on the grid and to 2.5, 4.5, that pixel's centre, for shapes.
        shapes_ = QTransform::fromTranslate(0.5, 0.5) * pixelGrid_;
        painter_.setTransform(shapes_);
    }

    // Frames must come after the primitives to lie on top of them, and the snapshot last so that
    // the cache holds both.
    void render()
    {
        clipToBounds();
        auto& primitives = list_.primitives_;
        const SkinRect& b = list_.bounds_;
        for (std::size_t i = 0; i < primitives.size(); ++i) {
            SkinPrimitive& p = primitives[i];
            // A primitive without any size means the whole layer. The box and the shape filled in
            // here are stored in the primitive and so stay for later renderings; a box with just
            // one zero side is left alone.
            if (p.width == 0 && p.height == 0) {
                p.x = b.x;
                p.y = b.y;
                p.width = b.width;
                p.height = b.height;
            }
            if (p.shape == SkinShapeNone)
                p.shape = list_.frames_[0].shape;
            // Smoothing and clip set by a primitive last; the rest is set afresh for each.
            painter_.setTransform(shapes_);
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            drawPrimitive(p);
        }
        // A clip left by the last primitive would cut off the frames, so it is dropped. Smoothing
        // is not reset and still governs how the frames are drawn.
        painter_.setClipping(false);
        painter_.setTransform(shapes_);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawFrames();
        snapshot();
    }

private:
    void setAntialias(bool on) { painter_.setRenderHint(QPainter::Antialiasing, on); }
    bool antialias() const { return painter_.testRenderHint(QPainter::Antialiasing); }

    void setClip(const QPainterPath& pixelPath, Qt::ClipOperation operation = Qt::ReplaceClip)
    {
        // The painter fixes the clip under the transform in force now, so going back to the shape
        // transform afterwards does not move it. Callers that draw on the pixel grid have to set
        // that transform again.
        painter_.setTransform(pixelGrid_);
        painter_.setClipPath(pixelPath, operation);
        painter_.setTransform(shapes_);
    }

    QPainterPath shapeRegion(const SkinRect& rect, const CSkinFrame& frame) const
    {
        return ToPainterPath(ShapeRegionOf(frame.shape, rect, frame.corner, SkinRegionCornerScale));
    }

    void clipToBounds()
    {
        const CSkinFrame& outer = list_.frames_[0];
        const SkinRect& b = list_.bounds_;
        // A list without a shape has no region to clip to; a shaped list without area shows nothing
        // (its region would still cover the pixel at its origin).
        if (outer.shape == SkinShapeNone)
            painter_.setClipping(false);
        else if (b.width <= 0 || b.height <= 0)
            setClip(QPainterPath());
        else
            setClip(shapeRegion(b, outer));
    }

    // Fills the primitive's box with the brush in the shape of the layer's outermost frame; the
    // primitive's own shape is not consulted. A layer without a shape gets nothing.
    void fillShape(const SkinPrimitive& p, const QBrush& brush)
    {
        const CSkinFrame& outer = list_.frames_[0];
        const QRectF rect = rectOf(p);
        switch (outer.shape) {
        case SkinShapeRectangle:
            painter_.fillRect(rect, brush);
            break;
        case SkinShapeEllipse:
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(brush);
            painter_.drawEllipse(rect);
            break;
        case SkinShapeRounded:
        case SkinShapeRoundedCorners: {
            const QPainterPath path = ToPainterPath(RoundedPathOf(p.x, p.y, p.width, p.height, outer.corner));
            painter_.fillPath(path, brush);
            // The path is also stroked in colour 1, so even a gradient fill in a rounded layer
            // gets a thin edge of one colour.
            painter_.strokePath(path, QPen(toColor(p.color1), 1.0));
            break;
        }
        default:
            break;
        }
    }

    void drawPrimitive(SkinPrimitive& p)
    {
        switch (p.kind) {
        case SkinSolidFill:
            fillShape(p, QBrush(toColor(p.color1)));
            break;
        case SkinRadialGradient:
            drawRadialGradient(p);
            break;
        case SkinLinearGradient:
        case SkinThreeColorGradient:
            drawLinearGradient(p);
            break;
        case SkinBandGradient:
            drawBandGradient(p);
            break;
        case SkinImagePrimitive:
            drawImage(p);
            break;
        case SkinTextPrimitive:
            drawText(p);
            break;
        case SkinHaloText:
            drawHaloText(p);
            break;
        case SkinShadow:
            drawShadow(p);
            break;
        case SkinColorEffect:
            drawColorEffect(p);
            break;
        case SkinRegion:
            makeRegion(p);
            break;
        case SkinCombineRegions:
        case SkinCombineRegionsCopy:
            combineRegions(p);
            break;
        case SkinSmoothingMode:
            setAntialias(antialiasFor(p.param));
            break;
        case SkinAntiAlias:
            setAntialias(true);
            break;
        case SkinSetClip:
            if (const QPainterPath* region = regionOf(p.reference1))
                setClip(*region);
            break;
        case SkinClipToBounds:
            clipToBounds();
            break;
        default:
            if (p.kind >= SkinTopStrip && p.kind <= SkinBottomBevel)
                drawEdgeStrip(p);
            break;
        }
    }

    void drawRadialGradient(const SkinPrimitive& p)
    {
        if (p.width <= 0 || p.height <= 0)
            return;
        // The centre sits at the integer halves of the box, the surround on the ellipse.
        QRadialGradient gradient(QPointF(0, 0), 1.0);
        gradient.setColorAt(0, toColor(p.color1));
        gradient.setColorAt(1, toColor(p.color2));
        QBrush brush(gradient);
        QTransform toEllipse;
        // Qt applies the scale first and the move second, so the unit circle becomes the ellipse.
        // With width 41 the centre lies 20 right of p.x while the radius stays 20.5.
        toEllipse.translate(p.x + p.width / 2, p.y + p.height / 2);
        toEllipse.scale(p.width / 2.0, p.height / 2.0);
        brush.setTransform(toEllipse);
        QPainterPath ellipse;
        ellipse.addEllipse(rectOf(p));
        painter_.fillPath(ellipse, brush);
    }

    void drawLinearGradient(const SkinPrimitive& p)
    {
        if (p.width <= 0 || p.height <= 0)
            return;
        const QRectF box = rectOf(p);
        const auto line = GradientLine(box, p.param);
        QLinearGradient gradient(line[0], line[1]);
        if (p.kind == SkinLinearGradient) {
            // setColorAt ignores positions outside 0 to 1, hence the clamp. Beyond the ends of the
            // line the first and last colours go on.
            for (const SkinGradientStop& stop : LinearBlendStops(p.color1, p.color2, p.position1))
                gradient.setColorAt(std::clamp(stop.position, 0.0f, 1.0f), toColor(stop.color));
            gradient.setSpread(QGradient::PadSpread);
        } else {
            gradient.setColorAt(0, toColor(p.color1));
            gradient.setColorAt(std::clamp(p.position1, 0.0f, 1.0f), toColor(p.color2));
            gradient.setColorAt(1, toColor(p.color3));
            gradient.setSpread(QGradient::RepeatSpread);
        }
        fillShape(p, QBrush(gradient));
    }

    void drawBandGradient(const SkinPrimitive& p)
    {
        // A band without width has no brush.
        if (p.param <= 0)
            return;
        // One band is p.param pixels wide and repeats across the shape: with 10 and p.x at 0,
        // colour 2 peaks at 5, 15 and 25.
        QLinearGradient gradient(QPointF(p.x, p.y), QPointF(p.x + p.param, p.y));
        gradient.setColorAt(0, toColor(p.color1));
        gradient.setColorAt(0.5, toColor(p.color2));
        gradient.setColorAt(1, toColor(p.color3));
        gradient.setSpread(QGradient::RepeatSpread);
        fillShape(p, QBrush(gradient));
    }

    void drawEdgeStrip(const SkinPrimitive& p)
    {
        SkinEdgeStrip strip;
        if (!EdgeStripOf(p.kind, SkinRect{p.x, p.y, p.width, p.height}, p.param, strip) || strip.box.width <= 0 ||
            strip.box.height <= 0)
            return;
        const SkinRect& b = strip.box;
        QLinearGradient gradient(QPointF(b.x, b.y), strip.horizontal ? QPointF(b.x + b.width, b.y)
                                                                     : QPointF(b.x, b.y + b.height));
        gradient.setColorAt(0, toColor(p.color1));
        gradient.setColorAt(1, toColor(p.color3));
        // With position 2 at zero the strip blends from colour 1 to colour 3 and colour 2 has no
        // part. Otherwise the two stops are cleared first, so that no end stop stays behind when
        // position 1 or 3 lies inside the strip.
        if (p.position2 != 0) {
            gradient.setStops({});
            gradient.setColorAt(std::clamp(p.position1, 0.0f, 1.0f), toColor(p.color1));
            gradient.setColorAt(std::clamp(p.position2, 0.0f, 1.0f), toColor(p.color2));
            gradient.setColorAt(std::clamp(p.position3, 0.0f, 1.0f), toColor(p.color3));
        }
        const bool was = antialias();
        // Strips get hard edges whatever the list asked for; the earlier setting comes back below
        // because it belongs to the primitives that follow.
        setAntialias(false);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(gradient);
        painter_.drawPolygon(strip.outline.data(), static_cast<int>(strip.outline.size()));
        setAntialias(was);
    }

    const SkinTextRecord* textRecordOf(const SkinPrimitive& p) const
    {
        const auto& records = list_.textRecords_;
        if (p.param < 0 || p.param >= static_cast<int>(records.size()))
            return nullptr;
        return &records[static_cast<std::size_t>(p.param)];
    }

    static QString textOf(const SkinTextRecord& record)
    {
        return QString::fromUtf16(record.text.data(), static_cast<qsizetype>(record.text.size()));
    }

    void drawText(const SkinPrimitive& p)
    {
        const SkinTextRecord* record = textRecordOf(p);
        if (!record)
            return;
        painter_.setTransform(pixelGrid_);
        painter_.setFont(fontOf(*record));
        painter_.setPen(toColor(p.color1));
        // The margins move the left and top edges while the right and bottom ones stay: a box 100
        // wide with a left margin of 10 leaves 90.
        const QRectF box(p.x + record->leftMargin, p.y + record->topMargin, p.width - record->leftMargin,
                         p.height - record->topMargin);
        painter_.drawText(box, static_cast<int>(alignmentOf(record->alignment)) | Qt::TextWordWrap, textOf(*record));
    }

    // Draws the text in colour 2 at each offset of a square around its place and then once in
    // colour 1 on top. Position 2 is the reach n, which costs (2n + 1) squared drawings: 25 for n
    // of 2. With a position 1 other than zero nothing is drawn.
    void drawHaloText(const SkinPrimitive& p)
    {
        const SkinTextRecord* record = textRecordOf(p);
        if (!record || p.position1 != 0)
            return;
        painter_.setTransform(pixelGrid_);
        painter_.setFont(fontOf(*record));
        const QString text = textOf(*record);
        const int n = std::clamp(static_cast<int>(p.position2), 0, 64);
        const QPointF origin(p.x + record->leftMargin, p.y + record->topMargin);
        const auto at = [this, &text](QPointF point) {
            // The 1 by 1 box is just an anchor for the top left corner; without TextDontClip the
            // text would be cut to it.
            painter_.drawText(QRectF(point, QSizeF(1, 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        };
        painter_.setPen(toColor(p.color2));
        for (int i = 0; i <= 2 * n; ++i)
            for (int j = 0; j <= 2 * n; ++j)
                at(origin + QPointF(i - n, j - n));
        painter_.setPen(toColor(p.color1));
        at(origin);
    }

    void drawImage(const SkinPrimitive& p)
    {
        auto& records = list_.imageRecords_;
        if (p.param < 0 || p.param >= static_cast<int>(records.size()))
            return;
        SkinImageRecord& record = records[static_cast<std::size_t>(p.param)];
        // Loaded afresh at every rendering, as the resource may have been replaced.
        QImage picture = resourceImage(record.resourceId);
        record.picture.value = picture;
        if (picture.isNull())
            return;
        const SkinImagePlacement placement = PlaceImage(list_.bounds_, picture.size(), record);
        if (placement.source.isEmpty() || placement.destination.isEmpty())
            return;
        switch (record.effect) {
        case SkinEffectNone:
            break;
        case SkinEffectBrighten:
            picture = ApplyColorMatrix(SkinBrightenMatrix, picture);
            break;
        case SkinEffectGrey:
            picture = ApplyColorMatrix(SkinGreyMatrix, picture);
            break;
        default:
            return;
        }
        painter_.setTransform(pixelGrid_);
        painter_.drawImage(placement.destination, picture, placement.source);
    }

    // Gives the region another primitive holds, or null if the index is out of range or no region
    // was made there. The pointer leads into the primitive itself, so writing through it changes
    // that region for every primitive that refers to it.
    QPainterPath* regionOf(int index)
    {
        auto& primitives = list_.primitives_;
        if (index < 0 || index >= static_cast<int>(primitives.size()))
            return nullptr;
        auto& region = primitives[static_cast<std::size_t>(index)].region.value;
        return region ? &*region : nullptr;
    }

    // Builds the region from the box on every rendering. This also undoes what combineRegions and
    // drawShadow did to it in place during the last one.
    void makeRegion(SkinPrimitive& p)
    {
        QPainterPath path;
        switch (p.shape) {
        case SkinShapeRectangle:
            path.addRect(rectOf(p));
            break;
        case SkinShapeEllipse:
            path.addEllipse(rectOf(p));
            break;
        case SkinShapeRounded:
            path = ToPainterPath(RoundedPathOf(p.x, p.y, p.width, p.height, list_.frames_[0].corner));
            break;
        default:
            break;
        }
        // Regions live on the pixel grid.
        p.region.value = path.translated(0.5, 0.5);
    }

    // With a target from 0 to 10 and an operand from 6 to 16, exclude leaves 0 to 6, complement 10
    // to 16, intersect 6 to 10, and xor the first two together. An unknown mode returns the
    // target.
    static QPainterPath combined(const QPainterPath& target, const QPainterPath& operand, int mode)
    {
        switch (mode) {
        case SkinCombineIntersect:
            return target.intersected(operand);
        case SkinCombineUnion:
            return target.united(operand);
        case SkinCombineXor:
            return target.united(operand).subtracted(target.intersected(operand));
        case SkinCombineExclude:
            return target.subtracted(operand);
        case SkinCombineComplement:
            return operand.subtracted(target);
        default:
            return target;
        }
    }

    void combineRegions(SkinPrimitive& p)
    {
        const QPainterPath* target = regionOf(p.reference1);
        const QPainterPath* operand = regionOf(p.reference2);
        if (!target || !operand)
            return;
        const QPainterPath result = combined(*target, *operand, p.param);
        // The plain form overwrites the target region; the copy form keeps both inputs and stores
        // the result in p, to be found under p's own index.
        if (p.kind == SkinCombineRegions)
            *regionOf(p.reference1) = result;
        else
            p.region.value = result;
    }

    // Paints the region in colour 1 into a mask the size of the layer, blurs that into a second
    // image and lays the result over the layer. The current clip applies to that last step, which
    // is how a list can confine a shadow to a box.
    void drawShadow(const SkinPrimitive& p)
    {
        // Changed in place below, so a region used for a shadow should not serve as a clip or a
        // second shadow afterwards unless the layer starts at 0, 0.
        QPainterPath* region = regionOf(p.reference1);
        const SkinRect& b = list_.bounds_;
        if (!region || b.width <= 0 || b.height <= 0)
            return;
        // The region stays moved into the layer's own coordinates.
        region->translate(-b.x, -b.y);
        QImage mask(b.width, b.height, QImage::Format_ARGB32);
        mask.fill(0);
        {
            QPainter maskPainter(&mask);
            maskPainter.setClipPath(*region);
            maskPainter.setCompositionMode(QPainter::CompositionMode_Source);
            maskPainter.fillRect(mask.rect(), toColor(p.color1));
        }
        QImage result(b.width, b.height, QImage::Format_ARGB32);
        result.fill(0);
        BlurArgb(mask, result, p.param);
        painter_.setTransform(pixelGrid_);
        painter_.drawImage(QPoint(b.x, b.y), result);
    }

    void drawColorEffect(const SkinPrimitive& p)
    {
        const SkinColorMatrix* matrix = p.param == SkinEffectBrighten ? &SkinBrightenMatrix
                                        : p.param == SkinEffectGrey   ? &SkinGreyMatrix
                                                                      : nullptr;
        if (!matrix || p.width <= 0 || p.height <= 0)
            return;
        // What has been drawn so far, from the buffer's own origin, back over the rectangle.
        const QImage& drawn = dc_.pixels();
        // A printer has no buffer to read back, so the effect does nothing there.
        if (drawn.isNull())
            return;
        const QImage effect = ApplyColorMatrix(*matrix, drawn.copy(0, 0, p.width, p.height));
        painter_.setTransform(pixelGrid_);
        // Replaces the pixels: blending would mix the recoloured picture with the one it was made
        // from wherever it is see-through.
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.drawImage(QPoint(p.x, p.y), effect);
    }

    void drawFrames()
    {
        QRect rect(list_.bounds_.x, list_.bounds_.y, list_.bounds_.width, list_.bounds_.height);
        for (int i = 0; i < 3; ++i) {
            const CSkinFrame& frame = list_.frames_[i];
            if (frame.width == 0)
                continue;
            // The count may be one more than the width, while the rectangle shrinks by the width
            // alone. With width 2 the third outline falls on the first one of the next frame,
            // which is drawn later and on top.
            drawFrame(rect, frame, FramePenCount(frame, i < 2 ? &list_.frames_[i + 1] : nullptr));
            rect.adjust(frame.width, frame.width, -frame.width, -frame.width);
        }
    }

    void drawFrame(QRect rect, const CSkinFrame& frame, int count)
    {
        if (rect.width() <= 0 || rect.height() <= 0)
            return;
        const QColor c1 = toColor(frame.color1);
        switch (frame.shape) {
        case SkinShapeRectangle: {
            const bool was = antialias();
            setAntialias(false);
            for (int i = 0; i < count && rect.width() > 0 && rect.height() > 0; ++i) {
                const int l = rect.x();
                const int t = rect.y();
                const int r = rect.x() + rect.width() - 1;
                const int b = rect.y() + rect.height() - 1;
                painter_.setPen(QPen(c1, 1.0));
                painter_.drawLine(QPointF(l, t), QPointF(l, b));
                painter_.drawLine(QPointF(l, t), QPointF(r, t));
                painter_.setPen(QPen(toColor(frame.color2), 1.0));
                // Starts one pixel down, leaving the top right corner to colour 1; the bottom left
                // corner is kept the same way.
                painter_.drawLine(QPointF(r, t + 1), QPointF(r, b));
                painter_.drawLine(QPointF(l + 1, b), QPointF(r, b));
                rect.adjust(1, 1, -1, -1);
            }
            setAntialias(was);
            break;
        }
        case SkinShapeEllipse:
            painter_.setPen(QPen(c1, 1.0));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawEllipse(QRectF(rect.x() - 1, rect.y() - 1, rect.width() + 1, rect.height() + 1));
            break;
        case SkinShapeRoundedCorners: {
            const bool was = antialias();
            setAntialias(false);
            setClip(QPainterPath(), Qt::NoClip);
            QPainterPath box;
            box.addRect(rect);
            const QRect inner = count > 1 ? rect.adjusted(1, 1, -1, -1) : rect;
            // Leaves open what lies in the box but outside the inner rounded shape, so the fill
            // below colours the corners. The outline drawn afterwards goes over the hard edge this
            // leaves.
            setClip(box.subtracted(shapeRegion(RectToBounds(inner), frame)));
            painter_.setTransform(pixelGrid_);
            painter_.fillRect(rect, c1);
            painter_.setTransform(shapes_);
            painter_.setClipping(false);
            setAntialias(was);
            drawRoundedOutline(rect, frame, count);
            break;
        }
        default:
            drawRoundedOutline(rect, frame, count);
            break;
        }
    }

    // Draws count outlines. Each further one is reached in two moves, first sideways and then
    // down, with a path drawn after both, so that no gaps open in the curves of the corners. The
    // first and last outlines follow the smoothing in force and those between are drawn hard.
    void drawRoundedOutline(QRect rect, const CSkinFrame& frame, int count)
    {
        painter_.setPen(QPen(toColor(frame.color1), 1.0));
        painter_.setBrush(Qt::NoBrush);
        const auto draw = [this, &frame](const QRect& r) {
            painter_.drawPath(ToPainterPath(RoundedPathOf(r.x(), r.y(), r.width(), r.height(), frame.corner)));
        };
        draw(rect);
        const bool was = antialias();
        for (int i = 1; i < count; ++i) {
            if (i == 1)
                setAntialias(false);
            if (i == count - 1)
                setAntialias(was);
            rect.adjust(1, 0, -1, 0);
            draw(rect);
            rect.adjust(0, 1, 0, -1);
            draw(rect);
        }
    }

    // Copies the layer's area out of the buffer as the cache. The copy holds everything drawn
    // there so far, layers beneath and background included, so it goes stale when any of those
    // change.
    void snapshot()
    {
        // A printed page cannot be read back: the layer stays uncached, so the screen renders it afresh.
        if (dc_.printing())
            return;
        const SkinRect& b = list_.bounds_;
        // From logical to buffer pixels: bounds at 20, 10 with an origin of 8, 4 start at 12, 6.
        const QPoint at = QPoint(b.x, b.y) - dc_.origin();
        list_.cache_.value = dc_.pixels().copy(at.x(), at.y(), std::max(b.width, 0), std::max(b.height, 0));
        list_.cached_ = true;
    }

    CSkinDrawList& list_;
    CSkinMemDC& dc_;
    QPainter& painter_;
    QTransform pixelGrid_;
    QTransform shapes_;
};

void CSkinDrawList::Render(CSkinMemDC& target, QPainter& graphics)
{
    SkinLayerRenderer(*this, target, graphics).render();
}

void CSkinImage::Draw(QImage& dc, int left, int top, int right, int bottom)
{
    if (layers_.empty())
        return;
    CSkinMemDC memDC(dc, left, top, right, bottom, true);
    if (memDC.pixels().isNull())
        return;
    // Declared after memDC and so destroyed first: the painter has to let go of the buffer before
    // memDC's destructor copies it into dc.
    QPainter graphics(&memDC.pixels());
    drawLayers(memDC, graphics);
}

void CSkinImage::Draw(QPainter& printer, int left, int top, int right, int bottom)
{
    if (layers_.empty() || !printer.isActive())
        return;
    // This constructor ignores the rectangle, so the drawing lands in the printer painter's own
    // coordinates; memDC gives back the painter's state at the end, hints and clip included.
    CSkinMemDC memDC(printer, left, top, right, bottom, true);
    drawLayers(memDC, printer);
}

void CSkinImage::drawLayers(CSkinMemDC& memDC, QPainter& graphics)
{
    // Set once for the whole picture, so a smoothing change recorded in one layer carries on into
    // the next one rendered.
    graphics.setRenderHint(QPainter::Antialiasing);
    graphics.setRenderHint(QPainter::TextAntialiasing);
    graphics.setRenderHint(QPainter::SmoothPixmapTransform);
    for (CSkinDrawList& layer : layers_) {
        // The cached pixels already contain what lay beneath the layer, so on an image they
        // replace the buffer's pixels instead of blending with them.
        if (layer.isCached()) {
            const SkinRect& b = layer.bounds();
            graphics.setTransform(memDC.deviceTransform());
            graphics.setClipping(false);
            // Printers take no composition modes; a page starts blank anyway.
            if (!memDC.printing())
                graphics.setCompositionMode(QPainter::CompositionMode_Source);
            graphics.drawImage(QPoint(b.x, b.y), layer.cachedPixels());
        } else {
            layer.Render(memDC, graphics);
        }
    }
}

}  // namespace tessel
