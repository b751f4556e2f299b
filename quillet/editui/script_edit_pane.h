// CScriptEditPane: the edit page of the script tool: button bar, document editor over the compile
// log, and the hidden colour edit window with its gutter.
#pragma once

#include <cstdint>
#include <functional>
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
    // The editor opens the file, after its own question about a changed script unless the caller has
    // `settled` the edit already.
    int OpenInEditor(const std::string& path, bool settled = false);
    // The editor moves to the file the tool moves to (empty: no file): asks once about a changed
    // script, then reads the file. False, with all as it was (the edit and its modified mark too),
    // when the file cannot be held (said before the question), the question was cancelled, its save
    // failed or the file could not be read.
    bool MoveTo(const std::string& path);
    // 1 when the editor wrote its text to the file it holds; never to another file.
    int SaveEditor();
    // The file the editor holds, as the document keeps it; "NULL" for none.
    std::string path() const;
    // The editor's own New and Open go to the handler (an empty path is New), which moves the tool.
    void SetEditorOpenHandler(std::function<void(const std::string&)> handler);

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
    CCompileLogWnd* log_ = nullptr;
    CEditorHostDlg* editorHost_ = nullptr;
    CSplitPairWnd* splitPair_ = nullptr;
    std::unique_ptr<tessel::CSplitterBar> splitter_;
};

}  // namespace quillet
