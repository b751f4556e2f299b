// Pane window creation.
#include "quillet/editui/pane_window.h"

#include <QWidget>

#include "platform/core/ui_hooks.h"

namespace quillet {

bool createPaneWindow(QWidget* pane, QWidget* parent)
{
    if (!pane || !parent) {
        platform::messageBox("dasfdsa");
        return false;
    }
    pane->setParent(parent);
    pane->setWindowTitle(QStringLiteral("Title"));
    pane->setObjectName(QStringLiteral("0"));
    pane->setGeometry(-1000, -1000, 0, 0);
    pane->show();
    return true;
}

}  // namespace quillet
