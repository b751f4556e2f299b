// Device-independent bitmaps drawn with QPainter.
#include "platform/qt/dib.h"

#include <limits>

#include <QPainter>

namespace platform {

// Draws bottom-up 24-bit frames by viewing the caller's memory as an image and painting it
// mirrored vertically. For unusable arguments wrapDib gives a null image, which drawDib takes as
// nothing to draw.
QImage wrapDib(const std::uint8_t* bits, int width, int height, int stride)
{
    // The width bound keeps the row size, width * 3 plus padding, from overflowing int.
    if (!bits || width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return {};
    if (stride == 0)
        stride = dibStride(width);
    if (stride < width * 3)
        return {};
    return QImage(bits, width, height, stride, QImage::Format_BGR888);
}

void drawDib(QPainter& painter, const QRect& target, const std::uint8_t* bits, int width, int height,
             const QRect& source, int stride)
{
    const QImage image = wrapDib(bits, width, height, stride);
    if (image.isNull() || target.isEmpty())
        return;
    const QRect picture = source.isEmpty() ? QRect(0, 0, width, height) : source.intersected(QRect(0, 0, width, height));
    if (picture.isEmpty())
        return;
    // The picture's rows are stored bottom first: draw the matching memory rows upside down.
    const QRect memory(picture.x(), height - picture.y() - picture.height(), picture.width(), picture.height());
    painter.save();
    // With the origin on the target's bottom edge and y flipped, memory row 0 lands lowest. In a
    // picture 100 high, a source at y 10, 20 high, reads memory rows 70 to 89.
    painter.translate(target.x(), target.y() + target.height());
    painter.scale(1.0, -1.0);
    painter.drawImage(QRectF(0, 0, target.width(), target.height()), image, QRectF(memory));
    painter.restore();
}

}  // namespace platform
