// An owner-drawn push button that paints one skin picture per state.
#include "tessel/ui/skin_image_button.h"

#include <QEnterEvent>
#include <QPainter>

#include "tessel/ui/control_notice.h"

namespace tessel {

namespace {

// Keeps one picture for each look of a push button and, at every paint, picks one from the press,
// hover, check and disabled flags. The setters fill the pictures and the event handlers track the
// hover flag. paintEvent starts from the stored piece of the parent's pixels and draws the base
// picture and then the chosen picture over it. The pictures cache what they rendered, background
// included, so new parent pixels must come in through RefreshBackground.
constexpr unsigned BN_CLICKED = 0;

}  // namespace

SkinButtonPicture SelectSkinButtonPicture(bool disabled, bool pressed, bool hover, bool checked)
{
    using P = SkinButtonPicture;
    if (disabled)
        return P::Disabled;
    if (pressed)
        return checked ? P::CheckedPressed : P::Pressed;
    if (hover)
        return checked ? P::CheckedHover : P::Hover;
    return checked ? P::CheckedNormal : P::Normal;
}

CSkinImageButton::CSkinImageButton(QWidget* parent) : QPushButton(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and mouseMoveEvent
    // could not start the hover state.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A toggle flips once per press, however often the held button repaints.
    connect(this, &QAbstractButton::pressed, this, [this] {
        // Flips on the press, before clicked is emitted, so an owner that reads GetCheck while
        // handling the command gets the new state. State 2 also flips to 0.
        if (toggle_)
            checked_ = checked_ ? 0 : 1;
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Id 1005 gives a first parameter of 0x03ED: BN_CLICKED is 0, so the high word stays
        // empty.
        sendToOwner(this, WM_COMMAND, (BN_CLICKED << 16) | static_cast<platform::WParam>(controlId(this) & 0xFFFF), 0);
    });
}

CSkinImageButton::~CSkinImageButton() = default;

void CSkinImageButton::addBaseLayer()
{
    CSkinDrawList layer;
    layer.InitFilled(0, 0, width(), height(), 0x00000000);
    base_.AddLayer(layer);
}

void CSkinImageButton::SetImage(const CSkinImage& picture)
{
    // Replaces all four unchecked pictures, so a separate pressed or hover picture must be set
    // after this call.
    normal_ = picture;
    addBaseLayer();
    pressed_ = picture;
    pressed_.SetPosition(1, 1);
    hoverPicture_ = picture;
    // The effect is appended to the last layer, where it recolours what was drawn into the buffer
    // before it, lower layers included.
    hoverPicture_.GetLayer(hoverPicture_.GetLastLayerIndex()).AddColorEffect(SkinEffectBrighten);
    disabledPicture_ = picture;
    disabledPicture_.GetLayer(disabledPicture_.GetLastLayerIndex()).AddColorEffect(SkinEffectGrey);
    update();
}

void CSkinImageButton::SetCheckedImage(const CSkinImage& picture)
{
    checkedNormal_ = picture;
    checkedPressed_ = picture;
    checkedPressed_.SetPosition(1, 1);
    checkedHover_ = picture;
    checkedHover_.GetLayer(checkedHover_.GetLastLayerIndex()).AddColorEffect(SkinEffectBrighten);
    checkedSetBuilt_ = true;
    update();
}

void CSkinImageButton::SetPressedImage(const CSkinImage& picture)
{
    pressed_ = picture;
    update();
}

void CSkinImageButton::SetHoverImage(const CSkinImage& picture)
{
    hoverPicture_ = picture;
    update();
}

void CSkinImageButton::SetCheckedPressedImage(const CSkinImage& picture)
{
    checkedPressed_ = picture;
    update();
}

void CSkinImageButton::SetCheckedHoverImage(const CSkinImage& picture)
{
    checkedHover_ = picture;
    update();
}

namespace {

// Adds a layer on top of those the picture already has and does not replace them. The offset
// shifts the image inside the layer: 1 gives the pressed look, one pixel right and down.
void addResourceLayer(CSkinImage& picture, int w, int h, int offset, int resourceId, std::string_view type,
                      int effect)
{
    CSkinDrawList layer;
    layer.InitBounds(0, 0, w, h);
    layer.AddImage(offset, offset, resourceId, type, 0, effect);
    picture.AddLayer(layer);
}

}  // namespace

int CSkinImageButton::SetImageResource(int resourceId, std::string_view resourceType)
{
    addResourceLayer(normal_, width(), height(), 0, resourceId, resourceType, SkinEffectNone);
    addResourceLayer(pressed_, width(), height(), 1, resourceId, resourceType, SkinEffectNone);
    addResourceLayer(hoverPicture_, width(), height(), 0, resourceId, resourceType, SkinEffectBrighten);
    addResourceLayer(disabledPicture_, width(), height(), 0, resourceId, resourceType, SkinEffectGrey);
    addBaseLayer();
    update();
    return 1;
}

int CSkinImageButton::SetCheckedImageResource(int resourceId, std::string_view resourceType)
{
    addResourceLayer(checkedNormal_, width(), height(), 0, resourceId, resourceType, SkinEffectNone);
    addResourceLayer(checkedPressed_, width(), height(), 1, resourceId, resourceType, SkinEffectNone);
    addResourceLayer(checkedHover_, width(), height(), 0, resourceId, resourceType, SkinEffectBrighten);
    checkedSetBuilt_ = true;
    update();
    return 1;
}

void CSkinImageButton::SetToggle(bool on)
{
    toggle_ = on;
    current_ = on ? SkinButtonPicture::CheckedNormal : SkinButtonPicture::Normal;
}

void CSkinImageButton::SetCheck(int state)
{
    checked_ = state;
    // Only the look changes here; the widget's own enabled state is left as it is.
    disabled_ = state == 2;
    update();
}

void CSkinImageButton::SetTooltipText(const QString& text, bool activate)
{
    if (text.isEmpty())
        return;
    caption_ = text;
    tooltipActive_ = activate;
    // An inactive text is kept in caption_, and startHover shows it from the next hover on.
    setToolTip(activate ? caption_ : QString());
    // The tip's automatic timing: it stays up ten times the 2000 ms delay.
    setToolTipDuration(20000);
}

void CSkinImageButton::RefreshBackground(const QImage& parentPixels)
{
    // geometry() is in the parent's coordinates, so it cuts the button's area straight out of the
    // parent's picture.
    background_ = parentPixels.copy(geometry());
    // Rendered layers are cached together with the pixels beneath them; without this the old
    // background would go on showing.
    for (CSkinImage* picture : {&base_, &normal_, &pressed_, &hoverPicture_, &disabledPicture_})
        picture->InvalidateAll();
    if (checkedSetBuilt_) {
        for (CSkinImage* picture : {&checkedNormal_, &checkedPressed_, &checkedHover_})
            picture->InvalidateAll();
    }
    update();
}

CSkinImage& CSkinImageButton::pictureFor(SkinButtonPicture which)
{
    switch (which) {
    case SkinButtonPicture::Pressed:
        return pressed_;
    case SkinButtonPicture::Hover:
        return hoverPicture_;
    case SkinButtonPicture::Disabled:
        return disabledPicture_;
    case SkinButtonPicture::CheckedNormal:
        return checkedNormal_;
    case SkinButtonPicture::CheckedPressed:
        return checkedPressed_;
    case SkinButtonPicture::CheckedHover:
        return checkedHover_;
    case SkinButtonPicture::Normal:
        break;
    }
    return normal_;
}

void CSkinImageButton::paintEvent(QPaintEvent*)
{
    current_ = SelectSkinButtonPicture(disabled_, isDown(), hover_, checked_ != 0);
    QImage frame;
    // After a resize the stored piece no longer fits, so the button paints over transparency until
    // the next RefreshBackground.
    if (background_.size() == size()) {
        frame = background_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        frame = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
    }
    base_.Draw(frame, 0, 0, width(), height());
    pictureFor(current_).Draw(frame, 0, 0, width(), height());
    QPainter(this).drawImage(0, 0, frame);
}

void CSkinImageButton::startHover()
{
    hover_ = true;
    update();
    // The tip is made afresh from the caption on every hover.
    if (!caption_.isEmpty())
        SetTooltipText(caption_, true);
}

void CSkinImageButton::enterEvent(QEnterEvent* event)
{
    // An enter or a move may start the hover; the check keeps startHover to one run per stay.
    if (!hover_)
        startHover();
    QPushButton::enterEvent(event);
}

void CSkinImageButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!hover_)
        startHover();
    QPushButton::mouseMoveEvent(event);
}

void CSkinImageButton::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QPushButton::leaveEvent(event);
}

}  // namespace tessel
