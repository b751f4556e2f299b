// The owner-drawn icon button: two images beside, above or over a shadowed caption, hover, menu.
#include "tessel/ui/icon_button.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "platform/core/string_table.h"
#include "platform/qt/logical_font.h"
#include "tessel/ui/control_notice.h"
#include "tessel/ui/image_masks.h"
#include "tessel/ui/ui_build.h"

namespace tessel {
namespace {

// Addresses and sound names are kept in buffers of 260 bytes.
constexpr std::size_t kMaxPath = 259;

// Draws a push button wholly from its own state and adds hover, sounds, a popup menu and an
// address to open. The setters store images, colours and flags, and paintEvent reads them in a
// fixed order: background, border, image, caption, focus line. The image step hands the space it
// leaves to the caption step. Mouse, focus and window events start and end the hover state, which
// only flat buttons enter. Clicks arrive through Qt's clicked signal in onClicked, which serves a
// check box, a menu or an address, in that order of precedence.
QImage variant(const QImage& in, int marker, QColor keep)
{
    if (marker == CIconButton::kGreyImage)
        return greyVariant(in, keep);
    if (marker == CIconButton::kDarkerImage)
        return darkerVariant(in, keep);
    return {};
}

// A zero side keeps the image's own length and the proportions are not preserved: a 48 by 32 image
// with width 24 and height 0 becomes 24 by 32. Two zeros return the image unscaled.
QImage sized(const QImage& image, int width, int height)
{
    if (image.isNull() || (width == 0 && height == 0))
        return image;
    return image.scaled(width ? width : image.width(), height ? height : image.height(), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

}  // namespace

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent)
{
    // Without tracking, Qt reports moves only while a mouse button is held, and the hover would
    // not begin.
    setMouseTracking(true);
    // The hover look follows hovered_, so Qt's own repaints on enter and leave are not needed.
    setAttribute(Qt::WA_Hover, false);
    ResetColors(false);
    // Qt emits clicked after nextCheckState has run, so onClicked sees the new check state.
    connect(this, &QAbstractButton::clicked, this, [this] { onClicked(); });
}

CIconButton::~CIconButton() = default;

void CIconButton::PreSubclassWindow(unsigned style)
{
    unsigned type = style & kButtonTypeMask;
    // The bit is tested, not the whole type, so types 2 and 3 both make a check box. Type 1 is the
    // default button and is stored as type 0 with isDefault_ set.
    checkBox_ = (style & 0x2) != 0;
    isDefault_ = type == 1;
    if (isDefault_)
        type = 0;
    typeAsCreated_ = type;
    setCheckable(checkBox_);
    setDefault(isDefault_);
}

// Types 0 and 1 change the default flag and other types leave it as it is; whether the button is a
// check box is settled in PreSubclassWindow and does not change here.
void CIconButton::SetButtonStyle(unsigned style)
{
    const unsigned type = style & kButtonTypeMask;
    if (type == 1)
        isDefault_ = true;
    else if (type == 0)
        isDefault_ = false;
    setDefault(isDefault_);
    update();
}

void CIconButton::freeImages()
{
    // This also resets the bitmaps flag, so icons set after bitmaps are drawn through DrawIcon
    // again.
    images_ = {};
}

int CIconButton::SetIcons(const QImage& in, const QImage& out)
{
    // The old images go before the new one is checked, so a failed call leaves the button with no
    // image.
    freeImages();
    if (in.isNull())
        return BTNST_INVALIDRESOURCE;
    images_.image[0] = in.convertToFormat(QImage::Format_ARGB32);
    if (!out.isNull())
        images_.image[1] = out.convertToFormat(QImage::Format_ARGB32);
    update();
    return BTNST_OK;
}

// With a marker other than the two known ones the second image is null, and the button has just
// its first image.
int CIconButton::SetIcons(const QImage& in, int marker)
{
    // Icons keep their black pixels out of the grey and darker variants.
    return SetIcons(in, variant(in, marker, Qt::black));
}

int CIconButton::SetIconResource(int idIn, int idOut)
{
    return SetIconResourceSized(idIn, 0, 0, idOut, 0, 0);
}

int CIconButton::SetIconResourceSized(int idIn, int widthIn, int heightIn, int idOut, int widthOut, int heightOut)
{
    const QImage in = sized(resourceImage(idIn), widthIn, heightIn);
    // The markers are negative ids, so they are sorted out before the test for a resource id. The
    // variant is made from the image already scaled, and the second size is not used.
    if (idOut == kGreyImage || idOut == kDarkerImage)
        return SetIcons(in, idOut);
    const QImage out = idOut > 0 ? sized(resourceImage(idOut), widthOut, heightOut) : QImage();
    // A missing second image fails the whole call and drops the first image as well. An id of 0
    // just means that there is no second image.
    if (idOut > 0 && out.isNull()) {
        freeImages();
        return BTNST_INVALIDRESOURCE;
    }
    return SetIcons(in, out);
}

int CIconButton::SetBitmaps(const QImage& in, std::uint32_t transparentIn, const QImage& out,
                            std::uint32_t transparentOut)
{
    freeImages();
    if (in.isNull())
        return BTNST_INVALIDRESOURCE;
    // Set after freeImages, which would clear it.
    images_.bitmaps = true;
    images_.image[0] = applyKeyMask(in, colorFromColorref(transparentIn));
    if (!out.isNull())
        images_.image[1] = applyKeyMask(out, colorFromColorref(transparentOut));
    update();
    return BTNST_OK;
}

int CIconButton::SetBitmaps(const QImage& in, std::uint32_t transparentIn, int marker)
{
    // The transparent colour is the one kept out of the variant, and the same colour then keys the
    // second image, so both images are masked by one key.
    return SetBitmaps(in, transparentIn, variant(in, marker, colorFromColorref(transparentIn)), transparentIn);
}

int CIconButton::SetBitmapResource(int idIn, std::uint32_t transparentIn, int idOut, std::uint32_t transparentOut)
{
    const QImage in = resourceImage(idIn);
    // As with icons, a marker derives the second image from the first, and transparentOut is then
    // ignored.
    if (idOut == kGreyImage || idOut == kDarkerImage)
        return SetBitmaps(in, transparentIn, idOut);
    const QImage out = idOut > 0 ? resourceImage(idOut) : QImage();
    if (idOut > 0 && out.isNull()) {
        freeImages();
        return BTNST_INVALIDRESOURCE;
    }
    return SetBitmaps(in, transparentIn, out, transparentOut);
}

int CIconButton::SetFlat(bool on, bool repaint)
{
    flat_ = on;
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetAlign(int align, bool repaint)
{
    // The alignments are taken as one unbroken range from ST_ALIGN_HORIZ to ST_ALIGN_OVERLAP; a
    // value outside it leaves the old alignment.
    if (align < ST_ALIGN_HORIZ || align > ST_ALIGN_OVERLAP)
        return BTNST_INVALIDALIGN;
    align_ = align;
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetPressedOffsetStyle(int style, bool repaint)
{
    // The style is the index: 0 moves the content by one pixel right and down, 1 by two pixels
    // down, 2 not at all. The table needs an entry for each style up to kMaxPressedOffsetStyle.
    static constexpr QPoint offsets[] = {{1, 1}, {0, 2}, {0, 0}};
    if (style < 0 || style > kMaxPressedOffsetStyle)
        return BTNST_INVALIDPRESSEDSTYLE;
    pressedOffset_ = offsets[style];
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetCheck(int state, bool repaint)
{
    // Push buttons ignore the call yet report success. setChecked does not emit clicked, so no
    // click sound plays.
    if (checkBox_) {
        setChecked(state != 0);
        if (repaint)
            update();
    }
    return BTNST_OK;
}

int CIconButton::GetCheck() const
{
    return checkBox_ && isChecked() ? 1 : 0;
}

int CIconButton::ResetColors(bool repaint)
{
    const QColor face = palette().color(QPalette::Button);
    const QColor text = palette().color(QPalette::ButtonText);
    // Even entries are backgrounds and odd ones texts. OnDrawBackground reads 0 for hovered or
    // pressed, 2 for normal and 4 for focused.
    for (int i = 0; i < 6; ++i)
        colours_[i] = i % 2 == 0 ? face : text;
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetColor(int index, std::uint32_t colour, bool repaint)
{
    if (index < 0 || index > 5)
        return BTNST_INVALIDINDEX;
    colours_[index] = colorFromColorref(colour);
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::GetColor(int index, std::uint32_t* colour) const
{
    if (index < 0 || index > 5)
        return BTNST_INVALIDINDEX;
    // A null pointer is allowed: the call then only checks the index.
    if (colour)
        *colour = colorrefFromColor(colours_[index]);
    return BTNST_OK;
}

int CIconButton::OffsetColor(int index, int shade, bool repaint)
{
    if (index < 0 || index > 5)
        return BTNST_INVALIDINDEX;
    if (shade < -255 || shade > 255)
        return BTNST_BADPARAM;
    QColor& c = colours_[index];
    // One amount is added to all three channels, so the differences between them stay, and it has
    // to suit the channel nearest its bound because QColor takes only 0 to 255.
    const int s = limitedShade(c, shade);
    c = QColor(c.red() + s, c.green() + s, c.blue() + s);
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetAlwaysTrack(bool on)
{
    alwaysTrack_ = on;
    return BTNST_OK;
}

int CIconButton::SetCursorResource(int id, bool repaint)
{
    // The old cursor goes first, so id 0 or an image that is not found leaves the button with the
    // cursor it inherits.
    unsetCursor();
    if (id != 0) {
        const QImage image = resourceImage(id);
        if (image.isNull())
            return BTNST_INVALIDRESOURCE;
        // With no hot spot given, Qt takes the centre of the image.
        setCursor(QCursor(QPixmap::fromImage(image)));
    }
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetDrawBorder(bool on, bool repaint)
{
    // Only flat buttons heed this, when hovered or pressed; a raised button draws its border in
    // any case.
    drawBorder_ = on;
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetDrawFlatFocus(bool on, bool repaint)
{
    drawFlatFocus_ = on;
    if (repaint)
        update();
    return BTNST_OK;
}

void CIconButton::SetTooltipText(const QString& text, bool activate)
{
    // An empty text leaves the present tip in place.
    if (text.isEmpty())
        return;
    // The text is kept apart from Qt's tooltip so that ActivateTooltip can clear the tip and later
    // bring it back.
    setProperty("tipText", text);
    ActivateTooltip(activate);
}

void CIconButton::SetTooltipText(int textId, bool activate)
{
    SetTooltipText(QString::fromStdString(platform::loadString(kResourceLibrary, static_cast<unsigned>(textId))),
                   activate);
}

void CIconButton::ActivateTooltip(bool on)
{
    const QString text = property("tipText").toString();
    if (!text.isEmpty())
        setToolTip(on ? text : QString());
}

int CIconButton::SetDrawTransparent(bool repaint)
{
    // Only the background fill is left out; the border, image and caption are still drawn.
    drawTransparent_ = true;
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetUrl(const char* address)
{
    address_.clear();
    // Longer addresses are cut: of 300 bytes the first 259 are kept. A null address clears it, and
    // a click then opens nothing.
    if (address)
        address_.assign(address, std::min(kMaxPath, std::char_traits<char>::length(address)));
    return BTNST_OK;
}

int CIconButton::SetPopupMenu(std::unique_ptr<QMenu> menu, platform::WindowHandle notify, bool repaint)
{
    // The button owns the menu, so the former one is destroyed here, and its notify window is
    // forgotten with it.
    menu_.reset();
    menuNotify_ = 0;
    menuShown_ = false;
    if (menu) {
        menu_ = std::move(menu);
        menuNotify_ = notify;
    }
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetMenuCallback(platform::WindowHandle window, unsigned message, platform::LParam lParam)
{
    // onClicked sends this message just before the menu opens, with a wParam of 0.
    menuCallback_ = {window, message, 0, lParam};
    return BTNST_OK;
}

int CIconButton::SizeToContent()
{
    if (!images_.image[0].isNull())
        resize(images_.image[0].size());
    // The button is now as large as its first image, so a margin would push the image out of it.
    // The margin goes even when there is no image to size to.
    margin_ = {0, 0};
    return BTNST_OK;
}

int CIconButton::SetSound(const char* sound, const char* module, bool playOnClick, bool playAsync)
{
    platform::SoundRequest& slot = sounds_[playOnClick ? kClickSound : kHoverSound];
    // The slot is emptied first, so nothing of the former sound, such as its module, stays behind
    // when the new one sets less.
    slot = {};
    if (sound) {
        slot.name.assign(sound, std::min(kMaxPath, std::char_traits<char>::length(sound)));
        slot.module = module ? module : "";
        slot.wait = !playAsync;
    }
    return BTNST_OK;
}

int CIconButton::SetTextColors(std::uint32_t text, std::uint32_t shadow, std::uint32_t further1,
                               std::uint32_t further2)
{
    // No repaint is asked for: new colours show at the next paint. A disabled caption uses palette
    // colours instead.
    textColour_ = text;
    shadowColour_ = shadow;
    further_[0] = further1;
    further_[1] = further2;
    return BTNST_OK;
}

#ifdef ZT_UI_SCRIPT_TOOL_BUILD
int CIconButton::SetHoverNotify(platform::WindowHandle window, unsigned message, platform::WParam wParam,
                                platform::LParam lParam)
{
    hoverNotify_ = {window, message, wParam, lParam};
    return BTNST_OK;
}
#endif

bool CIconButton::isPressedForPaint() const
{
    // A push button looks pressed for as long as its menu is open, although the mouse button is up
    // by then; a check box looks pressed while it is checked.
    return isDown() || (checkBox_ && isChecked()) || (!checkBox_ && menuShown_);
}

void CIconButton::fitCaptionWidth()
{
    QRect caption = rect();
    if (!images_.image[0].isNull())
        caption = placeImage(align_, true, rect(), images_.image[0].size(), margin_, {}).caption;
    // The caption is centred, its shadow drawn a pixel to the right, and both move by the pressed
    // offset: the text leaves that much room at either side.
    const int shift = checkBox_ ? 0 : pressedOffset_.x();
    // In a caption space of 80 pixels with a pressed offset of 1, the room is 80 - 2 * (1 + 1) =
    // 76. A check box does not shift, so it gets 78.
    const qreal room = caption.width() - 2.0 * (1 + shift);
    setFont(platform::narrowedToFit(font(), text(), room, Qt::TextShowMnemonic));
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect item = rect();
    const bool pressed = isPressedForPaint();
    if (!drawTransparent_)
        OnDrawBackground(p, item);
    OnDrawBorder(p, item);
    // The caption has the whole button unless the image step below narrows this rectangle, so the
    // image must come before the caption.
    QRect caption = item;
    const bool hasCaption = !text().isEmpty();
    if (!images_.image[0].isNull()) {
        if (images_.bitmaps)
            DrawBitmap(p, hasCaption, item, caption, pressed, !isEnabled());
        else
            DrawIcon(p, hasCaption, item, caption, pressed, !isEnabled());
    }
    if (hasCaption)
        DrawCaption(p, text(), item, caption, pressed, !isEnabled());
    if ((!flat_ || drawFlatFocus_) && hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // An outline drawn with a one pixel pen reaches one pixel beyond the rectangle's width and
        // height, hence 4 on the far sides: the line runs 3 pixels inside every edge.
        p.drawRect(item.adjusted(3, 3, -4, -4));
    }
}

int CIconButton::OnDrawBackground(QPainter& p, const QRect& rect)
{
    QRect r = rect;
    const bool pressed = isPressedForPaint();
    if (!flat_ && (hasFocus() || isDefault_)) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // The fill shrinks by a pixel on each side so that it does not cover the frame just drawn.
        r.adjust(1, 1, -1, -1);
    }
    // Hovered or pressed wins over focused, and focused over normal.
    const int index = hovered_ || pressed ? 0 : hasFocus() ? 4 : 2;
    p.fillRect(r, colours_[index]);
    return 0;
}

int CIconButton::OnDrawBorder(QPainter& p, const QRect& rect)
{
    const QPalette& pal = palette();
    // QRect's right and bottom are the last pixels inside, so r and b lie one past them: a button
    // 100 pixels wide from 0 has r = 100 and its last column at r - 1 = 99.
    const int l = rect.left(), t = rect.top(), r = rect.right() + 1, b = rect.bottom() + 1;
    const auto polyline = [&](QColor c, std::initializer_list<QPoint> points) {
        p.setPen(c);
        const std::vector<QPoint> pts(points);
        for (std::size_t i = 1; i < pts.size(); ++i)
            p.drawLine(pts[i - 1], pts[i]);
    };
    // A one pixel frame: dark above and light below looks sunken for pressed, the reverse raised
    // for hovered.
    const auto frame3d = [&](QColor topLeft, QColor bottomRight) {
        polyline(topLeft, {{l, b - 1}, {l, t}, {r - 1, t}});
        polyline(bottomRight, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
    };
    p.setBrush(Qt::NoBrush);
    if (isPressedForPaint()) {
        if (!flat_) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawRect(rect.adjusted(0, 0, -1, -1));
        } else if (drawBorder_) {
            frame3d(pal.color(QPalette::Dark), pal.color(QPalette::Light));
        }
    } else if (!flat_) {
        // The raised border is two pixels wide, and the order matters where lines meet: the dark
        // lines come last and cover the ends of the light ones. A flat button at rest reaches none
        // of these branches and has no border.
        polyline(pal.color(QPalette::Light), {{l, b - 1}, {l, t}, {r, t}});
        polyline(pal.color(QPalette::Midlight), {{l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}});
        polyline(pal.color(QPalette::Shadow), {{l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}});
        polyline(pal.color(QPalette::Dark), {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}});
    } else if (hovered_ && drawBorder_) {
        frame3d(pal.color(QPalette::Light), pal.color(QPalette::Dark));
    }
    return 0;
}

int CIconButton::drawImage(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                           bool disabled)
{
    const int index = chooseImage(checkBox_, pressed, hovered_, !images_.image[1].isNull());
    const QImage& image = images_.image[index];
    // A check box stays pressed while checked, so its content is not shifted.
    const QPoint shift = pressed && !checkBox_ ? pressedOffset_ : QPoint();
    const IconButtonPlaces places = placeImage(align_, hasCaption, item, image.size(), margin_, shift);
    // The caller's caption rectangle is replaced by the space that is left beside, above or under
    // the image.
    caption = places.caption;
    // Qt makes the disabled look from the normal image, so no separate one has to be supplied.
    if (disabled)
        p.drawPixmap(places.image.topLeft(), QIcon(QPixmap::fromImage(image)).pixmap(image.size(), QIcon::Disabled));
    else
        p.drawImage(places.image.topLeft(), image);
    return 0;
}

// Icons and bitmaps share drawImage but have a virtual slot each, so a subclass can replace the
// drawing of one kind alone.
int CIconButton::DrawIcon(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                          bool disabled)
{
    return drawImage(p, hasCaption, item, caption, pressed, disabled);
}

int CIconButton::DrawBitmap(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                            bool disabled)
{
    return drawImage(p, hasCaption, item, caption, pressed, disabled);
}

int CIconButton::DrawCaption(QPainter& p, const QString& text, const QRect&, const QRect& caption, bool pressed,
                             bool disabled)
{
    QRect r = caption;
    if (pressed && !checkBox_)
        r.translate(pressedOffset_);
    // Captions are drawn with their mnemonics: "&&" shows one ampersand.
    constexpr int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // Disabled captions look engraved, a light copy under a dark one, whatever colours were set.
    const QColor under = disabled ? palette().color(QPalette::Light) : colorFromColorref(shadowColour_);
    const QColor over = disabled ? palette().color(QPalette::Dark) : colorFromColorref(textColour_);
    p.setPen(under);
    // The shadow goes first, one pixel right and down, so that the text covers it where they
    // overlap.
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(over);
    p.drawText(r, flags, text);
    return 0;
}

void CIconButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press: two clicks, two toggles.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers());
    mousePressEvent(&press);
}

void CIconButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // A drag that began elsewhere, with the left button held, does not start a hover, and raised
    // buttons have no hover state at all.
    if (((event->buttons() & Qt::LeftButton) && !hovered_) || !flat_)
        return;
    // Without alwaysTrack_ the button hovers only while one of the application's windows is
    // active.
    if (!alwaysTrack_ && !QApplication::activeWindow()) {
        endHover();
        return;
    }
    // While a mouse button is held Qt keeps sending moves to this widget from outside it, so the
    // position has to be checked here as well.
    if (!rect().contains(event->position().toPoint())) {
        endHover();
        return;
    }
    if (hoverNotify_.window)
        platform::sendMessage(hoverNotify_.window, hoverNotify_.message, hoverNotify_.wParam, hoverNotify_.lParam);
    // The repaint and the sound come once per hover, not with each move.
    if (!hovered_) {
        hovered_ = true;
        update();
        platform::playSound(sounds_[kHoverSound]);
    }
}

void CIconButton::endHover()
{
    // Several events can end the same hover; only the first one repaints.
    if (flat_ && hovered_) {
        hovered_ = false;
        update();
    }
}

void CIconButton::leaveEvent(QEvent* event)
{
    endHover();
    QPushButton::leaveEvent(event);
}

void CIconButton::focusOutEvent(QFocusEvent* event)
{
    // The pointer may still be over the button: the next move then starts a new hover, with its
    // sound.
    endHover();
    QPushButton::focusOutEvent(event);
}

void CIconButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        endHover();
    } else if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        endHover();
        // A disabled button cannot use the keyboard, so a focus it still holds goes to the next
        // widget or, when there is none, to the parent.
        if (hasFocus() && !focusNextPrevChild(true) && parentWidget())
            parentWidget()->setFocus();
    } else if (event->type() == QEvent::PaletteChange) {
        // This replaces all six colours with palette ones, including those given through SetColor
        // or OffsetColor.
        ResetColors(true);
    }
}

void CIconButton::nextCheckState()
{
    // Only a check box toggles, once per click.
    if (checkBox_)
        QPushButton::nextCheckState();
}

void CIconButton::onClicked()
{
    setFocus(Qt::MouseFocusReason);
    platform::playSound(sounds_[kClickSound]);
    // The state has already been toggled by nextCheckState. A check box stops here, so a menu or
    // address set on it is not used.
    if (checkBox_) {
        update();
        return;
    }
    if (menu_) {
        menuShown_ = true;
        // The pressed look has to be on screen before the menu opens, so this paints at once
        // instead of queueing an update.
        repaint();
        if (menuCallback_.window)
            platform::sendMessage(menuCallback_.window, menuCallback_.message, 0, menuCallback_.lParam);
        // exec runs its own event loop until the menu closes and returns null when nothing was
        // chosen. The menu opens at the button's lower left corner.
        QAction* chosen = menu_->exec(mapToGlobal(QPoint(0, height())));
        menuShown_ = false;
        update();
        // Only the low 16 bits carry the command id, so 0x12345 would arrive as 0x2345; the high
        // word stays 0, which in WM_COMMAND stands for a menu.
        if (chosen && menuNotify_)
            platform::postMessage(menuNotify_, WM_COMMAND, static_cast<platform::WParam>(chosen->data().toInt()) & 0xFFFF, 0);
        return;
    }
    // Reached only by a push button without a menu. fromUserInput also accepts an address typed
    // without its scheme.
    if (!address_.empty())
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address_)));
}

}  // namespace tessel
