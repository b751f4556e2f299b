// The function tree dialog: the functions of a file as a tree from the parent and own ids of their
// titles; selecting one lists its lines and comments, a double click sends it with a progress bar
// while the capture engine's preview is held, and a selected line shows its register's help.
#pragma once

#include <string>
#include <vector>

#include "plinth/register_files.h"
#include "tessel/funcdlg/func_dlg_base.h"

class QCheckBox;
class QFrame;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessel {
class CIconListBox;
class CStatusProgressBar;
}

class CFuncCtrlTreeDlg : public tessel::funcdlg::FuncDlgBase {
public:
    static constexpr int kTemplate = 1007;
    static constexpr char kVersion[] = " v2.0.3";
    static constexpr platform::WParam kRunFunction = 32;
    static constexpr platform::WParam kRegisterSelected = 0x4000;

    // The dialog's lifetime is its window's (see CFuncCtrlDlg). Mode 0 makes the desktop the parent
    // window; the given parent stays the owner.
    static CFuncCtrlTreeDlg* CreateModeless(platform::WindowHandle parent, const std::string& file, int displayFlag,
                                            int mode);
    // The register-table opener's layout: parent the desktop, owner the host.
    static CFuncCtrlTreeDlg* CreateForTable(platform::WindowHandle host, const std::string& file, int displayFlag);
    void SetFile(const std::string& path);

    int currentChapter() const { return currentChapter_; }
    const std::vector<RegFuncItem>& items() const { return items_; }
    const std::string& helpPath() const { return helpPath_; }

    void OnRefresh();
    void ShowFunction(int chapter);
    void SendFunction();
    void RunFunction(int chapter);
    // A line chosen in the register lines: its help, and when `write` is set the line is written first.
    void OnRegisterSelected(bool write);
    void DropFiles(const std::vector<std::string>& paths);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;
    void onCommand(int id) override;

protected:
    void sendCloseNotice() override;
    void onKeepReadingTick() override;
    void setDisplayFlag(int flag) override;
    void readRegisterValue() override;
    bool checksDisplayMode() const override { return false; }
    bool checksTopFocus() const override { return false; }
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CFuncCtrlTreeDlg(QWidget* parent, const std::string& file, int displayFlag, bool table);
    void initialise();
    void buildTree();
    void clearComments();
    void showBanner(const char* secondLine);
    void setProgress(int position);
    void layoutControls(int cx, int cy);

    bool table_;
    std::string helpPath_;
    std::vector<RegFuncItem> items_;
    int currentChapter_ = 0;
    std::vector<std::string> chapterLines_;
    int bw_;
    int bh_;
    QTreeWidget* tree_;
    tessel::CIconListBox* comments_;
    QPushButton* refresh_;
    QPushButton* modify_;
    QPushButton* handOver_;
    QFrame* frames_[4];
    // The register lines ("Reg write" check box 1026 over the list).
    QWidget* regPane_;
    QCheckBox* regWrite_;
    QListWidget* regLines_;
    QSplitter* splitter1_ = nullptr;
    QSplitter* splitter2_ = nullptr;
    tessel::CStatusProgressBar* progress_ = nullptr;
};
