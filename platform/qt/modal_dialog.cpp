// Running a dialog modally the way the original platform does.
#include "platform/qt/modal_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

namespace platform {

int runModal(QDialog& dialog)
{
    // Application-modal would block every other window, among them those the dialog opens for the user
    // to work with; the original platform disables the owner only.
    dialog.setWindowModality(Qt::WindowModal);
    QWidget* owner = dialog.parentWidget() ? nullptr : QApplication::activeWindow();
    if (owner && owner != &dialog && owner->windowHandle()) {
        // The owner without becoming the dialog's parent: the dialog's lifetime stays its caller's.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(owner->windowHandle());
    }
    return dialog.exec();
}

}  // namespace platform
