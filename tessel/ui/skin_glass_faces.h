// Stock glass faces: a framed glass panel with a caption and a soft inner shadow, in three variants.
#pragma once

#include <string>

#include <QRect>

#include "tessel/ui/skin_draw_list.h"

namespace tessel {

class CSkinGlassFaces {
public:
    CSkinGlassFaces(const QRect& rect, ARGB fill1, ARGB fill2, ARGB frame, const std::string& text, int textSize);

    // Glass in fill colour 1 with its sheen; the same in fill colour 2; fill colour 1 without sheen.
    CSkinImage normal;
    CSkinDrawList normalLayer;
    CSkinImage alternate;
    CSkinImage flat;
};

}  // namespace tessel
