// Enter and Esc in every dialog: one application event filter.
#include "platform/qt/dialog_keys.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace platform {

namespace {

// Qt's standard dialogs choose and move their default button themselves.
bool inStandardDialog(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const QDialogButtonBox*>(w) || qobject_cast<const QMessageBox*>(w)
            || qobject_cast<const QFileDialog*>(w) || qobject_cast<const QInputDialog*>(w)
            || qobject_cast<const QProgressDialog*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void noAutoDefault(QPushButton* button)
{
    if (button->autoDefault() && !inStandardDialog(button))
        button->setAutoDefault(false);
}

class DialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt picks a default when a dialog is shown, among all its buttons, even those of hidden pages
        // not yet polished: the dialog's show comes first. A button made later is polished before
        // it can take the focus, which would make it the default too.
        if (event->type() == QEvent::Polish) {
            if (auto* button = qobject_cast<QPushButton*>(watched))
                noAutoDefault(button);
            return false;
        }
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    noAutoDefault(button);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Key presses reach a button only while it has the focus; Qt clicks only defaults.
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button == nullptr || inStandardDialog(button) || !button->isEnabled())
                return false;
            button->click();
            return true;
        }
        if (!key->matches(QKeySequence::Cancel))
            return false;
        // Key presses reach a dialog only when none of its children took them.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || inStandardDialog(dialog))
            return false;
        if (!dialog->isWindow()) {
            event->ignore();  // on to the window that holds the dialog
            return true;
        }
        if (dialog->isModal())
            return false;
        dialog->close();
        return true;
    }
};

}  // namespace

void installDialogKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new DialogKeys(app));
}

KeyTranslator::KeyTranslator(QWidget* scope, Translate translate)
    : QObject(scope), scope_(scope), translate_(std::move(translate))
{
    // Application filters run newest first, so this one sees the keys before the dialog keys do.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyTranslator::~KeyTranslator()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool KeyTranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != scope_ && !scope_->isAncestorOf(widget))
        return false;
    return translate_(*static_cast<QKeyEvent*>(event));
}

}  // namespace platform
