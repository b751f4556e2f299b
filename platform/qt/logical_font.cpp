// Fonts described as the original platform describes them.
#include "platform/qt/logical_font.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>

namespace platform {

QFont logicalFont(const QString& face, int height, int weight)
{
    QFont font(face);
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    if (height < 0) {
        font.setPixelSize(-height);
        return font;
    }
    if (height == 0)
        return font;
    // A cell height: scale the em by the face's own cell-to-em ratio, then step down until the
    // cell fits (rounding in the face's metrics can leave it a pixel over).
    font.setPixelSize(height);
    const int cell = std::max(QFontMetrics(font).height(), 1);
    int em = std::max(static_cast<int>(std::lround(double(height) * height / cell)), 1);
    font.setPixelSize(em);
    while (em > 1 && QFontMetrics(font).height() > height)
        font.setPixelSize(--em);
    return font;
}

}  // namespace platform
