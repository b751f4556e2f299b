// The nine-tile picture a status progress bar is drawn from; header-only so that image generators
// draw their own tile bitmaps with it.
#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace tessel {

// Transparent colour of the tile pictures.
inline const QColor kProgressTileMask(0, 255, 255);

// Top and bottom colours of the empty, filled and bright (start, middle, position) tiles, and of the
// two caps' edge lines.
struct ProgressTileColours {
    QColor emptyTop, emptyBottom, filledTop, filledBottom, brightTop, brightBottom, edge;
};

// Nine 10 x 16 tiles on the mask colour, by role: near cap, before start, start, middle, filled,
// position, after, empty, far cap.
inline QImage DrawProgressTiles(const ProgressTileColours& c)
{
    QImage image(90, 16, QImage::Format_ARGB32);
    image.fill(kProgressTileMask);
    QPainter p(&image);
    const auto vertical = [](const QColor& top, const QColor& bottom) {
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        return g;
    };
    const auto empty = vertical(c.emptyTop, c.emptyBottom);
    const auto filled = vertical(c.filledTop, c.filledBottom);
    const auto bright = vertical(c.brightTop, c.brightBottom);
    const QLinearGradient fills[9] = {empty, empty, bright, bright, filled, bright, empty, empty, empty};
    for (int t = 0; t < 9; ++t)
        p.fillRect(10 * t, 0, 10, 16, fills[t]);
    p.setPen(c.edge);
    p.drawLine(0, 0, 0, 15);
    p.drawLine(89, 0, 89, 15);
    return image;
}

}  // namespace tessel
