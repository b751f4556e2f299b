// Draws the script tool's pictures: the check icons of its buttons and the define trees' strip.
#include <QPainter>

#include "platform/qt/image_resource_writer.h"

namespace {

// A 16 x 16 check icon: a box, ticked or empty.
QImage checkIcon(bool ticked, const QColor& box)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(box, 1.5));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    if (ticked) {
        p.setPen(QPen(QColor(255, 230, 90), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(12, 5)}));
    }
    return image;
}

// Nine 16 x 16 pictures on magenta, the transparent colour; picture 8 is the group folder.
QImage treeStrip()
{
    QImage image(16 * 9, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    for (int i = 0; i < 8; ++i) {
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(16 * i + 2, 2, 11, 11);
    }
    p.setPen(QColor(120, 80, 10));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(16 * 8 + 1, 5, 13, 9);
    p.drawRect(16 * 8 + 1, 3, 6, 3);
    return image;
}

}  // namespace

// A check button shows the first icon of its pair while checked, so each pair starts with the tick.
int main(int argc, char** argv)
{
    return platform::writeImageResources(argc, argv, {
        {160, [] { return checkIcon(true, QColor(200, 220, 255)); }},
        {161, [] { return checkIcon(false, QColor(200, 220, 255)); }},
        {12001, treeStrip},
        {12004, [] { return checkIcon(true, QColor(160, 255, 160)); }},
        {12005, [] { return checkIcon(false, QColor(160, 255, 160)); }},
    });
}
