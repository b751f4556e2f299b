// CNumEdit: key filter, arrow keys and wheel steps, and the change callback.
#include "lumera/shared/num_edit.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace lumera {

// Keeps one integer as editable text and reports changes to an owner. Arrow keys and the wheel
// parse the text with GetValue, step the number by one, let SetValue limit it and rewrite the
// text, then call NotifyChange; Enter parses and notifies without rewriting. Init, InitWithIndex
// and SetRange drop the callback and return to hexadecimal, so SetMode and SetChangeCallback have
// to come after them.
CNumEdit::CNumEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void CNumEdit::disarm()
{
    callback_ = nullptr;
    armed_ = 0;
    mode_ = 0;
}

void CNumEdit::Init(int value, int upper, int lower)
{
    upper_ = upper;
    lower_ = lower;
    // Runs before SetValue, so the text is written in hexadecimal: 16 shows as 10. SetMode does
    // not rewrite it, so switch to decimal and then set the value again.
    disarm();
    SetValue(value);
}

void CNumEdit::InitWithIndex(std::intptr_t index, int value, int upper, int lower, int userValue)
{
    index_ = index;
    upper_ = upper;
    lower_ = lower;
    userValue_ = userValue;
    disarm();
    SetValue(value);
}

void CNumEdit::SetRange(int upper, int lower)
{
    upper_ = upper;
    lower_ = lower;
    disarm();
}

void CNumEdit::SetChangeCallback(NumEditChangeCallback callback)
{
    callback_ = callback;
    armed_ = kArmed;
}

int CNumEdit::clamp(int v) const
{
    // The upper limit is applied last and wins in an inverted range: with lower 10 and upper 5,
    // every value becomes 5.
    v = std::max(lower_, v);
    return upper_ < v ? upper_ : v;
}

void CNumEdit::SetValue(int value)
{
    value_ = clamp(value);
    // Room for the longest text, -2147483648 and its terminator. In hexadecimal a negative value
    // is a sign and a magnitude, -255 giving -ff; widening before the negation keeps the lowest
    // int from overflowing.
    char text[16];
    if (mode_ == kDecimal)
        std::snprintf(text, sizeof text, "%d", value_);
    else if (value_ >= 0)
        std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value_));
    else
        std::snprintf(text, sizeof text, "-%x", static_cast<unsigned>(-static_cast<std::int64_t>(value_)));
    setText(QString::fromLatin1(text));
}

int CNumEdit::GetValue()
{
    const std::string text = this->text().toStdString();
    char* end = nullptr;
    // strtol reads what "%d" and a signed "%x" read; the number saturates instead of overflowing.
    const long long parsed = std::strtoll(text.c_str(), &end, mode_ == kDecimal ? 10 : 16);
    const int number = end == text.c_str()
        ? 0
        : static_cast<int>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
    value_ = clamp(number);
    return number;
}

int CNumEdit::NotifyChange()
{
    if (armed_ == kArmed && callback_)
        return callback_(index_, userValue_, value_);
    return -1;
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
        const int typed = GetValue();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The comparison adds 0 instead of 1 at the int limits, so the step cannot overflow
            // before SetValue clamps it.
            SetValue(key == Qt::Key_Up ? typed + (typed < INT32_MAX) : typed - (typed > INT32_MIN));
        } else {
            // Replaces the clamped value that GetValue stored, so the callback receives the number
            // as typed.
            value_ = typed;
        }
        NotifyChange();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The owner hears of the value and nothing else: passed on, Enter would reach the
            // dialog and click a button.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    // Keys without text, such as Left or Home, bypass the filter. Delete is exempted by its key
    // code because its text is a control character that the filter would refuse.
    if (!text.isEmpty() && key != Qt::Key_Delete) {
        const QChar c = text.at(0);
        const bool allowed = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')
            || c == QChar(8) || c == u'-';
        if (!allowed) {
            QApplication::beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CNumEdit::wheelEvent(QWheelEvent* event)
{
    const int typed = GetValue();
    SetValue(event->angleDelta().y() < 0 ? typed - (typed > INT32_MIN) : typed + (typed < INT32_MAX));
    NotifyChange();
    // Accepted so that the wheel does not also scroll a parent widget.
    event->accept();
}

} // namespace lumera
