// The bitmap slider: channel and thumb pictures, drag and key handling, notices to the owner.
#include "tessel/ui/image_slider.h"

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include "tessel/ui/control_notice.h"
#include "tessel/ui/image_masks.h"

namespace tessel {
namespace {

// The key colour of a picture: the given COLORREF, or the colour at the key pixel.
QColor keyColour(const QImage& image, std::uint32_t key, int keyX, int keyY)
{
    // The marker has its top byte set, so it can't collide with a 0x00BBGGRR colour.
    if (key != CImageSlider::kKeyFromPixel)
        return colorFromColorref(key);
    // A key pixel outside the picture makes black the key colour.
    return image.valid(keyX, keyY) ? QColor(image.pixel(keyX, keyY)) : QColor(Qt::black);
}

// A null picture stays null, which the setters test for. Any other result is ARGB32, the format
// withShapeOf() needs to treat scan lines as QRgb.
QImage prepared(const QImage& image, bool transparent, std::uint32_t key, int keyX, int keyY)
{
    if (image.isNull())
        return {};
    return transparent ? applyKeyMask(image, keyColour(image, key, keyX, keyY))
                       : image.convertToFormat(QImage::Format_ARGB32);
}

// The picture's colours under the other picture's transparent shape.
QImage withShapeOf(const QImage& colours, const QImage& shape)
{
    QImage out = colours;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Positions beyond the shape's edge count as transparent, so a larger colour picture
            // is cut down to the overlap.
            if (!shape.valid(x, y) || qAlpha(shape.pixel(x, y)) == 0)
                row[x] = 0;
            else
                row[x] |= 0xFF000000;
        }
    }
    return out;
}

}  // namespace

// The target painter must outlive this object, because the destructor draws on it; paintEvent()
// declares its painter first for that reason.
CSliderMemDC::CSliderMemDC(QPainter& target, const QRect& rect, bool copyBackground, const QColor& background)
    : target_(target), rect_(rect), surface_(rect.size(), QImage::Format_ARGB32_Premultiplied)
{
    surface_.fill(copyBackground ? QColor(Qt::transparent) : background);
    painter_.begin(&surface_);
    // Window and viewport have equal sizes, so this only shifts: for a rect starting at (10, 5),
    // logical point (10, 5) lands on surface pixel (0, 0).
    painter_.setWindow(rect);
    painter_.setViewport(0, 0, rect.width(), rect.height());
}

CSliderMemDC::~CSliderMemDC()
{
    // Painting on the surface has to be finished before the surface is used as a source image.
    painter_.end();
    target_.drawImage(rect_.topLeft(), surface_);
}

CImageSlider::CImageSlider(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    geometry_.channelWidth = width();
}

void CImageSlider::SetRangeMax(int value, bool repaint)
{
    geometry_.maximum = value;
    if (repaint)
        update();
}

void CImageSlider::SetRangeMin(int value, bool repaint)
{
    geometry_.minimum = value;
    if (repaint)
        update();
}

void CImageSlider::SetRange(int minimum, int maximum, bool repaint)
{
    // The first call never repaints, so setting both ends asks for one repaint at most.
    SetRangeMin(minimum, false);
    SetRangeMax(maximum, repaint);
}

void CImageSlider::SetPos(int value)
{
    // The outer max lets the minimum win when the range is inverted: range 10 to 5 with value 7
    // gives 5, then 10. No notice is sent from here, so a caller setting the position doesn't hear
    // back about it.
    position_ = std::max(std::min(value, geometry_.maximum), geometry_.minimum);
    update();
}

int CImageSlider::SetPageSize(int value)
{
    // Returns the former page size.
    return std::exchange(page_, value);
}

void CImageSlider::SetMargins(int left, int top, int right, int bottom)
{
    geometry_.marginLeft = left;
    marginTop_ = top;
    geometry_.marginRight = right;
    marginBottom_ = bottom;
}

void CImageSlider::Enable(bool on)
{
    enabled_ = on;
    // Disabling in the middle of a drag ends it without a SliderChangedMessage; the position
    // reached so far stays.
    if (!on && dragging_) {
        dragging_ = false;
        releaseMouse();
    }
    update();
}

void CImageSlider::SetDrawFocus(bool on, bool repaint)
{
    drawFocus_ = on;
    if (repaint)
        update();
}

bool CImageSlider::SetChannelBitmaps(int channelId, int activeId, bool transparent, std::uint32_t key,
                                     int keyX, int keyY)
{
    if (channelId == 0)
        return SetChannelImages({}, {}, transparent, key, keyX, keyY);
    const QImage channel = resourceImage(channelId);
    const QImage active = activeId ? resourceImage(activeId) : QImage();
    // Both pictures are loaded before anything is replaced, so a failed load leaves the current
    // channel untouched.
    if (channel.isNull() || (activeId && active.isNull()))
        return false;
    return SetChannelImages(channel, active, transparent, key, keyX, keyY);
}

bool CImageSlider::SetThumbBitmaps(int thumbId, int activeId, bool transparent, std::uint32_t key, int keyX,
                                   int keyY)
{
    if (thumbId == 0)
        return SetThumbImages({}, {}, transparent, key, keyX, keyY);
    const QImage thumb = resourceImage(thumbId);
    const QImage active = activeId ? resourceImage(activeId) : QImage();
    // As with the channel, a failed load changes nothing.
    if (thumb.isNull() || (activeId && active.isNull()))
        return false;
    return SetThumbImages(thumb, active, transparent, key, keyX, keyY);
}

bool CImageSlider::SetChannelImages(const QImage& channel, const QImage& active, bool transparent,
                                    std::uint32_t key, int keyX, int keyY)
{
    channel_ = prepared(channel, transparent, key, keyX, keyY);
    activeChannel_ = prepared(active, transparent, key, keyX, keyY);
    channelTransparent_ = transparent;
    // An active picture is of no use without a channel, so it goes too, and the widget's own width
    // takes over as channel width.
    if (channel_.isNull()) {
        activeChannel_ = {};
        geometry_.channelWidth = width();
        return true;
    }
    if (transparent && !activeChannel_.isNull()) {
        // Keeps the channel as prepared: the next line overwrites channel_, and the active half
        // still needs the earlier shape.
        const QImage normal = channel_;
        channel_ = withShapeOf(normal, activeChannel_);
        activeChannel_ = withShapeOf(activeChannel_, normal);
    }
    geometry_.channelWidth = channel_.width();
    // The widget takes the picture's size, since paintEvent() draws the channel unscaled from the
    // top left corner.
    resize(channel_.size());
    return true;
}

bool CImageSlider::SetThumbImages(const QImage& thumb, const QImage& active, bool transparent, std::uint32_t key,
                                  int keyX, int keyY)
{
    thumb_ = prepared(thumb, transparent, key, keyX, keyY);
    activeThumb_ = prepared(active, transparent, key, keyX, keyY);
    thumbTransparent_ = transparent;
    if (thumb_.isNull()) {
        activeThumb_ = {};
        geometry_.thumbWidth = 0;
        thumbHeight_ = 0;
        return true;
    }
    // Only the active thumb is reshaped here; the normal one keeps its own outline, so the outline
    // stays the same when a drag starts.
    if (transparent && !activeThumb_.isNull())
        activeThumb_ = withShapeOf(activeThumb_, thumb_);
    geometry_.thumbWidth = thumb_.width();
    thumbHeight_ = thumb_.height();
    // Without a channel picture the width may have changed since it was last stored, so it is read
    // again.
    if (channel_.isNull())
        geometry_.channelWidth = width();
    return true;
}

void CImageSlider::paintEvent(QPaintEvent*)
{
    QPainter screen(this);
    const bool seeThrough = channelTransparent_ || channel_.isNull();
    CSliderMemDC memDC(screen, rect(), seeThrough, palette().color(backgroundRole()));
    QPainter& p = memDC.painter();

    if (!channel_.isNull()) {
        // The split needs a thumb centre, so without a usable geometry, an active picture or an
        // enabled slider the plain channel is drawn whole.
        if (activeChannel_.isNull() || !enabled_ || !geometry_.usable()) {
            p.drawImage(0, 0, channel_);
        } else {
            // The clamp keeps both source rectangles inside the channel. With a channel 200 wide
            // and c = 80, the active picture fills 0 to 79 and the normal one 80 to 199.
            const int c = std::clamp(geometry_.centreForPos(position_), 0, channel_.width());
            p.drawImage(QPoint(c, 0), channel_, QRect(c, 0, channel_.width() - c, channel_.height()));
            p.drawImage(QPoint(0, 0), activeChannel_, QRect(0, 0, c, activeChannel_.height()));
        }
    }
    // With an empty range or no room for the thumb there is no thumb place to draw at.
    if (!thumb_.isNull() && enabled_ && geometry_.usable()) {
        const QImage& thumb = dragging_ && !activeThumb_.isNull() ? activeThumb_ : thumb_;
        // The geometry works with thumb centres, drawing with left edges: centre 50 and width 21
        // put the picture at 40.
        p.drawImage(geometry_.centreForPos(position_) - geometry_.thumbWidth / 2, marginTop_, thumb);
    }
    if (drawFocus_ && focused_ && enabled_) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so without
        // the adjustment its right and bottom lines would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CImageSlider::mousePressEvent(QMouseEvent* event)
{
    if (!enabled_ || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    const int x = event->position().toPoint().x();
    const int centre = geometry_.centreForPos(position_);
    // Must be set before moveThumbTo(), which subtracts it. With centre 50 and width 20, a press
    // at 56 stores 6 and the thumb stays put; a press at 90 stores 0 and the thumb's centre goes
    // towards the pointer.
    grabOffset_ = std::abs(x - centre) <= geometry_.thumbWidth / 2 ? x - centre : 0;
    moveThumbTo(x);
    // Needed even if the thumb didn't move, because the drag switches to the active thumb picture.
    update();
}

void CImageSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && enabled_)
        moveThumbTo(event->position().toPoint().x());
}

void CImageSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!enabled_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    update();
    // Sent on release even when the value is unchanged, so an owner can't take it as proof of a
    // new position.
    notify(SliderChangedMessage);
}

void CImageSlider::moveThumbTo(int pointerX)
{
    if (!geometry_.usable())
        return;
    // std::clamp needs its lower bound not to exceed the upper one, hence the inner max.
    const int wanted = std::clamp(pointerX - grabOffset_, geometry_.lowestCentre(),
                                  std::max(geometry_.lowestCentre(), geometry_.highestCentre()));
    // Compares pixels, not values. Where many positions share one centre, as with 0 to 1000 over
    // 100 pixels, this keeps a mere click on the thumb from altering the position, and sends no
    // track notice for it.
    if (wanted == geometry_.centreForPos(position_))
        return;
    SetPos(geometry_.posForCentre(wanted));
    notify(SliderTrackMessage);
}

void CImageSlider::keyPressEvent(QKeyEvent* event)
{
    if (!enabled_) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Widened before negating, so that even the smallest int can't overflow.
    case Qt::Key_PageUp: stepBy(-static_cast<long long>(page_)); break;
    case Qt::Key_PageDown: stepBy(page_); break;
    case Qt::Key_End: SetPos(geometry_.maximum); break;
    case Qt::Key_Home: SetPos(geometry_.minimum); break;
    case Qt::Key_Left:
    case Qt::Key_Up: stepBy(-1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: stepBy(1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Handled keys reach this even at the end of the range, where the position stays the same;
    // other keys have already returned.
    notify(SliderChangedMessage);
}

void CImageSlider::stepBy(long long delta)
{
    // The sum is done in 64 bits and clamped before narrowing: position 2147483640 plus a page of
    // 20 would overflow an int.
    const long long target = position_ + delta;
    SetPos(static_cast<int>(std::clamp<long long>(target, geometry_.minimum, geometry_.maximum)));
}

void CImageSlider::focusInEvent(QFocusEvent* event)
{
    focused_ = true;
    update();
    QWidget::focusInEvent(event);
}

void CImageSlider::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void CImageSlider::notify(unsigned msg)
{
    // Sends the position as it stands now, so SetPos() has to come before this call.
    postToOwner(this, msg, static_cast<platform::WParam>(controlId(this)), position_);
}

}  // namespace tessel
