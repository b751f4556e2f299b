// The script page of the tab pane in its plain form: the script text above the compile log, the
// edit commands the page answers and the log lines the tool sends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillet/tool/script_pane.h"

class QListWidget;
class QPlainTextEdit;

namespace quillet {

// The script line a compile message names ("... at Line[12]"); nothing for other lines.
std::optional<int> MessageLine(const std::string& text);

class PlainScriptEditPage : public ScriptPane {
public:
    PlainScriptEditPage();
    bool Create(QWidget* parent) { return CreatePane(parent) && build(); }

    bool IsEditorModified() const;
    int OpenInEditor(const std::string& path);
    int SaveEditor(const std::string& path);
    const std::string& GetPath() const { return path_; }

    void ClearCompileLog();
    void AddLogLine(const std::string& text);
    void AddCompileMessage(const std::string& text, std::uint32_t colour);
    void LogCompileStart(const std::string& file);
    void LogRunStart(const std::string& file);
    void LogResult(int errors, int warnings);

    QPlainTextEdit* editor() const { return editor_; }
    QListWidget* log() const { return log_; }
    // The 1-based line of the caret.
    int caretLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void onCommand(platform::WParam code, platform::LParam lParam) override;

private:
    bool build();
    void goToLine(int line);

    std::string path_ = "NULL";
    bool crlf_ = true;
    QPlainTextEdit* editor_ = nullptr;
    QListWidget* log_ = nullptr;
};

}  // namespace quillet
