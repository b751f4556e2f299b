// Presses Enter in a window's edits or on one of its buttons and records which buttons that clicked.
#include "tests/support/enter_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace zt::test {

namespace {

// Sends Enter to edits or to one button and reports the buttons whose clicked signal fired
// meanwhile. Both probes hold a ClickWatch on the window around the key press and read its list
// after the event loop has turned. Names in the results come from the widget's object name, then
// its parent combo box's, then the button's text, then the class name.
QString nameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (const auto* combo = qobject_cast<const QComboBox*>(w->parentWidget()); combo && !combo->objectName().isEmpty())
        return combo->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return w->metaObject()->className();
}

// Records the buttons of a window that are clicked while it lives.
class ClickWatch {
public:
    explicit ClickWatch(QWidget* window)
    {
        // Only buttons that exist now are watched. Each button is also the connection's context,
        // so the connection goes when the button does.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            watches_ << QObject::connect(button, &QAbstractButton::clicked, button,
                                         [this, button] { clicked_ << nameOf(button); });
    }
    ~ClickWatch()
    {
        // The lambdas hold this, so they must be disconnected before the watch is gone.
        for (const QMetaObject::Connection& c : watches_)
            QObject::disconnect(c);
    }
    ClickWatch(const ClickWatch&) = delete;
    ClickWatch& operator=(const ClickWatch&) = delete;

    const QStringList& clicked() const { return clicked_; }

private:
    QList<QMetaObject::Connection> watches_;
    QStringList clicked_;
};

}  // namespace

std::vector<EnterPress> pressEnterInEveryEdit(QWidget* window, const QString& typed)
{
    std::vector<EnterPress> presses;
    // An Enter may run code that deletes other edits of the window; QPointer turns null then, and
    // the loop skips those.
    QList<QPointer<QLineEdit>> edits;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        edits << edit;
    for (const QPointer<QLineEdit>& edit : edits) {
        // Checked at each edit's turn, so one that an earlier Enter hid or disabled is left out.
        if (!edit || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
            continue;
        EnterPress press;
        press.edit = edit;
        press.name = nameOf(edit);
        {
            // A new watch for each edit keeps its clicks apart from those of the edits before it.
            const ClickWatch watch(window);
            edit->activateWindow();
            edit->setFocus(Qt::OtherFocusReason);
            edit->setText(typed);
            press.typed = typed;
            QTest::keyClick(edit, Qt::Key_Return);
            QApplication::processEvents();
            press.clicked = watch.clicked();
        }
        // The Enter may have deleted this edit too, which leaves the text empty.
        press.after = edit ? edit->text() : QString();
        presses.push_back(press);
    }
    return presses;
}

QStringList pressEnterOnButton(QPushButton* button, Qt::Key key)
{
    const ClickWatch watch(button->window());
    button->activateWindow();
    button->setFocus(Qt::OtherFocusReason);
    // Qt reports the keypad's Enter with KeypadModifier, so the simulated key carries it as well.
    QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::processEvents();
    return watch.clicked();
}

}  // namespace zt::test
