// The handset simulator's pictures by resource id: the phone skin and the normal and pressed key
// pictures, drawn here so that nothing is copied from elsewhere.
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/image_resource_writer.h"

namespace {

// Draws a phone body and its keys with QPainter and hands them to the image resource writer, keyed
// by resource id. main lists one drawing function per id: drawSkin makes the single body picture,
// while drawKey makes the key pictures from a size, a glyph and a pressed flag. The colours below
// are shared, so key corners and body match.
const QColor kBody(52, 58, 70);
const QColor kKey(96, 104, 118);
const QColor kKeyPressed(150, 160, 176);
const QColor kMark(230, 232, 236);

// The skin: a rounded phone body on white (its transparent colour), the screen window and a
// speaker slot; kept at 8 bits per pixel like the skin it stands for.
QImage drawSkin()
{
    QImage skin(380, 750, QImage::Format_RGB32);
    skin.fill(Qt::white);
    QPainter p(&skin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 34, 40), 3));
    p.setBrush(kBody);
    p.drawRoundedRect(QRectF(8, 8, 364, 734), 48, 48);
    p.setBrush(QColor(24, 26, 30));
    p.drawRoundedRect(QRectF(36, 109, 308, 372), 10, 10);
    p.setBrush(QColor(20, 20, 20));
    p.drawRoundedRect(QRectF(150, 60, 80, 10), 5, 5);
    p.setBrush(QColor(66, 72, 86));
    p.drawRoundedRect(QRectF(140, 468, 104, 112), 20, 20);
    // Painting must be finished before the image is converted.
    p.end();
    // ThresholdDither takes the closest palette colour for each pixel instead of spreading the
    // error, so flat areas stay flat.
    return skin.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

enum class Glyph { None, Up, Down, Left, Right, Dot, Camera, Power };

QImage drawKey(int w, int h, Glyph glyph, bool pressed)
{
    QImage key(w, h, QImage::Format_RGB32);
    key.fill(kBody);
    QPainter p(&key);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 34, 40), 1));
    p.setBrush(pressed ? kKeyPressed : kKey);
    // The half pixel inset puts the one pixel outline on whole pixels and keeps it inside the
    // picture.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 3.0, h / 3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kMark);
    // A pressed key moves its mark one pixel down.
    const QPointF c(w / 2.0, h / 2.0 + (pressed ? 1 : 0));
    // Glyphs scale with the shorter side: a 32 x 20 key gives s = 5, so its Up arrow is 10 wide
    // and 7.5 high.
    const double s = std::min(w, h) / 4.0;
    QPolygonF arrow;
    switch (glyph) {
    case Glyph::Up:
        arrow << QPointF(c.x(), c.y() - s) << QPointF(c.x() - s, c.y() + s / 2) << QPointF(c.x() + s, c.y() + s / 2);
        break;
    case Glyph::Down:
        arrow << QPointF(c.x(), c.y() + s) << QPointF(c.x() - s, c.y() - s / 2) << QPointF(c.x() + s, c.y() - s / 2);
        break;
    case Glyph::Left:
        arrow << QPointF(c.x() - s, c.y()) << QPointF(c.x() + s / 2, c.y() - s) << QPointF(c.x() + s / 2, c.y() + s);
        break;
    case Glyph::Right:
        arrow << QPointF(c.x() + s, c.y()) << QPointF(c.x() - s / 2, c.y() - s) << QPointF(c.x() - s / 2, c.y() + s);
        break;
    case Glyph::Dot:
        p.drawEllipse(c, s, s);
        break;
    case Glyph::Camera:
        p.drawRoundedRect(QRectF(c.x() - 2 * s, c.y() - s, 4 * s, 2.4 * s), 2, 2);
        p.setBrush(pressed ? kKeyPressed : kKey);
        // The body reaches from -s to 1.4 s around c, so its middle, where the lens goes, is 0.2 s
        // lower.
        p.drawEllipse(c + QPointF(0, 0.2 * s), 0.8 * s, 0.8 * s);
        break;
    case Glyph::Power:
        p.setPen(QPen(kMark, 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From
        // 120 over 300 degrees the arc ends at 60, leaving a gap at the top for the bar.
        p.drawArc(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), c.y() - s - 1), QPointF(c.x(), c.y()));
        break;
    case Glyph::None:
        break;
    }
    // Only the four arrow cases fill the polygon; the other glyphs are already painted.
    if (!arrow.isEmpty())
        p.drawPolygon(arrow);
    return key;
}

} // namespace

int main(int argc, char** argv)
{
    // The inner lambda copies its arguments, so they outlive this call; drawing waits until it is
    // invoked.
    const auto key = [](int w, int h, Glyph g, bool pressed) { return [=] { return drawKey(w, h, g, pressed); }; };
    // Up and Down have the pressed picture on the lower id, the other keys the normal one.
    return platform::writeImageResources(argc, argv,
        {
            { 147, drawSkin },
            { 150, key(110, 27, Glyph::Power, false) },
            { 151, key(110, 27, Glyph::Power, true) },
            { 153, key(32, 20, Glyph::Up, true) },
            { 154, key(32, 20, Glyph::Up, false) },
            { 155, key(32, 20, Glyph::Down, true) },
            { 156, key(32, 20, Glyph::Down, false) },
            { 157, key(54, 34, Glyph::Camera, false) },
            { 158, key(54, 34, Glyph::Camera, true) },
            { 159, key(28, 22, Glyph::Left, false) },
            { 160, key(28, 22, Glyph::Left, true) },
            { 161, key(28, 22, Glyph::Right, false) },
            { 162, key(28, 22, Glyph::Right, true) },
            { 164, key(30, 22, Glyph::Dot, false) },
            { 165, key(30, 22, Glyph::Dot, true) },
        });
}
