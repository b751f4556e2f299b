// Draws the library's pictures: icon 128 of the script panels, a small panel with its title band,
// two buttons and a slider.
#include <QPainter>

#include "platform/qt/image_resource_writer.h"

namespace {

QImage panelIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(236, 233, 216));
    p.drawRect(1, 2, 29, 27);
    p.fillRect(2, 3, 28, 6, QColor(90, 40, 10));
    p.fillRect(4, 5, 10, 2, QColor(255, 230, 170));
    p.setBrush(QColor(200, 210, 235));
    p.drawRect(4, 12, 10, 6);
    p.drawRect(17, 12, 10, 6);
    p.setPen(QPen(QColor(70, 70, 70), 2));
    p.drawLine(5, 24, 26, 24);
    p.setPen(QColor(20, 60, 150));
    p.setBrush(QColor(60, 120, 220));
    p.drawRect(17, 21, 4, 6);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    return platform::writeImageResources(argc, argv, {{128, panelIcon}});
}
