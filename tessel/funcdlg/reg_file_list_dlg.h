// The register file list panel: up to eight remembered register files, each to view, send, open as
// functions in a function list dialog beside the panel, dump, keep or drop.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "platform/qt/message_window.h"
#include "tessel/funcdlg/reg_file_slots.h"

class QMenu;

namespace tessel {
class CNWListCtrl;
}

class CRegFileListDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 1005;
    static constexpr unsigned kAddNamedFile = 0x40A;
    static constexpr unsigned kHostMove = 0x411;
    static constexpr unsigned kFuncDlgClosed = 0x412;

    enum Command : int {
        ID_VIEW = 32777,
        ID_READ = 32779,
        ID_READ_WITH_COMP = 32780,
        ID_DELETE = 32781,
        ID_DELETE_ALL = 32782,
        ID_FUNC_EXE = 32783,
        ID_KEEP = 32784,
    };

    // The panel's lifetime is its window's: deleted when its window is closed (and with its parent).
    static CRegFileListDlg* CreateModeless(QWidget* parent, const std::string& listName);
    ~CRegFileListDlg() override;

    void setOwner(platform::WindowHandle owner) { owner_ = owner; }
    void setNotifyId(int id) { notifyId_ = id; }
    int notifyId() const { return notifyId_; }
    void setStoredRect(int left, int top, int right, int bottom);
    platform::WindowHandle functionDialog() const { return funcDlg_; }
    const tessel::funcdlg::RegFileSlots& fileSlots() const { return *slots_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void AddFile(const std::string& path);
    void OnAddNamedFile();
    void OnFuncExe();
    void OnDblClick();
    void onCommand(int id);
    // Popup menu 1008; the caller shows and owns it.
    std::unique_ptr<QMenu> createPopupMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CRegFileListDlg(QWidget* parent, const std::string& listName);
    void refresh();
    // Every panel on this panel's table shows its change.
    void slotsChanged();
    // The slot of the first selected row; -1 when none is selected.
    int selectedSlot() const;
    // "Can not find the file" and the slot emptied when its file has vanished; true when it is there.
    bool checkSlotFile(int slot, bool clearStatus);
    // Where the function dialog stands: the panel's right edge, from the top of the docking window.
    QPoint functionDialogCorner() const;

    tessel::CNWListCtrl* list_;
    // Shared with the other panels of the process on the same list.
    std::shared_ptr<tessel::funcdlg::RegFileSlots> slots_;
    platform::WindowHandle owner_ = 0;
    int notifyId_ = -1;
    int stored_[4] = {0, 0, 0, 0};
    platform::WindowHandle funcDlg_ = 0;
    bool closed_ = false;
};

namespace tessel::funcdlg {

// The path the next 0x40A adds, shared by every panel of the process.
void setFileListName(const std::string& path);
std::string fileListName();

}  // namespace tessel::funcdlg
