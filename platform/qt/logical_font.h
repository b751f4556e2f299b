// Fonts described as the original platform describes them: a face, a height and a weight.
#pragma once

#include <QFont>
#include <QString>

#include "platform/core/export.h"

namespace platform {

// The font a window asks for with a face name, a height in pixels and a weight of 0 to 1000.
// A positive height is the height of the character cell (ascent plus descent), a negative one the
// height of the characters themselves (the em), as the original platform reads them; weight 0 is
// the normal weight. The face may be replaced by the desktop's nearest one: the height then still
// holds for the face that is drawn.
PLATFORM_API QFont logicalFont(const QString& face, int height, int weight = 0);

// `font` narrowed as little as needed for `text`, laid out with Qt::TextFlag `flags`, to be at most
// `width` pixels wide: for a text whose space a window fixes in pixels, in a face that may be wider
// than the one the space was made for. Face, height and weight stay; a text that fits keeps the font,
// one that cannot fit gets the narrowest stretch.
PLATFORM_API QFont narrowedToFit(QFont font, const QString& text, qreal width, int flags = 0);

}  // namespace platform
