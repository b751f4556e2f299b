// The function list dialog: functions with their register line counts; a click lists a function's
// lines, a double click sends it, a click on a line writes that line.
#pragma once

#include <string>
#include <vector>

#include "tessel/funcdlg/func_dlg_base.h"

class QListWidget;
class QPushButton;

namespace tessel {
class CNWListCtrl;
}

class CFuncCtrlDlg : public tessel::funcdlg::FuncDlgBase {
public:
    static constexpr int kTemplate = 1000;
    static constexpr char kVersion[] = " v1.0.6";

    // The dialog's lifetime is its window's: it is deleted when its window is closed or destroyed
    // (and with its parent or owner window).
    static CFuncCtrlDlg* CreateTopLevel(const std::string& file);
    // A top-level window owned by the caller's window.
    static CFuncCtrlDlg* CreateOwned(platform::WindowHandle caller, const std::string& file, int displayFlag);
    static CFuncCtrlDlg* CreateModeless(QWidget* parent, const std::string& file, int displayFlag, int mode);

    int currentChapter() const { return currentChapter_; }
    const std::vector<std::string>& names() const { return names_; }
    int count() const { return count_; }
    // The window width at which the function list shows its columns whole with the current display
    // flag (the window manager's frame included where it is known).
    int widthForColumns();

    void OnClickFunction(int row);
    void OnDblClickFunction(int row);
    void OnRefresh();
    void OnRegisterSelected();

    void onCommand(int id) override;

protected:
    void setDisplayFlag(int flag) override;
    void onKeepReadingTick() override;
    void readRegisterValue() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CFuncCtrlDlg(QWidget* parent, const std::string& file, int displayFlag);
    void initialise(int mode);
    bool readFunctionList();
    void fillRows();
    void listChapter(int chapter);
    void layoutLists(int cx, int cy);
    void showPopupMenu(const QPoint& at);

    std::vector<std::string> names_;
    std::vector<int> lineCounts_;
    int count_ = 0;
    int currentChapter_ = 0;
    tessel::CNWListCtrl* functions_;
    QListWidget* registers_;
    QPushButton* refresh_;
    QPushButton* modify_;
    QPushButton* handOver_;
};
