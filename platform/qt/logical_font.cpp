// Fonts described as the original platform describes them.
#include "platform/qt/logical_font.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QFontMetricsF>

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

QFont narrowedToFit(QFont font, const QString& text, qreal width, int flags)
{
    const auto textWidth = [&] { return QFontMetricsF(font).size(flags | Qt::TextSingleLine, text).width(); };
    const qreal needed = textWidth();
    const int full = font.stretch() > 0 ? font.stretch() : 100;  // QFont::AnyStretch draws the face as designed
    if (needed <= width || full <= 1)
        return font;
    // Widths follow the stretch but for hinting: from the proportional guess, step to the widest
    // stretch that fits.
    const auto fits = [&](int stretch) {
        font.setStretch(stretch);
        return textWidth() <= width;
    };
    int stretch = std::clamp(static_cast<int>(full * std::max<qreal>(width, 0) / needed), 1, full - 1);
    while (stretch > 1 && !fits(stretch))
        --stretch;
    while (stretch + 1 < full && fits(stretch + 1))
        ++stretch;
    font.setStretch(stretch);
    return font;
}

}  // namespace platform
