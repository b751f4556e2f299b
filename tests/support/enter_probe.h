// Presses Enter in a window's edits or on one of its buttons and records which buttons that clicked.
#pragma once

#include <vector>

#include <QString>
#include <qnamespace.h>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QWidget;

namespace zt::test {

struct EnterPress {
    QLineEdit* edit = nullptr;
    QString name;          // the edit's object name, or its combo box's
    QString typed;         // the text typed before Enter
    QString after;         // the text after it
    QStringList clicked;   // object names (or texts) of the buttons it clicked
};

// For each visible, enabled, writable one-line edit of the window (those of editable combo boxes
// too): types `typed` as its text, presses Enter and records what happened. The window must be
// shown: a dialog chooses its default button when it is shown.
std::vector<EnterPress> pressEnterInEveryEdit(QWidget* window, const QString& typed = "1");

// Gives the button the focus, presses `key` (Qt::Key_Return, or Qt::Key_Enter, the keypad's) and
// gives the buttons of its window that this clicked.
QStringList pressEnterOnButton(QPushButton* button, Qt::Key key = Qt::Key_Return);

}  // namespace zt::test
