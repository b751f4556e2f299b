// CScriptEditPane: the edit page of the script tool: button bar, document editor over the compile
// log, and the hidden colour edit window with its gutter.
#pragma once

#include <cstdint>
#include <string>

#include <QWidget>

#include "platform/qt/message_window.h"
#include "quillet/edit/line_colorizer.h"

namespace tessel {
class CSplitterBar;
}

namespace quillet {

class CCompileLogWnd;
class CEditButtonBar;
class CEditorHostDlg;
class CLineNumberStatic;
class PageColumn;
class CScriptRichEdit;
class CSplitPairWnd;
class ColorEditWnd;

// The thickness of a button bar.
constexpr int GetButtonBarHeight()
{
    return 60;
}

class CScriptEditPane : public QWidget, public platform::MessageWindow {
public:
    CScriptEditPane();
    ~CScriptEditPane() override;

    // The parent receives ScriptPaneCommand 0x1000 and 0x1003.
    bool Create(QWidget* parent);
    bool IsEditorModified() const;
    int OpenInEditor(const std::string& path);
    // Before the tool moves to `next`: asks about a changed script of another file. False when the
    // question was cancelled or the save failed (the edit stays); an edit let go asks no second time.
    bool SettleEditBefore(const std::string& next);
    // 1 when the editor wrote the file.
    int SaveEditor(const std::string& path);
    const std::string& path() const { return path_; }

    void ClearCompileLog();
    void AddLogLine(const std::string& text);
    void AddCompileMessage(const std::string& text, std::uint32_t colour);
    void LogRunStart(const std::string& file);
    void LogCompileStart(const std::string& file);
    void LogResult(int errors, int warnings);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    CEditButtonBar* buttonBar() const { return buttonBar_; }
    CCompileLogWnd* compileLog() const { return log_; }
    CEditorHostDlg* editorHost() const { return editorHost_; }
    ColorEditWnd* colorEditor() const { return colorEditor_; }
    CLineNumberStatic* gutter() const { return gutter_; }
    CScriptRichEdit* richEdit() const { return richEdit_; }
    tessel::CSplitterBar* splitter() const { return splitter_.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createChildren();
    void alignGutter();
    void saveAndCompile();
    void saveAs();
    void saveScrambled();

    QWidget* parent_ = nullptr;
    CScriptRichEdit* richEdit_ = nullptr;
    ColorEditWnd* colorEditor_ = nullptr;
    CScriptColorizer colorizer_;
    CEditButtonBar* buttonBar_ = nullptr;
    // Holds the button bar, which scrolls on a low pane.
    PageColumn* barColumn_ = nullptr;
    CLineNumberStatic* gutter_ = nullptr;
    std::string path_ = "NULL";
    CCompileLogWnd* log_ = nullptr;
    CEditorHostDlg* editorHost_ = nullptr;
    CSplitPairWnd* splitPair_ = nullptr;
    std::unique_ptr<tessel::CSplitterBar> splitter_;
};

}  // namespace quillet
