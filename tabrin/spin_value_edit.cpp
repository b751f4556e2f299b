// The edit field of a script panel.
#include "tabrin/spin_value_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace tabrin {

// Puts a SpinValue behind a Qt line edit: the typed text goes into it, and showText brings its
// text back. Calls that reach the stored word bind first, since its address can change between
// them. Arrow keys, Enter and the wheel all go through step, which stores, shows and notifies.
// Typing a digit only edits the text and sets the typing flag, which holds off RefreshFromStorage
// until CommitText clears it.
CSpinValueEdit::CSpinValueEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
}

void CSpinValueEdit::bind()
{
    value_.SetStorage(storage_ ? storage_() : nullptr);
}

void CSpinValueEdit::Init(platform::WindowHandle panel, int first, int maximum, int minimum, int item)
{
    panel_ = panel;
    item_ = item;
    armed_ = false;
    bind();
    value_.Init(first, maximum, minimum);
    showText();
}

void CSpinValueEdit::ShowValue(int v)
{
    bind();
    value_.ShowValue(v);
    showText();
}

int CSpinValueEdit::ReadValue()
{
    return value_.ReadValue(text().toStdString());
}

void CSpinValueEdit::CommitText()
{
    bind();
    value_.CommitText(text().toStdString());
    showText();
}

void CSpinValueEdit::RefreshFromStorage()
{
    // Leaves before showText, which would overwrite what the user is typing.
    if (value_.typing())
        return;
    bind();
    value_.RefreshFromStorage();
    showText();
}

void CSpinValueEdit::NotifyChange()
{
    if (armed_ && panel_)
        platform::sendMessage(panel_, WM_PANEL_FIELD_CHANGED, static_cast<platform::WParam>(item_), value_.value());
}

void CSpinValueEdit::step(int delta)
{
    bind();
    value_.Step(text().toStdString(), delta);
    showText();
    NotifyChange();
}

void CSpinValueEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        step(1);
        return;
    case Qt::Key_Down:
        step(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The typed value is taken; the typing flag stays until the panel commits its fields.
        step(0);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Keys without a printable character, such as Backspace, skip this filter and go straight to
    // the line edit.
    if (text.size() == 1 && text[0].isPrint()) {
        const QChar c = text[0];
        const bool hexDigit = c.isDigit() || (c.toLower() >= 'a' && c.toLower() <= 'f');
        if (!hexDigit && c != '.' && c != '-') {
            QApplication::beep();
            return;
        }
        // A point or a minus sign alone does not mark the field as being typed in.
        if (hexDigit)
            value_.setTyping(true);
    }
    QLineEdit::keyPressEvent(event);
}

void CSpinValueEdit::wheelEvent(QWheelEvent* event)
{
    step(event->angleDelta().y() > 0 ? 1 : -1);
    event->accept();
}

}  // namespace tabrin
