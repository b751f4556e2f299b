// The script tool's pane messages and the creation routine every pane shares.
#include "quillet/tool/script_pane.h"

#include <QFont>

#include "platform/core/ui_hooks.h"
#include "platform/qt/logical_font.h"

namespace quillet {

// Carries command messages between the tool's windows by handle and does the part of creation that
// the panes have in common. A new pane records the message window its parent belongs to; messages
// sent to the pane later arrive in handleMessage, which hands them to the onCommand or
// onTreeItemNotify of the derived class.
platform::LParam SendPaneCommand(platform::WindowHandle target, platform::WParam code, platform::LParam lParam)
{
    if (target == 0 || !platform::isWindow(target))
        return 0;
    return platform::sendMessage(target, ScriptPaneCommand, code, lParam);
}

ScriptPane::ScriptPane() : platform::MessageWindow(this, false) {}

bool ScriptPane::CreatePane(QWidget* parent)
{
    if (parent == nullptr) {
        platform::messageBox("dasfdsa");
        return false;
    }
    // The walk starts at the parent because this pane is a message window too: started here, it
    // would find the pane itself.
    owner_ = MessageWindowOf(parent);
    setParent(parent);
    setWindowTitle("Title");
    setObjectName("0");
    setGeometry(-1000, -1000, 0, 0);
    show();
    return true;
}

platform::LParam ScriptPane::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == ScriptPaneCommand)
        onCommand(wParam, lParam);
    else if (msg == TreeItemNotify)
        onTreeItemNotify(lParam);
    return 0;
}

platform::WindowHandle MessageWindowOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* window = dynamic_cast<const platform::MessageWindow*>(w))
            return window->messageHandle();
    }
    return 0;
}

QFont PaneFont()
{
    return platform::logicalFont(QStringLiteral("Arial"), 14, 100);
}

}  // namespace quillet
