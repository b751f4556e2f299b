// How the library's exports create, place and show the function dialogs and file list panels.
#include "tessel/funcdlg/func_dlg_openers.h"

#include <algorithm>

#include <QApplication>
#include <QThread>

#include "platform/qt/message_window.h"
#include "platform/qt/screen_fit.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tessel/funcdlg/func_ctrl_bars_dlg.h"
#include "tessel/funcdlg/func_ctrl_slider_dlg.h"
#include "tessel/funcdlg/func_ctrl_tree_dlg.h"
#include "tessel/funcdlg/reg_file_list_dlg.h"

namespace tessel::funcdlg {

namespace {

// Each opener hands its steps to guarded, which refuses to run off the UI thread and turns an
// exception into a zero handle. Inside, the dialog or panel is created from a parent handle that
// may be 0, then given its owner and its child or top-level state, placed, and shown. Reparenting
// comes before showing, because Qt hides a widget when its parent changes. The result is the
// message handle by which the host addresses the window later. The openers keep no state between
// calls.
QWidget* windowOf(WindowHandle handle)
{
    return handle ? platform::widgetFromHandle(handle) : nullptr;
}

// Mode 1 makes the dialog a child of its parent (top-level flag 0); any other mode leaves an owned
// top-level window (flag 1).
void applyMode(FuncDlgBase& dialog, int mode)
{
    if (mode == 1)
        dialog.makeChild();
    else
        dialog.makeTopLevel();
}

// Owner, mode, name, home position and notify id; then shown at (x, y). A dialog to `detach` (a
// top-level window without a parent whatever the mode) leaves its parent before it first shows:
// reparenting hides a shown window and shows it again, and a window manager still mapping the first
// showing may take the hiding for the last word and withdraw the window.
void placeOwned(FuncDlgBase& dialog, WindowHandle owner, const std::string* name, int mode, int x, int y,
                int notifyId, bool detach = false)
{
    dialog.setOwner(owner);
    applyMode(dialog, mode);
    // Comes after applyMode because detaching leaves the top-level flag alone: with mode 1 the
    // dialog ends up without a parent while its flag still reads 0.
    if (detach)
        dialog.detachFromParent();
    // A null name keeps whatever name the dialog got when it was created.
    if (name)
        dialog.setName(*name);
    // The home position takes the coordinates as asked for, while showAt may shift a top-level
    // dialog to keep it on the screen.
    dialog.setHomePosition(x, y);
    dialog.showAt(x, y);
    // Set after the showing, so code that runs during showAt still sees the earlier id.
    dialog.setNotifyId(notifyId);
}

// No exception leaves an export.
template <typename Open>
WindowHandle guarded(Open open)
{
    // Tested before the body runs, since Qt widgets may be made and used on the application's
    // thread alone.
    if (!onUiThread())
        return 0;
    try {
        return open();
    } catch (...) {
        return 0;
    }
}

// Returns the panel with owner and notify id set but not yet shown. With a parent it is reparented
// with Qt::Widget, which drops the window flags and embeds it in the host; since that hides a
// widget, callers call show afterwards. Without a parent it stays as CreateModeless made it.
CRegFileListDlg* createFileList(WindowHandle parent, WindowHandle owner, const std::string& listName, int notifyId)
{
    CRegFileListDlg* panel = CRegFileListDlg::CreateModeless(windowOf(parent), listName);
    panel->setOwner(owner);
    panel->setNotifyId(notifyId);
    if (QWidget* host = windowOf(parent))
        panel->setParent(host, Qt::Widget);
    return panel;
}

}  // namespace

bool onUiThread()
{
    // The null test comes first: before a QApplication exists there is no thread to compare with.
    return qApp && QThread::currentThread() == qApp->thread();
}

WindowHandle openFuncCtl(const std::string& file)
{
    return guarded([&] {
        // No parent, owner, mode, position or notify id is involved, so the dialog appears where
        // its own creation and the window system put it.
        CFuncCtrlDlg* dialog = CFuncCtrlDlg::CreateTopLevel(file);
        dialog->show();
        return dialog->messageHandle();
    });
}

WindowHandle openFuncCtl2(WindowHandle parent, const std::string& file, int flag, int mode)
{
    return guarded([&] {
        CFuncCtrlDlg* dialog = CFuncCtrlDlg::CreateModeless(windowOf(parent), file, flag, mode);
        // The mode is used twice, by the creation and here for the parent relation, and here
        // before the first show so that the window does not flicker through a reparenting.
        applyMode(*dialog, mode);
        dialog->show();
        return dialog->messageHandle();
    });
}

WindowHandle openFuncCtl4(WindowHandle parent, WindowHandle owner, const std::string& file, const std::string* name,
                          int flag, int mode, int x, int y, int notifyId)
{
    return guarded([&] {
        CFuncCtrlDlg* dialog = CFuncCtrlDlg::CreateModeless(windowOf(parent), file, flag, mode);
        // With a name the dialog is a top-level window whatever the mode; its flag stays as set.
        placeOwned(*dialog, owner, name, mode, x, y, notifyId, name != nullptr);
        return dialog->messageHandle();
    });
}

WindowHandle openFuncCtl5(WindowHandle parent, WindowHandle owner, const std::string& file, int flag, int mode,
                          const WinRect* rect, int notifyId)
{
    return guarded([&] {
        CFuncCtrlDlg* dialog = CFuncCtrlDlg::CreateModeless(windowOf(parent), file, flag, mode);
        dialog->setOwner(owner);
        applyMode(*dialog, mode);
        // Placed before it shows, so that it shows once where it goes. The rectangle spans windows
        // (the host's, a panel and its docking window): it is the dialog's outer frame.
        if (rect) {
            // The home position keeps the rectangle's corner as given, even if fitting to the
            // screen moves the frame.
            dialog->setHomePosition(rect->left, rect->top);
            // Edges become a size of at least 1 by 1: left 100, top 50, right 100, bottom 300
            // gives 1 by 250, so crossed or equal edges still leave a valid frame.
            platform::placeWithinScreen(*dialog, QRect(rect->left, rect->top, std::max(rect->right - rect->left, 1),
                                                       std::max(rect->bottom - rect->top, 1)));
        }
        dialog->show();
        dialog->setNotifyId(notifyId);
        return dialog->messageHandle();
    });
}

WindowHandle openFuncCtlN(WindowHandle parent, WindowHandle owner, const std::string& file, int flag, int mode,
                          int notifyId)
{
    return guarded([&] {
        CFuncCtrlDlg* dialog = CFuncCtrlDlg::CreateModeless(windowOf(parent), file, flag, mode);
        dialog->setOwner(owner);
        // The dialog becomes a child whatever the mode says; mode reaches the creation alone.
        // There is no show call here, unlike in the other openers.
        dialog->makeChild();
        dialog->setNotifyId(notifyId);
        return dialog->messageHandle();
    });
}

WindowHandle openSliderCtl3(WindowHandle parent, const std::string& file, int flag, int mode, int x, int y)
{
    return guarded([&] {
        CFuncCtrlSliderDlg* dialog = CFuncCtrlSliderDlg::CreateModeless(windowOf(parent), file, flag, mode);
        // Neither an owner nor a notify id is set in this variant, so both keep the values from
        // creation.
        applyMode(*dialog, mode);
        dialog->setHomePosition(x, y);
        dialog->showAt(x, y);
        return dialog->messageHandle();
    });
}

WindowHandle openSliderCtl4(WindowHandle parent, WindowHandle owner, const std::string& file, const std::string* name,
                            int flag, int mode, int x, int y, int notifyId)
{
    return guarded([&] {
        CFuncCtrlSliderDlg* dialog = CFuncCtrlSliderDlg::CreateModeless(windowOf(parent), file, flag, mode);
        // No detach argument is passed, so a name here just labels the dialog and the mode alone
        // decides its parent relation, unlike in openFuncCtl4.
        placeOwned(*dialog, owner, name, mode, x, y, notifyId);
        return dialog->messageHandle();
    });
}

WindowHandle openTreeCtl3(WindowHandle parent, const std::string& file, int flag, int mode, int x, int y)
{
    return guarded([&] {
        // The tree dialog takes the raw parent handle instead of a widget. The mode goes to the
        // creation and is not applied again here.
        CFuncCtrlTreeDlg* dialog = CFuncCtrlTreeDlg::CreateModeless(parent, file, flag, mode);
        dialog->setHomePosition(x, y);
        dialog->showAt(x, y);
        return dialog->messageHandle();
    });
}

WindowHandle openTreeCtl3a(const std::string& file, int flag, int mode, int x, int y)
{
    return guarded([&] {
        CFuncCtrlTreeDlg* dialog = CFuncCtrlTreeDlg::CreateModeless(0, file, flag, mode);
        // With parent handle 0 there is nothing to attach to, and then applyMode changes just the
        // top-level flag.
        applyMode(*dialog, mode);
        dialog->setHomePosition(x, y);
        dialog->showAt(x, y);
        return dialog->messageHandle();
    });
}

WindowHandle openTreeCtl4(WindowHandle parent, WindowHandle owner, const std::string& file, const std::string* name,
                          int flag, int mode, int x, int y, int notifyId)
{
    return guarded([&] {
        CFuncCtrlTreeDlg* dialog = CFuncCtrlTreeDlg::CreateModeless(parent, file, flag, mode);
        placeOwned(*dialog, owner, name, mode, x, y, notifyId);
        return dialog->messageHandle();
    });
}

WindowHandle openTreeEx(WindowHandle existing, WindowHandle host, const std::string& file, int flag)
{
    // The return type is spelled out because the returns differ in type: a literal 0 would
    // otherwise be deduced as int.
    return guarded([&]() -> WindowHandle {
        if (existing) {
            // The cast gives null both for a null widget and for a window of another class, so
            // either case returns 0 and no new dialog replaces it.
            auto* dialog = dynamic_cast<CFuncCtrlTreeDlg*>(windowOf(existing));
            if (!dialog)
                return 0;  // a stale or foreign handle
            // Reuse changes the file alone; host and flag play no part, and the caller gets its
            // own handle back.
            dialog->SetFile(file);
            return existing;
        }
        CFuncCtrlTreeDlg* dialog = CFuncCtrlTreeDlg::CreateForTable(host, file, flag);
        dialog->show();
        return dialog->messageHandle();
    });
}

WindowHandle openBars(WindowHandle parent, WindowHandle owner, const std::string& folder, int mode)
{
    return guarded([&] {
        CFuncCtrlBarsDlg* dialog = CFuncCtrlBarsDlg::CreateModeless(windowOf(parent), folder, mode);
        dialog->setOwner(owner);
        if (QWidget* host = windowOf(parent))
            dialog->setParent(host, Qt::Widget);
        // Fitted after the reparenting and before the show, so the dialog first appears at its
        // final place.
        platform::fitToScreen(*dialog);
        dialog->show();
        return dialog->messageHandle();
    });
}

WindowHandle openFileList(WindowHandle parent, WindowHandle owner, const std::string& listName, const WinRect* rect,
                          int height, int notifyId)
{
    return guarded([&] {
        CRegFileListDlg* panel = createFileList(parent, owner, listName, notifyId);
        if (rect) {
            // The stored rectangle keeps the four numbers as passed, although the placement below
            // reads them differently: (10, 20, 300, 40) with height 200 puts the client area at
            // (10, 40), 300 wide and 200 high.
            panel->setStoredRect(rect->left, rect->top, rect->right, rect->bottom);
            platform::placeClientWithinScreen(*panel, QPoint(rect->left, rect->bottom),
                QSize(std::max(rect->right, 1), std::max(height, 1)));
        }
        panel->show();
        return panel->messageHandle();
    });
}

WindowHandle openFileList1(WindowHandle parent, WindowHandle owner, const std::string& listName, int x, int y, int w,
                           int h, int extra, int notifyId)
{
    return guarded([&] {
        CRegFileListDlg* panel = createFileList(parent, owner, listName, notifyId);
        // Stores h without extra: h 200 and extra 30 store 200 but give a client height of 230.
        // Sizes below 1 are raised to 1 for the placement, not in the stored values.
        panel->setStoredRect(x, y, w, h);
        platform::placeClientWithinScreen(
            *panel, QPoint(x, y), QSize(std::max(w, 1), std::max(h + extra, 1)));
        panel->show();
        return panel->messageHandle();
    });
}

WindowHandle openFileList2(WindowHandle parent, WindowHandle owner, const std::string& listName, const WinRect* rect,
                           [[maybe_unused]] int height, int notifyId)
{
    return guarded([&] {
        CRegFileListDlg* panel = createFileList(parent, owner, listName, notifyId);
        panel->show();
        // Here the rectangle is just recorded, after the show; a null one leaves the stored
        // rectangle untouched.
        if (rect)
            panel->setStoredRect(rect->left, rect->top, rect->right, rect->bottom);
        return panel->messageHandle();
    });
}

}  // namespace tessel::funcdlg
