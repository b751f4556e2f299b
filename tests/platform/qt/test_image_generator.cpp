// Draws the pictures the resource test loads back.
#include <QPainter>

#include "platform/qt/image_resource_writer.h"

int main(int argc, char** argv)
{
    return platform::writeImageResources(argc, argv, {
        {7, [] {
             QImage image(4, 3, QImage::Format_RGB32);
             image.fill(QColor(10, 20, 30));
             image.setPixel(1, 2, qRgb(200, 100, 50));
             return image;
         }},
    });
}
