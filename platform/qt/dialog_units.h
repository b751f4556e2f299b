// Dialog units: positions and sizes of dialog templates turned into pixels from the font drawn.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/core/export.h"

class QWidget;

namespace platform {

// The base units of a dialog font, derived the way dialog templates were always mapped: the
// horizontal unit is the average width of the 52 Latin letters, rounded; the vertical unit is
// the font's height. A template x or width is units * baseX / 4 pixels, a y or height
// units * baseY / 8 pixels, each rounded to the nearest pixel.
class PLATFORM_API DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // The units of the font the widget draws with.
    static DialogUnits of(const QWidget& widget);

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;

private:
    int baseX_;
    int baseY_;
};

}  // namespace platform
