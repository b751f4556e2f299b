// Presses Enter in every edit of a window and records which buttons that clicked.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

class QLineEdit;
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

}  // namespace zt::test
