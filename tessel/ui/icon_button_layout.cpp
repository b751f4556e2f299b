// What the icon button computes: image and caption places, image choice, colour offsets, results.
#include "tessel/ui/icon_button_layout.h"

#include <algorithm>

namespace tessel {

// Pure calculations for a button, none of which share state or call each other, so they can be
// used in any order. Placement starts with both rectangles equal to the item; the alignment case
// then moves the image and trims the caption. The image gets its real size and the pressed offset
// last, so an alignment without a case of its own leaves it at the item's top left corner.
IconButtonPlaces placeImage(int align, bool hasCaption, const QRect& item, QSize image, QPoint margin,
                            QPoint pressedShift)
{
    const int w = image.width();
    const int h = image.height();
    QRect img = item;
    QRect caption = item;
    const auto centreH = [&] { img.moveLeft(item.left() + (item.width() - w) / 2); };
    const auto centreV = [&] { img.moveTop(item.top() + (item.height() - h) / 2); };
    switch (align) {
    case ST_ALIGN_HORIZ:
        if (hasCaption) {
            img.moveLeft(item.left() + margin.x());
            caption.setLeft(caption.left() + w + margin.x());
        } else {
            centreH();
        }
        centreV();
        break;
    case ST_ALIGN_VERT:
        centreH();
        if (hasCaption) {
            img.moveTop(margin.y());
            caption.setTop(caption.top() + h);
        } else {
            centreV();
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        if (hasCaption) {
            // Taken before setLeft(), which changes the width. With a caption 100 wide, an image
            // 16 wide and a margin of 4 this is 80; the caption then starts at 4 and is 76 wide.
            const int captionRight = caption.width() - w - margin.x();
            caption.setLeft(margin.x());
            caption.setWidth(captionRight - margin.x());
            img.moveLeft(item.left() + item.width() - w - margin.x());
            centreV();
        } else {
            centreH();
        }
        break;
    default:
        break;
    }
    // Until here the rectangle still has the item's size, which is why the moves above use w and
    // h.
    img.setSize(image);
    img.translate(pressedShift);
    return {img, caption};
}

int chooseImage(bool checkBox, bool pressed, bool hovered, bool hasImage1)
{
    const bool in = checkBox ? pressed : (pressed || hovered);
    return in || !hasImage1 ? 0 : 1;
}

int limitedShade(const QColor& colour, int shade)
{
    // Each channel can only shrink the shade further: (200, 100, 250) with shade 60 goes to 55,
    // stays 55, then ends at 5.
    for (int c : {colour.red(), colour.green(), colour.blue()}) {
        if (shade > 0 && c + shade > 255)
            shade = 255 - c;
        if (shade < 0 && c + shade < 0)
            shade = -c;
    }
    return shade;
}

}  // namespace tessel
