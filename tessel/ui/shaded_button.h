// The shaded button: an icon button whose background is a generated shading picture.
#pragma once

#include <cstdint>

#include "tessel/ui/icon_button.h"
#include "tessel/ui/shade_dib.h"

namespace tessel {

class CShadedButton : public CIconButton {
public:
    explicit CShadedButton(QWidget* parent = nullptr);

    // Builds the pictures for the button's size now (a later resize keeps them); the colour is a COLORREF.
    void SetShading(int kind, int granularity, int hoverShift, int normalShift, std::uint32_t colour);

    // The generator of the grain (rand()-like, 0..32767); tests make it repeatable.
    void setRandom(ShadeRandom random) { random_ = std::move(random); }

    const CShadeDib& normalPicture() const { return normal_; }
    const CShadeDib& hoverPicture() const { return hover_; }
    const CShadeDib& pressedPicture() const { return pressed_; }
    const CShadeDib& disabledPicture() const { return disabled_; }
    const CShadeDib& edgeStrip(bool horizontal) const { return horizontal ? edgeH_ : edgeV_; }

protected:
    int OnDrawBackground(QPainter& p, const QRect& rect) override;
    int OnDrawBorder(QPainter& p, const QRect& rect) override;
    int DrawBitmap(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                   bool disabled) override;

private:
    CShadeDib normal_;
    CShadeDib pressed_;
    CShadeDib disabled_;
    CShadeDib hover_;
    CShadeDib edgeH_;
    CShadeDib edgeV_;
    int kind_ = 0;
    ShadeRandom random_;
};

}  // namespace tessel
