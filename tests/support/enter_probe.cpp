// Presses Enter in every edit of a window and records which buttons that clicked.
#include "tests/support/enter_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace zt::test {

namespace {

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

}  // namespace

std::vector<EnterPress> pressEnterInEveryEdit(QWidget* window, const QString& typed)
{
    std::vector<EnterPress> presses;
    QList<QPointer<QLineEdit>> edits;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        edits << edit;
    for (const QPointer<QLineEdit>& edit : edits) {
        if (!edit || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
            continue;
        EnterPress press;
        press.edit = edit;
        press.name = nameOf(edit);
        QList<QMetaObject::Connection> watches;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            watches << QObject::connect(button, &QAbstractButton::clicked, button,
                                        [&press, button] { press.clicked << nameOf(button); });
        edit->activateWindow();
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(typed);
        press.typed = typed;
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        for (const QMetaObject::Connection& c : watches)
            QObject::disconnect(c);
        press.after = edit ? edit->text() : QString();
        presses.push_back(press);
    }
    return presses;
}

}  // namespace zt::test
