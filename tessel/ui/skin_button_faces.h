// Stock glossy button faces from which dialogs build their captioned skin buttons.
#pragma once

#include <QRect>

#include "tessel/ui/skin_draw_list.h"

namespace tessel {

class CSkinButtonFaces {
public:
    // Four glossy faces for the Windows rectangle; face 1 is the one dialogs caption.
    explicit CSkinButtonFaces(const QRect& rect);
    // A single-colour style in faces 0 and 1 (1 adds a glow); faces 2 and 3 stay empty.
    CSkinButtonFaces(const QRect& rect, ARGB color);

    // Face 0 to 3; an index outside them gives an empty list.
    const CSkinDrawList& Face(int index) const;

private:
    CSkinDrawList faces_[4];
};

// Face 1 of the stock faces for the rectangle with the caption centred over it in white Tahoma.
CSkinImage CaptionedFace(const QRect& rect, const char* caption, int textSize);

}  // namespace tessel
