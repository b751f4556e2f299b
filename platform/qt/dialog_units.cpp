// Dialog units: positions and sizes of dialog templates turned into pixels from the font drawn.
#include "platform/qt/dialog_units.h"

#include <algorithm>

#include <QFontMetrics>
#include <QWidget>

namespace platform {

namespace {

int scaled(int units, int base, int divisor)
{
    // Rounded to the nearest pixel, halves away from zero, as the template mapping does.
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = std::max((letters / 26 + 1) / 2, 1);
    baseY_ = std::max(metrics.height(), 1);
}

DialogUnits DialogUnits::of(const QWidget& widget)
{
    return DialogUnits(widget.font());
}

int DialogUnits::x(int units) const
{
    return scaled(units, baseX_, 4);
}

int DialogUnits::y(int units) const
{
    return scaled(units, baseY_, 8);
}

QRect DialogUnits::rect(int x, int y, int width, int height) const
{
    // Corners are mapped, not sizes, so controls that touch in units touch in pixels.
    const int left = this->x(x), top = this->y(y);
    return QRect(left, top, this->x(x + width) - left, this->y(y + height) - top);
}

QSize DialogUnits::size(int width, int height) const
{
    return QSize(x(width), y(height));
}

}  // namespace platform
