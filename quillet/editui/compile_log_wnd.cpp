// The compile log.
#include "quillet/editui/compile_log_wnd.h"

#include "quillet/editui/error_list_dlg.h"
#include "quillet/editui/pane_window.h"
#include "quillet/editui/script_pane_command.h"

namespace quillet {

// Shows the progress and outcome of compiles and runs in a child message list that fills the
// window. Create must succeed before text can appear, since the logging calls quietly do nothing
// while there is no list. A start call empties the list, lines and messages are then appended, and
// LogResult adds the verdict and the totals. In the other direction, a line jump sent by the list
// arrives in handleMessage and is passed on to the owner.
CCompileLogWnd::CCompileLogWnd() : MessageWindow(this, false) {}

CCompileLogWnd::~CCompileLogWnd() = default;

bool CCompileLogWnd::Create(QWidget* owner)
{
    if (!createPaneWindow(this, owner))
        return false;
    notify_ = owner;
    list_ = new CErrorListDlg();
    list_->Create(this);
    list_->setGeometry(rect());
    return true;
}

void CCompileLogWnd::Clear()
{
    if (list_)
        list_->Clear();
}

void CCompileLogWnd::AddLogLine(const std::string& text)
{
    if (list_)
        list_->AddLine(text);
}

void CCompileLogWnd::AddCompileMessage(const std::string& text, std::uint32_t colour)
{
    if (list_)
        list_->AddMessage(text, colour);
}

void CCompileLogWnd::LogCompileStart(const std::string& file)
{
    Clear();
    AddLogLine("ZTSCript Engine start compiling...........");
    AddLogLine("..now working on file[" + file + "]");
}

void CCompileLogWnd::LogRunStart(const std::string& file)
{
    Clear();
    AddLogLine("ZTSCript Engine start Register command processing..........");
    AddLogLine("..now working on file[" + file + "]");
}

void CCompileLogWnd::LogResult(int errors, int warnings)
{
    // Warnings do not affect the verdict: 0 errors with 3 warnings still logs success.
    AddLogLine(errors == 0 ? "[OK! Success]" : "[Fail]   ");
    AddLogLine("Total : [" + std::to_string(errors) + "] Errors [" + std::to_string(warnings) + "] Warnings");
}

platform::LParam CCompileLogWnd::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    // Only the line jump is relayed, with lParam carrying the line number unchanged; the result is
    // 0 for relayed and ignored messages alike.
    if (msg == ScriptPaneCommand && wParam == 0x9000 && notify_)
        sendPaneCommand(notify_, 0x9000, lParam);
    return 0;
}

void CCompileLogWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (list_)
        list_->setGeometry(rect());
}

}  // namespace quillet
