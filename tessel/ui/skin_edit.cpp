// A single-line edit painted over a skin picture.
#include "tessel/ui/skin_edit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace tessel {

// Puts a skin picture behind a transparent line edit and keeps its text line centred vertically. A
// resize or font change leads to measure, which turns the widget and font heights into text
// margins, so 30 against 16 gives 7 above and below. Painting renders the background layers into
// an off-screen frame, copies that to the widget and then lets QLineEdit draw the text on top.
QMargins SkinEditTextMargins(int clientHeight, int textHeight, int horizontalFrame)
{
    const int offset = (clientHeight - textHeight) >> 1;
    const int side = horizontalFrame / 2;
    return QMargins(side, offset, side, offset);
}

CSkinEdit::CSkinEdit(QWidget* parent) : QLineEdit(parent)
{
    // The picture is the background: no frame, no base of its own.
    setFrame(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, QColor::fromRgb(MakeOpaqueArgb(textColor_)));
    setPalette(p);
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
}

CSkinEdit::~CSkinEdit() = default;

void CSkinEdit::SetBackground(const CSkinDrawList& list)
{
    const SkinRect b = list.bounds();
    pictureRect_ = QRect(b.x, b.y, b.width, b.height);
    background_.AddLayer(list);
    update();
}

void CSkinEdit::SetTextColor(COLORREF color)
{
    textColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor::fromRgb(MakeOpaqueArgb(color)));
    setPalette(p);
}

void CSkinEdit::measure()
{
    // A fixed sample keeps the height, and so the line's position, independent of the typed text.
    const int textHeight = QFontMetrics(font()).boundingRect(QStringLiteral("Eb")).height();
    const QMargins margins = SkinEditTextMargins(height(), textHeight, 0);
    textOffset_ = -margins.top();
    setTextMargins(margins);
}

void CSkinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    measure();
}

void CSkinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

void CSkinEdit::paintEvent(QPaintEvent* event)
{
    if (textOffset_ == -1)
        measure();
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and Draw reads its target first, so the frame must be
    // cleared before it.
    frame.fill(Qt::transparent);
    background_.SetPosition(0, 0);
    // Right and bottom are built from the width and height because QRect::right() is left + width
    // - 1.
    background_.Draw(frame, pictureRect_.left(), pictureRect_.top(), pictureRect_.left() + pictureRect_.width(),
                     pictureRect_.top() + pictureRect_.height());
    // The temporary painter ends with this statement, before QLineEdit opens its own on the same
    // widget.
    QPainter(this).drawImage(0, 0, frame);
    QLineEdit::paintEvent(event);
}

}  // namespace tessel
