// The tab pane of the script tool: the page buttons and the three pages (script edit, register
// access, run options), with the command routing between them and the tool window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "quillet/run_options.h"
#include "quillet/tool/script_pane.h"

namespace tessel {
class CSkinImageButton;
class CTwoToneStatic;
}  // namespace tessel

namespace quillet {

class CRegAccessDlg;
class CScriptEditPane;
class CScriptWizardDlg;

class CScriptTabPane : public ScriptPane {
public:
    enum Id { RegisterButtonId = 1056, EditButtonId = 1058, RunOptionButtonId = 1059 };
    static constexpr int ButtonWidth = 64;
    static constexpr int ButtonHeight = 24;

    CScriptTabPane();
    ~CScriptTabPane() override;
    bool Create(QWidget* parent, const std::filesystem::path& workingFolder);

    void ShowEditPage();
    std::string GetScriptFileName() const;
    bool IsScriptModified() const;
    // Asks about each page's changed document, the script's first: false at the first cancel, the
    // rest not asked.
    bool SaveModified();
    // Asks about the changed script alone: false when cancelled or its save failed.
    bool SaveModifiedScript();
    // The edit page's editor opens the file without asking: a compile, whose passes hand each file they
    // read, has asked about the edit once before.
    void LoadScript(const std::string& file);
    // See CScriptEditPane::MoveTo.
    bool MoveScriptTo(const std::string& file);
    // True when the edit page's editor wrote its file (a failed save has shown its box).
    bool SaveScript();
    // See CScriptEditPane::SetEditorOpenHandler.
    void SetEditorOpenHandler(std::function<void(const std::string&)> handler);

    void ClearLog();
    void LogLine(const std::string& text);
    void LogError(const std::string& text, std::uint32_t colour);
    void LogCompileStart(const std::string& file);
    void LogRunStart(const std::string& file);
    void LogResult(int errors, int warnings);

    void GetRunOptions(RunOptionRecord& record);
    void SetRunOptions(const RunOptionRecord& record);

    CScriptEditPane* editPage() const { return editPage_; }
    CRegAccessDlg* registerPage() const { return registerPage_; }
    CScriptWizardDlg* runOptionPage() const { return runOptionPage_; }
    QWidget* currentPage() const { return current_; }

    // A key pressed on the tool goes on to the current page.
    void forwardKey(QKeyEvent* event);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onCommand(platform::WParam code, platform::LParam lParam) override;

private:
    void showPage(QWidget* page);
    void OnPageButton(int id);

    CScriptEditPane* editPage_ = nullptr;
    CRegAccessDlg* registerPage_ = nullptr;
    CScriptWizardDlg* runOptionPage_ = nullptr;
    QWidget* current_ = nullptr;
    tessel::CSkinImageButton* buttons_[3] = {};  // "RBUS Ctl", "Edit", "Run Option" in strip order
    tessel::CTwoToneStatic* filler_ = nullptr;
    bool forwarding_ = false;
};

}  // namespace quillet
