// Device-independent bitmaps: RGB24 bottom-up frames drawn with QPainter without copying.
#pragma once

#include <cstdint>

#include <QImage>
#include <QRect>

#include "platform/core/export.h"

class QPainter;

namespace platform {

// Bytes per row of an RGB24 bitmap: rows are padded to four bytes.
constexpr int dibStride(int width)
{
    return (width * 3 + 3) & ~3;
}

// Wraps an RGB24 bitmap (B, G, R per pixel, rows `stride` bytes apart, 0 = dibStride(width)) into a
// QImage in memory order, so that its row 0 is the bottom row of the picture. The data is not copied
// and must outlive the image. A null image for bad arguments.
PLATFORM_API QImage wrapDib(const std::uint8_t* bits, int width, int height, int stride = 0);

// Draws the bottom-up bitmap into `target`, stretched. `source` is a rectangle of the picture as it
// is seen (top row first); an empty one means the whole picture. Nothing is drawn for bad arguments.
PLATFORM_API void drawDib(QPainter& painter, const QRect& target, const std::uint8_t* bits, int width,
                          int height, const QRect& source = QRect(), int stride = 0);

}  // namespace platform
