// The shaded button: an icon button whose background is a generated shading picture.
#include "tessel/ui/shaded_button.h"

#include <cstdlib>

#include <QPainter>

#include "tessel/ui/ui_build.h"

namespace tessel {
namespace {

// The ramp from the button shadow (0) through the face (128) to the highlight (255).
void setButtonRamp(CShadeDib& dib, const QPalette& palette)
{
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor face = palette.color(QPalette::Button);
    const QColor light = palette.color(QPalette::Light);
    // Integer interpolation in steps of 1/128. `step` runs 0 to 127 in both halves, so entry 128
    // is exactly the face, while entry 255 stops one step before the highlight: a channel going
    // from 200 to 255 ends at 200 + 55 * 127 / 128 = 254.
    const auto mix = [](int a, int b, int step) { return a + (b - a) * step / 128; };
    for (int i = 0; i < 256; ++i) {
        const QColor& from = i < 128 ? shadow : face;
        const QColor& to = i < 128 ? face : light;
        const int step = i < 128 ? i : i - 128;
        dib.SetPaletteEntry(i, mix(from.red(), to.red(), step), mix(from.green(), to.green(), step),
                            mix(from.blue(), to.blue(), step));
    }
}

void fillAlternating(CShadeDib& dib)
{
    for (int y = 0; y < dib.height(); ++y) {
        for (int x = 0; x < dib.width(); ++x)
            dib.SetPixelIndex(x, y, (x + y) % 2 ? 255 : 0);
    }
}

}  // namespace

// The mask brings the value into 0..32767, the range ShadeRandom promises, where the C library's
// RAND_MAX is larger.
CShadedButton::CShadedButton(QWidget* parent) : CIconButton(parent), random_([] { return std::rand() & 0x7FFF; })
{
}

void CShadedButton::SetShading(int kind, int granularity, int hoverShift, int normalShift, std::uint32_t colour)
{
    const int W = width();
    const int H = height();
    // The low byte alone counts, so 256 acts as 0.
    const int g = granularity & 0xFF;
    if constexpr (kShadedButtonRecordsKind)
        kind_ = kind;

    normal_.Create(W, H, 8);
    // The strips are at least one pixel long, even while the button has no size.
    edgeH_.Create(std::max(W, 1), 1, 8);
    edgeV_.Create(1, std::max(H, 1), 8);
    setButtonRamp(normal_, palette());
    fillAlternating(edgeH_);
    fillAlternating(edgeV_);
    drawShading(normal_, kind, g, random_);

    normal_.SetTintPalette(colour, normalShift & 0xFF);
    // Both copies are taken after the shading is drawn, so normal and hover share the same random
    // grain and differ in palette alone. A shift of 10 lowers each channel by 60: tint 100 at
    // entry 128 gives 100 + 64 - 60 = 104.
    disabled_.Clone(normal_);
    hover_.Clone(normal_);
    hover_.SetTintPalette(colour, hoverShift & 0xFF);
    // Cloned after the hover tint is set, otherwise it would carry the normal one.
    pressed_.Clone(hover_);
    update();
}

int CShadedButton::OnDrawBackground(QPainter& p, const QRect&)
{
    if (isHovered())
        hover_.Draw(p, isPressedForPaint() ? 1 : 0, isPressedForPaint() ? 1 : 0);
    else
        normal_.Draw(p, 0, 0);
    return 0;
}

int CShadedButton::OnDrawBorder(QPainter&, const QRect&)
{
    return 0;
}

int CShadedButton::DrawBitmap(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                              bool disabled)
{
    // The script tool's cylinder keeps its picture clear of the rim.
    if (kind_ == 7 && !disabled) {
        // Reached only in builds that record the kind; in the others `kind_` stays 0. The painter
        // is moved rather than `item`, so the rectangles keep their untranslated values, and
        // save/restore keeps the shift from later drawing.
        p.save();
        p.translate(20, 0);
        const int result = CIconButton::DrawBitmap(p, hasCaption, item, caption, pressed, disabled);
        p.restore();
        return result;
    }
    return CIconButton::DrawBitmap(p, hasCaption, item, caption, pressed, disabled);
}

}  // namespace tessel
