// The stream player's pictures by resource id: the play button idle and pressed, the stop button
// and the program icon, drawn here so that nothing is copied from elsewhere.
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/image_resource_writer.h"

namespace {

// Paints the pictures in memory with QPainter and gives writeImageResources a table pairing each
// resource id with the function that draws it; its result is the exit code. The buttons share
// drawButton, where the glyph picks the shape and the pressed flag picks the colours and a small
// shift.
constexpr int kButtonWidth = 86;
constexpr int kButtonHeight = 22;
const QColor kFace(212, 216, 222);
const QColor kFacePressed(150, 160, 176);
const QColor kEdge(70, 76, 88);
const QColor kPlay(40, 140, 60);
const QColor kPlaying(250, 250, 250);
const QColor kStop(190, 40, 40);

enum class Glyph { Play, Stop };

QImage drawButton(Glyph glyph, bool pressed)
{
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB32);
    image.fill(pressed ? kFacePressed : kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel pen on the outermost pixels: the frame runs from
    // 0.5 to 85.5 across the width of 86, so no edge is cut off or blurred.
    p.drawRect(QRectF(0.5, 0.5, kButtonWidth - 1, kButtonHeight - 1));
    p.setPen(Qt::NoPen);
    // A pressed button moves its glyph one pixel right and down, from centre (43, 11) to (44, 12).
    const QPointF c(kButtonWidth / 2.0 + (pressed ? 1 : 0), kButtonHeight / 2.0 + (pressed ? 1 : 0));
    // A third of the height, about 7.33, scales both glyphs; the triangle spans about 3.67 to
    // 18.33 of the 22 rows.
    const double s = kButtonHeight / 3.0;
    if (glyph == Glyph::Play) {
        p.setBrush(pressed ? kPlaying : kPlay);
        p.drawPolygon(QPolygonF({ QPointF(c.x() - s * 0.8, c.y() - s), QPointF(c.x() - s * 0.8, c.y() + s),
            QPointF(c.x() + s, c.y()) }));
    } else {
        p.setBrush(kStop);
        p.drawRect(QRectF(c.x() - s * 0.9, c.y() - s * 0.9, s * 1.8, s * 1.8));
    }
    return image;
}

// A strip of film with a play mark: the program's icon.
QImage drawIcon()
{
    // The alpha channel keeps the area outside the rounded strip transparent.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 52));
    p.drawRoundedRect(QRectF(2, 4, 28, 24), 3, 3);
    p.setBrush(QColor(230, 232, 236));
    for (int i = 0; i < 6; ++i) {
        // The holes start at 4, 8.3 and so on to 25.5; the last ends at 28, leaving 2 pixels to
        // the strip's edge on both sides.
        p.drawRect(QRectF(4 + 4.3 * i, 6, 2.5, 2.5));
        p.drawRect(QRectF(4 + 4.3 * i, 23.5, 2.5, 2.5));
    }
    p.setBrush(QColor(90, 200, 110));
    p.drawPolygon(QPolygonF({ QPointF(12, 10.5), QPointF(12, 21.5), QPointF(22, 16) }));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    return platform::writeImageResources(argc, argv, {
        { 128, drawIcon },
        { 136, [] { return drawButton(Glyph::Play, false); } },
        { 137, [] { return drawButton(Glyph::Play, true); } },
        { 138, [] { return drawButton(Glyph::Stop, false); } },
    });
}
