// What the icon button computes: image and caption places, image choice, colour offsets, results.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tessel {

// Setter results of the icon button.
enum IconButtonResult {
    BTNST_OK = 0,
    BTNST_INVALIDRESOURCE = 1,
    BTNST_FAILEDMASK = 2,
    BTNST_INVALIDINDEX = 3,
    BTNST_INVALIDALIGN = 4,
    BTNST_BADPARAM = 5,
    BTNST_INVALIDPRESSEDSTYLE = 6,
};

enum IconButtonAlign { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2, ST_ALIGN_OVERLAP = 3 };

struct IconButtonPlaces {
    QRect image;
    QRect caption;
};

// Places a w x h image in the item rectangle for an alignment; `pressedShift` is the pressed offset
// when pressed and not a check box, else (0, 0).
IconButtonPlaces placeImage(int align, bool hasCaption, const QRect& item, QSize image, QPoint margin,
                            QPoint pressedShift);

// Image 0 ("in") when a check box is pressed or a push button is pressed or hovered; else image 1
// when there is one.
int chooseImage(bool checkBox, bool pressed, bool hovered, bool hasImage1);

// The single shade added to all three channels so that none passes 0 or 255.
int limitedShade(const QColor& colour, int shade);

}  // namespace tessel
