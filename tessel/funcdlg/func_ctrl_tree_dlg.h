// The function tree dialog: the functions of a file as a tree from the parent and own ids of their
// titles; selecting one lists its lines and comments, a double click sends it with a progress bar
// while the capture engine's preview is held, and a selected line shows its register's help.
#pragma once

#include <string>
#include <vector>

#include <QIcon>

#include "plinth/register_files.h"
#include "tessel/funcdlg/func_dlg_base.h"

class QFrame;
class QPushButton;
class QTreeWidget;

namespace tessel {
class CIconListBox;
class CRegWriteWnd;
class CSkinImageButton;
class CSplitterBar;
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
    // The "Reg write" window with the current function's lines; null when it could not be made.
    tessel::CRegWriteWnd* registerWindow() const { return regWnd_; }
    tessel::CSplitterBar* treeSplitter() const { return splitter1_; }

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
    void createSplitters();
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
    // Image 0 of the tree's strip, image 1 while selected.
    QIcon treeIcon_;
    tessel::CIconListBox* comments_;
    tessel::CSkinImageButton* refresh_;
    tessel::CSkinImageButton* modify_;
    QPushButton* handOver_;
    QFrame* frames_[4];
    tessel::CRegWriteWnd* regWnd_ = nullptr;
    // Splitter 1 holds the tree and the register window; splitter 2 holds splitter 1 over the comments.
    tessel::CSplitterBar* splitter1_ = nullptr;
    tessel::CSplitterBar* splitter2_ = nullptr;
    tessel::CStatusProgressBar* progress_ = nullptr;
};
