// The notifying rich-edit control.
#include "quillet/editui/script_rich_edit.h"

#include <QScrollBar>

#include "quillet/editui/script_pane_command.h"

namespace quillet {

// Reports text changes, scrolling and key presses to the notify_ window, all through one command,
// 0x2000.
CScriptRichEdit::CScriptRichEdit(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QString::number(kId));
    connect(this, &QTextEdit::textChanged, this, [this] { notify(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { notify(); });
}

void CScriptRichEdit::notify()
{
    if (notify_)
        sendPaneCommand(notify_, 0x2000);
}

void CScriptRichEdit::keyPressEvent(QKeyEvent* event)
{
    // Sent before the key is handled; an edit it causes reports again through textChanged.
    notify();
    QTextEdit::keyPressEvent(event);
}

}  // namespace quillet
