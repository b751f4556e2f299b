// The script tool's pane messages and the creation routine every pane shares.
#pragma once

#include <QWidget>

#include "platform/core/messages.h"
#include "platform/qt/message_window.h"
#include "quillet/editui/script_pane_command.h"

namespace quillet {

// From a define tree after the user ticked an item; lParam is the item's data.
constexpr unsigned TreeItemNotify = platform::WM_USER + 16;
// Posted to the host when the tool window closes.
constexpr unsigned WM_SCRIPT_TOOL_CLOSED = platform::WM_USER + 15;
constexpr platform::WParam ScriptToolClosedCode = 153;

enum PaneCommand : platform::WParam {
    CmdSaveCompile = 0x1000,
    CmdDefineCompile = 0x1001,
    CmdOpenNotepad = 0x1002,
    CmdSaveAs = 0x1003,
    CmdSaveScrambled = 0x1004,
    CmdSelectAll = 0x1005,
    CmdTextChanged = 0x2000,
    CmdRecentFile = 0x3000,  // + slot 0..5
    CmdListSelection = 0x4000,
    CmdRegisterHelp = 0x5000,
    CmdRunFileWritten = 0x6000,
    CmdDump = 0x7000,
    CmdCompare = 0x7001,
    CmdGoToLine = 0x9000,
};

// Sends a command to a window when it exists; 0 otherwise.
platform::LParam SendPaneCommand(platform::WindowHandle target, platform::WParam code, platform::LParam lParam = 0);

// A child window of the tool that receives the pane messages by its handle.
class ScriptPane : public QWidget, public platform::MessageWindow {
public:
    ScriptPane();

    // The common creation: a visible child of the parent titled "Title" with control id 0, at
    // (-1000, -1000, 0, 0) until its owner lays it out. Without a parent the box "dasfdsa" shows
    // and the pane is not created.
    bool CreatePane(QWidget* parent);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    // The window the pane reports to: its parent's message window at creation (a splitter may
    // become its parent widget later).
    platform::WindowHandle ownerWindow() const { return owner_; }
    virtual void onCommand(platform::WParam /*code*/, platform::LParam /*lParam*/) {}
    virtual void onTreeItemNotify(platform::LParam /*data*/) {}

private:
    platform::WindowHandle owner_ = 0;
};

// The message window a widget belongs to (itself or its nearest ancestor); 0 when none.
platform::WindowHandle MessageWindowOf(const QWidget* widget);

// The panes' font: Arial, height 14, weight 100.
QFont PaneFont();

}  // namespace quillet
