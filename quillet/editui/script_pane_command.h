// ScriptPaneCommand: the WM_USER message by which the script tool's panes talk to their owners.
#pragma once

#include "platform/core/messages.h"

class QWidget;

namespace quillet {

constexpr unsigned ScriptPaneCommand = platform::WM_USER;
constexpr unsigned WM_COMMAND = 0x0111;

// The message handle of a widget that is a platform::MessageWindow; 0 for any other (or none).
platform::WindowHandle messageHandleOf(const QWidget* widget);

// Sends (never posts) ScriptPaneCommand with the code to the window; nothing when it is no
// message window. Returns the window's answer.
platform::LParam sendPaneCommand(const QWidget* target, platform::WParam code, platform::LParam lParam = 0);

}  // namespace quillet
