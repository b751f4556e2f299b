// The tab pane of the script tool.
#include "quillet/tool/script_tab_pane.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>

#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/reg_access_dlg.h"
#include "quillet/editui/script_edit_pane.h"
#include "quillet/tool/script_wizard_dlg.h"
#include "tessel/ui/control_notice.h"
#include "tessel/ui/skin_button_faces.h"
#include "tessel/ui/skin_image_button.h"
#include "tessel/ui/status_progress_bar.h"

namespace quillet {

// Shows one of three pages below a strip of buttons and stands between those pages and the tool
// window. Create builds the pages, the buttons and last the filler; from then on showPage moves
// current_, which resizing and forwarded keys follow. Some pane commands go up to the owner window
// and others down to a page, while the script, log and run option calls pass to the page
// concerned. The edit or run option page is null when its creation failed, and calls that need it
// then do nothing or return a fallback.
CScriptTabPane::CScriptTabPane() = default;
CScriptTabPane::~CScriptTabPane() = default;

// Fails only without a parent. An edit or run option page that cannot be made is deleted and the
// pane goes on without it, so its pointer must be tested before use.
bool CScriptTabPane::Create(QWidget* parent, const std::filesystem::path& workingFolder)
{
    if (!CreatePane(parent))
        return false;
    editPage_ = new CScriptEditPane;
    if (!editPage_->Create(this)) {
        delete editPage_;
        editPage_ = nullptr;
    }
    registerPage_ = new CRegAccessDlg;
    registerPage_->Create(this);
    runOptionPage_ = new CScriptWizardDlg;
    if (!runOptionPage_->Create(this, workingFolder)) {
        delete runOptionPage_;
        runOptionPage_ = nullptr;
    }
    for (QWidget* page : {static_cast<QWidget*>(editPage_), static_cast<QWidget*>(registerPage_),
                          static_cast<QWidget*>(runOptionPage_)}) {
        if (page != nullptr)
            page->hide();
    }
    // No geometry is set here: the page gets its place from resizeEvent or showPage. If the edit
    // page is null, no page shows until a button picks one.
    current_ = editPage_;
    if (current_ != nullptr)
        current_->show();

    struct Spec {
        int id;
        const char* windowText;
        const char* caption;
    };
    // The window text and the caption drawn on the face are separate because the first button's
    // two texts differ.
    const Spec specs[3] = {{RegisterButtonId, "RBUS Ctl", "RBUS Ctrl"},
                           {EditButtonId, "Edit", "Edit"},
                           {RunOptionButtonId, "Run Option", "Run Option"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new tessel::CSkinImageButton(this);
        b->setObjectName(QString::number(specs[i].id));
        b->setText(specs[i].windowText);
        // Button i starts at 64 * i, so the third covers x 128 to 191 and the filler begins at
        // 192.
        b->setGeometry(ButtonWidth * i, 0, ButtonWidth, ButtonHeight);
        b->SetImage(tessel::CaptionedFace(QRect(0, 0, ButtonWidth, ButtonHeight), specs[i].caption, 10));
        b->show();
        buttons_[i] = b;
    }
    filler_ = new tessel::CTwoToneStatic(this);
    filler_->setObjectName(QString::number(RegisterButtonId));
    filler_->show();
    return true;
}

void CScriptTabPane::resizeEvent(QResizeEvent* event)
{
    ScriptPane::resizeEvent(event);
    // The filler is the last child made, so null means Create has not finished; the show in
    // CreatePane can already bring a resize by then.
    if (filler_ == nullptr)
        return;
    // The clamp keeps a pane narrower than the 192 pixel strip from giving a negative width; at
    // width 500 the filler gets 308.
    filler_->setGeometry(3 * ButtonWidth, 0, std::max(0, width() - 3 * ButtonWidth), ButtonHeight);
    if (current_ != nullptr)
        current_->setGeometry(0, ButtonHeight, width(), std::max(0, height() - ButtonHeight));
}

void CScriptTabPane::ShowEditPage()
{
    showPage(editPage_);
}

// A null page leaves the current one on screen, so the button of a page that was not made has no
// effect.
void CScriptTabPane::showPage(QWidget* page)
{
    if (page == nullptr)
        return;
    for (QWidget* p : {static_cast<QWidget*>(editPage_), static_cast<QWidget*>(registerPage_),
                       static_cast<QWidget*>(runOptionPage_)}) {
        if (p != nullptr && p != page)
            p->hide();
    }
    current_ = page;
    // resizeEvent sizes the current page alone, so a page that was hidden during a resize still
    // has its old geometry and needs the new one here.
    current_->setGeometry(0, ButtonHeight, width(), std::max(0, height() - ButtonHeight));
    current_->show();
}

void CScriptTabPane::OnPageButton(int id)
{
    switch (id) {
    case EditButtonId:
        showPage(editPage_);
        break;
    case RegisterButtonId:
        showPage(registerPage_);
        break;
    case RunOptionButtonId:
        showPage(runOptionPage_);
        break;
    // The accepted id range is wider than the three buttons: 1057 and 1060 to 1064 end here and
    // just show the current page again.
    default:
        showPage(current_);
        break;
    }
}

platform::LParam CScriptTabPane::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == tessel::WM_COMMAND) {
        // The id is the low 16 bits; the upper bits are masked off, so 0x00010422 gives 0x0422,
        // which is 1058, the edit button.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id >= 1056 && id <= 1064)
            OnPageButton(id);
        return 0;
    }
    return ScriptPane::handleMessage(msg, wParam, lParam);
}

void CScriptTabPane::forwardKey(QKeyEvent* event)
{
    // A key the page leaves alone comes back up through its parents to the tool window.
    if (current_ == nullptr || forwarding_)
        return;
    forwarding_ = true;
    // The page gets its own event, so whether it accepts the key does not change the original,
    // which the tool window still passes to QDialog afterwards.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<ushort>(event->count()));
    QCoreApplication::sendEvent(current_, &copy);
    forwarding_ = false;
}

void CScriptTabPane::onCommand(platform::WParam code, platform::LParam lParam)
{
    switch (code) {
    case CmdSaveCompile:
    case CmdSaveAs:
    case CmdDump:
    case CmdCompare:
        // These go to the window recorded at creation, which stays right when a splitter becomes
        // the parent. On CmdSaveAs the tool window asks GetScriptFileName for the name, so the
        // edit page must already hold the new path.
        SendPaneCommand(ownerWindow(), code, 0);
        break;
    case CmdRegisterHelp:
        if (registerPage_ != nullptr)
            SendPaneCommand(registerPage_->messageHandle(), code, lParam);
        break;
    case CmdRunFileWritten:
        if (runOptionPage_ != nullptr)
            SendPaneCommand(runOptionPage_->messageHandle(), code, 0);
        break;
    default:
        break;
    }
}

std::string CScriptTabPane::GetScriptFileName() const
{
    // Without an edit page the result is the text "NULL", not an empty string; the tool window
    // tests names with RecentFiles::IsEmptySlot.
    return editPage_ != nullptr ? editPage_->path() : std::string("NULL");
}

bool CScriptTabPane::IsScriptModified() const
{
    return editPage_ != nullptr && editPage_->IsEditorModified();
}

bool CScriptTabPane::SaveModified()
{
    // The run option page's editor holds the output file, which a user may edit and save too.
    for (CEditorHostDlg* editor : {editPage_ != nullptr ? editPage_->editorHost() : nullptr,
                                   runOptionPage_ != nullptr ? runOptionPage_->editor() : nullptr}) {
        if (editor != nullptr && !editor->SaveModified())
            return false;
    }
    return true;
}

bool CScriptTabPane::SaveModifiedScript()
{
    CEditorHostDlg* editor = editPage_ != nullptr ? editPage_->editorHost() : nullptr;
    // No editor means nothing to lose, so the answer is true and the caller may go on.
    return editor == nullptr || editor->SaveModified();
}

void CScriptTabPane::LoadScript(const std::string& file)
{
    if (editPage_ != nullptr)
        editPage_->OpenInEditor(file, true);
}

bool CScriptTabPane::MoveScriptTo(const std::string& file)
{
    return editPage_ == nullptr || editPage_->MoveTo(file);
}

bool CScriptTabPane::SaveScript()
{
    // Without an edit page this is false, unlike SaveModifiedScript and MoveScriptTo: Run goes on
    // after a Yes only if the script was really written.
    return editPage_ != nullptr && editPage_->SaveEditor() != 0;
}

// Call it after Create: with no edit page yet the handler is dropped, not kept for later.
void CScriptTabPane::SetEditorOpenHandler(std::function<void(const std::string&)> handler)
{
    if (editPage_ != nullptr)
        editPage_->SetEditorOpenHandler(std::move(handler));
}

// The log belongs to the edit page, so without that page the log calls here and below lose their
// text.
void CScriptTabPane::ClearLog()
{
    if (editPage_ != nullptr)
        editPage_->ClearCompileLog();
}

void CScriptTabPane::LogLine(const std::string& text)
{
    if (editPage_ != nullptr)
        editPage_->AddLogLine(text);
}

void CScriptTabPane::LogError(const std::string& text, std::uint32_t colour)
{
    if (editPage_ != nullptr)
        editPage_->AddCompileMessage(text, colour);
}

void CScriptTabPane::LogCompileStart(const std::string& file)
{
    if (editPage_ != nullptr)
        editPage_->LogCompileStart(file);
}

void CScriptTabPane::LogRunStart(const std::string& file)
{
    if (editPage_ != nullptr)
        editPage_->LogRunStart(file);
}

void CScriptTabPane::LogResult(int errors, int warnings)
{
    if (editPage_ != nullptr)
        editPage_->LogResult(errors, warnings);
}

void CScriptTabPane::GetRunOptions(RunOptionRecord& record)
{
    // Without the page the record keeps the values it came with, and the tool window runs or saves
    // with those.
    if (runOptionPage_ != nullptr)
        runOptionPage_->GetOptions(record);
}

void CScriptTabPane::SetRunOptions(const RunOptionRecord& record)
{
    if (runOptionPage_ != nullptr)
        runOptionPage_->SetOptions(record);
}

}  // namespace quillet
