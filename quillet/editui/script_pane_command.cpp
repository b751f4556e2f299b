// ScriptPaneCommand sending.
#include "quillet/editui/script_pane_command.h"

#include <QWidget>

#include "platform/qt/message_window.h"

namespace quillet {

// Finds a widget's message handle by a run-time cast to MessageWindow and sends pane commands
// through it.
platform::WindowHandle messageHandleOf(const QWidget* widget)
{
    const auto* window = dynamic_cast<const platform::MessageWindow*>(widget);
    return window ? window->messageHandle() : 0;
}

platform::LParam sendPaneCommand(const QWidget* target, platform::WParam code, platform::LParam lParam)
{
    const platform::WindowHandle handle = messageHandleOf(target);
    // A 0 can mean no handle or the window's own answer.
    return handle ? platform::sendMessage(handle, ScriptPaneCommand, code, lParam) : 0;
}

}  // namespace quillet
