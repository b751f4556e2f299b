// The script tool window: every pane of the tool, the script's tables and run options, the commands
// that compile and run the script, its settings and its close notice to the host.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/qt/message_window.h"
#include "quillet/plinth_register_bus.h"
#include "quillet/script_tool_commands.h"
#include "quillet/tool/script_tool_settings.h"

namespace tessel {
class CSplitterBar;
}

namespace quillet {

class CDefineTreePane;
class CDefinedRegPane;
class CListFilePane;
class CScriptTabPane;
class CSubDefinePane;

// ScriptToolMode: the full tool, or only the "Major Def" tree with "Send" and public entries.
enum ScriptToolMode { FullTool = 1, RestrictedTool = 2 };

class CScriptToolDlg : public QDialog, public platform::MessageWindow, public ScriptToolHost {
public:
    static constexpr const char* InitialCaption = "ZTScript [Ver 1.1.2]";

    CScriptToolDlg();
    ~CScriptToolDlg() override;

    // Keeps the file and the mode and builds the tool (hidden until shown).
    bool Create(const std::string& file, int option);

    // Moves all of the tool to the file: the question about a changed script once, the editor, the
    // title, the trees and the recent list. A file that cannot be read, a Cancel or a failed save
    // leave all of it as it was.
    void OpenFile(const std::string& file);
    // The editor's New: after the question, the tool holds no file.
    void NewFile();
    // A save gave the editor's text a name (Save As, or the Save of an untitled text): the tool moves to
    // that file with it, whatever the file lets it read afterwards.
    void FollowSavedFile(const std::string& file);
    // Files dropped on the window: one is opened, two or more are refused.
    void OnDropFiles(const std::vector<std::string>& paths);
    // Asks once about a changed script (Cancel compiles nothing), then compiles.
    void DefineCompile();
    void RefreshSubDefines();
    void Run(int toolMode);
    bool IsRunOptionFlagSet() { return commands_.runOptions().IsRunOptionFlagSet(); }

    void AddRecentFile(const std::string& file) { recent_.Add(file); }
    std::vector<std::string> FillRecentList() const { return recent_.Entries(); }
    void LoadSettings();
    void SaveSettings();
    std::string FormatRunOptions() { return commands_.runOptions().FormatRunOptions(); }
    void ParseRunOptions(const std::string& text, const std::string& fileName);

    int mode() const { return mode_; }
    const std::string& currentFile() const { return commands_.GetScriptPath(); }
    const RecentFiles& recentFiles() const { return recent_; }
    const std::filesystem::path& workingFolder() const { return workingFolder_; }
    ScriptToolCommands& commands() { return commands_; }
    CDefineTreePane* defineTreePane() const { return defineTreePane_; }
    CSubDefinePane* subDefinePane() const { return subDefinePane_; }
    CListFilePane* listFilePane() const { return listFilePane_; }
    CDefinedRegPane* definedRegPane() const { return definedRegPane_; }
    CScriptTabPane* tabPane() const { return tabPane_; }
    tessel::CSplitterBar* splitter(int which) const { return splitters_[static_cast<std::size_t>(which)]; }
    QWidget* rootWindow() const { return root_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;
    // The program's end asks about the edits, also while the window is hidden: its own close keeps them.
    bool queryEndSession() override;

    // What the passes and commands hand to the panes.
    bool hasTabPane() const override { return tabPane_ != nullptr; }
    void logError(const std::string& text, std::uint32_t colour) override;
    void loadScript(const std::string& path) override;
    void addListLine(const std::string& line) override;
    void messageBox(const std::string& text) override;
    void warningBox(const std::string& text) override;
    void clearList() override;
    void logCompileStart(const std::string& path) override;
    void logRunStart(const std::string& path) override;
    void logResult(int errors, int warnings) override;
    void showEditPage() override;
    void showMajorDefines() override;
    void showSubDefines() override;
    void outputFileWritten() override;
    void openInEditor(const std::string& path) override;

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void initialise(const std::string& file);
    bool createSplitters();
    void showTitle();

    PlinthRegisterBus bus_;
    std::filesystem::path workingFolder_;
    ScriptToolCommands commands_;
    int mode_ = FullTool;
    RecentFiles recent_;
    CDefineTreePane* defineTreePane_ = nullptr;
    CSubDefinePane* subDefinePane_ = nullptr;
    CListFilePane* listFilePane_ = nullptr;
    CDefinedRegPane* definedRegPane_ = nullptr;
    CScriptTabPane* tabPane_ = nullptr;
    // Sub-define, define, define-list and final splitter (children of the dialog or of each other).
    std::array<tessel::CSplitterBar*, ScriptToolSettings::SplitterCount> splitters_{};
    QWidget* root_ = nullptr;
    // The client size the tool is made at: every pane works at it.
    QSize createdSize_;
};

}  // namespace quillet
