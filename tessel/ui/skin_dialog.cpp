// A dialog base with a skin-picture background, caption dragging and a see-through mode.
#include "tessel/ui/skin_dialog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/qt/window_frame.h"
#include "tessel/ui/skin_image_button.h"

namespace tessel {

SkinDialogLayout SkinClientLayout(const QRect& clientRect, const QRect& placeholder)
{
    SkinDialogLayout layout;
    layout.background = clientRect;
    layout.client = placeholder;
    layout.caption = clientRect;
    // QRect's bottom is inclusive: a placeholder starting at row 30 gives a caption of rows 0 to
    // 29. Without a placeholder the top is 0, the caption is empty and no press can start a drag.
    layout.caption.setBottom(placeholder.top() - 1);
    layout.inactive = clientRect;
    return layout;
}

SkinDialogLayout SkinWindowLayout(const QRect& clientRect, const QMargins& frame)
{
    SkinDialogLayout layout;
    layout.clientOrigin = QPoint(frame.left(), frame.top());
    // The window rectangle in client coordinates, moved by the client origin: the whole window at (0, 0).
    layout.background = clientRect.marginsAdded(frame).translated(layout.clientOrigin);
    layout.client = clientRect;
    layout.caption = layout.background;
    // The last caption row is the one above the client origin: a top margin of 25 gives rows 0 to
    // 24, and a margin of 0 an empty caption.
    layout.caption.setBottom(layout.clientOrigin.y() - 1);
    layout.inactive = clientRect;
    return layout;
}

bool SkinDialogState::setSeeThrough(int state)
{
    // The result is a constant true so that callers can chain the change after their conditions
    // and return the whole expression as "repaint needed".
    seeThrough = state;
    dirty = true;
    return true;
}

bool SkinDialogState::activate(bool active, bool minimized)
{
    // Activation switches between the two see-through states but does not turn the mode on.
    if (seeThrough == SkinSeeThroughOff)
        return false;
    seeThrough = active ? SkinSeeThroughActive : SkinSeeThroughInactive;
    // The new state is kept, but a minimized window asks for no repaint.
    if (minimized)
        return false;
    dirty = true;
    return true;
}

bool SkinDialogState::press(const QRect& caption, QPoint point)
{
    if (!caption.contains(point))
        return false;
    // Kept in the coordinates of the press, which mouseMoveEvent subtracts from the global pointer
    // position.
    dragStart_ = point;
    dragging = true;
    return true;
}

// True at most once for an uninterrupted drag, because the state is inactive after the first move;
// further moves then cause no repaint from here.
bool SkinDialogState::dragMove()
{
    // While dragged, a see-through dialog shows its inactive face: the screen behind it moves.
    return dragging && seeThrough == SkinSeeThroughActive && setSeeThrough(SkinSeeThroughInactive);
}

bool SkinDialogState::release()
{
    if (!dragging)
        return false;
    dragging = false;
    // Undoes what dragMove did. With see-through off the drag ends without a repaint.
    return seeThrough == SkinSeeThroughInactive && setSeeThrough(SkinSeeThroughActive);
}

CSkinDialog::CSkinDialog(QWidget* parent) : QDialog(parent)
{
    // Stored in COLORREF order; paintEvent turns it back into ARGB.
    backgroundColor_ = ToColorRef(palette().color(QPalette::Window).rgb());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

// Defined here, where CSkinImageButton is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete.
CSkinDialog::~CSkinDialog() = default;

void CSkinDialog::SetBackgroundPicture(const CSkinImage& picture)
{
    background_ = picture;
}

void CSkinDialog::SetInactivePicture(const CSkinImage& picture)
{
    inactivePicture_ = picture;
    hasInactivePicture_ = true;
}

void CSkinDialog::SetClientRect(int left, int top, int right, int bottom)
{
    // The arguments are a Windows rectangle with exclusive right and bottom, while this QRect
    // constructor takes inclusive corners: (0, 0, 100, 50) becomes 100 x 50 pixels.
    layout_.client = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CSkinDialog::SetInactiveRect(int left, int top, int right, int bottom)
{
    layout_.inactive = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

CSkinImageButton& CSkinDialog::ImageButton(int index)
{
    // at() throws std::out_of_range for an index outside 0..2; a negative one turns into a huge
    // value and throws as well.
    auto& button = buttons_.at(static_cast<std::size_t>(index));
    // The button is both a child of the dialog and owned by the array. The array is destroyed
    // before the QWidget base, and a deleted child leaves its parent, so it is deleted once.
    if (!button)
        button = std::make_unique<CSkinImageButton>(this);
    return *button;
}

bool CSkinDialog::OnInitDialog()
{
    if (layoutBits_ & 1) {
        // mapTo needs the dialog to be an ancestor of the placeholder.
        const QRect placeholder =
            placeholder_ ? QRect(placeholder_->mapTo(this, QPoint(0, 0)), placeholder_->size()) : QRect();
        // Either branch replaces the whole layout, so rectangles given through SetClientRect or
        // SetInactiveRect last only if set after this call.
        layout_ = SkinClientLayout(rect(), placeholder);
    } else {
        // The decoration the window manager gives the dialog: the toolkit's frame may be the client
        // alone (fluxbox tells it so at times), and is none before the window is framed.
        layout_ = SkinWindowLayout(rect(), platform::expectedDecoration(*this));
    }
    if (!title_.isEmpty())
        setWindowTitle(title_);
    return true;
}

void CSkinDialog::showEvent(QShowEvent* event)
{
    if (!initialised_) {
        // Set before the virtual call, so a show event arriving during initialisation does not run
        // it again. Later shows keep the layout.
        initialised_ = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CSkinDialog::paintEvent(QPaintEvent*)
{
    // Everything is composed off screen first: the see-through face, then the skin picture over
    // it, then one copy to the window.
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const QRect inactive = layout_.inactive;
    if (state_.seeThrough == SkinSeeThroughInactive) {
        if (hasInactivePicture_) {
            // Draw is given exclusive right and bottom edges, hence the + 1 on QRect's inclusive
            // ones.
            inactivePicture_.Draw(frame, inactive.left(), inactive.top(), inactive.right() + 1, inactive.bottom() + 1);
        } else {
            QPainter(&frame).fillRect(inactive, QColor::fromRgb(MakeOpaqueArgb(backgroundColor_)));
        }
    } else if (state_.seeThrough == SkinSeeThroughActive) {
        // What the screen shows where the window is, the window's own earlier pixels included.
        if (QScreen* screen = this->screen()) {
            const QPoint at = mapToGlobal(inactive.topLeft());
            const QPixmap behind = screen->grabWindow(0, at.x(), at.y(), inactive.width(), inactive.height());
            QPainter(&frame).drawPixmap(inactive.topLeft(), behind);
        }
    }
    if (state_.dirty) {
        // Cleared at the paint, so several state changes before it cost one invalidation.
        state_.dirty = false;
        background_.InvalidateAll();
    }
    const QRect b = layout_.background;
    background_.Draw(frame, b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    QPainter(this).drawImage(0, 0, frame);
}

void CSkinDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        state_.press(layout_.caption, event->position().toPoint());
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (state_.dragging) {
        if (state_.dragMove())
            update();
        // The point where the drag began stays under the pointer.
        const QPoint frameOffset = geometry().topLeft() - pos();
        // move() places the frame, but the drag point is relative to the client area, so the frame
        // offset is taken off too. Pointer (500, 300), start (40, 10) and offset (4, 25) give
        // (456, 265); the client area then begins at (460, 290) and the start point is under the
        // pointer again.
        move(event->globalPosition().toPoint() - state_.dragStart() - frameOffset);
    }
    QDialog::mouseMoveEvent(event);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && state_.release())
        update();
    QDialog::mouseReleaseEvent(event);
}

void CSkinDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && state_.activate(isActiveWindow(), isMinimized()))
        update();
    QDialog::changeEvent(event);
}

}  // namespace tessel
