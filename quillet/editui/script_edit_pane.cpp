// The script edit pane.
#include "quillet/editui/script_edit_pane.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_dialog.h"
#include "quillet/edit/color_edit_model.h"
#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/compile_log_wnd.h"
#include "quillet/editui/edit_button_bar.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/line_number_static.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/editui/page_column.h"
#include "quillet/editui/pane_window.h"
#include "quillet/editui/script_pane_command.h"
#include "quillet/editui/script_rich_edit.h"
#include "quillet/editui/split_pair_wnd.h"
#include "quillet/editui/ui_colours.h"
#include "quillet/script_scrambler.h"
#include "tessel/ui/splitter_panel.h"

namespace quillet {

namespace {

// The line count and first visible line the gutter was last given (one pair for the module).
int gGutterLineCount = -1;
int gGutterFirstLine = -1;

constexpr int kColorEditId = 12050;

}  // namespace

CScriptEditPane::CScriptEditPane() : MessageWindow(this, false) {}

CScriptEditPane::~CScriptEditPane() = default;

bool CScriptEditPane::Create(QWidget* parent)
{
    parent_ = parent;
    if (!createPaneWindow(this, parent))
        return false;
    createChildren();
    return true;
}

void CScriptEditPane::createChildren()
{
    buttonBar_ = new CEditButtonBar();
    buttonBar_->Create(this);
    // The bar's buttons reach down to "Select All"; the filler below them is no control.
    barColumn_ = new PageColumn(GetButtonBarHeight(), 5 * CEditButtonBar::kButtonHeight, this, buttonBar_);
    log_ = new CCompileLogWnd();
    log_->Create(this);

    richEdit_ = new CScriptRichEdit(this);
    richEdit_->setGeometry(0, 0, 100, 100);

    colorEditor_ = new ColorEditWnd(this, QRect(0, 0, 100, 100), kColorEditId, 4, 100, QStringLiteral("Courier New"),
                                    true);
    colorEditor_->AddCharSpacing(2);
    colorEditor_->SetColorizer(&colorizer_);
    colorEditor_->SetSelectionBkColor(0x000000);
    colorEditor_->SetReadOnly(false);
    colorEditor_->EmptyUndoBuffer();
    colorizer_.AddKeywords(ScriptEditKeywords());
    colorEditor_->setFocus();

    gutter_ = new CLineNumberStatic(this);
    gutter_->show();
    gutter_->setEditor(colorEditor_);
    alignGutter();
    gutter_->setFont(paneFont());

    splitPair_ = new CSplitPairWnd();
    splitPair_->Create(this);
    splitPair_->SetPanes(gutter_, colorEditor_, 30, 0);

    editorHost_ = new CEditorHostDlg();
    editorHost_->Create(this);
    // A name a Save gave the untitled script (the editor's own, or a Yes to a save question) moves the
    // tool to it, as Save As does.
    editorHost_->hostWnd()->frame()->SetNamedHandler([this](const std::string&) { sendPaneCommand(parent_, 0x1003); });

    splitter_ = std::make_unique<tessel::CSplitterBar>();
    splitPair_->hide();
    splitter_->CreateWithPanes(tessel::CSplitterPanel::kStackedStyle, this, editorHost_, log_, 1040,
                               QRect(0, 0, 100, 100), 48, 48);
    splitter_->SetSplitPercent(70);
    richEdit_->hide();
}

bool CScriptEditPane::IsEditorModified() const
{
    return editorHost_ && editorHost_->IsModified();
}

int CScriptEditPane::OpenInEditor(const std::string& path, bool settled)
{
    if (editorHost_)
        editorHost_->OpenFile(path, settled);
    return 1;
}

bool CScriptEditPane::MoveTo(const std::string& path)
{
    // The editor's own open: a file it cannot hold is said before the question, and an edit let go at
    // the question stays, marked, until the new file is in.
    return !editorHost_ || editorHost_->OpenFile(path) != 0;
}

int CScriptEditPane::SaveEditor()
{
    const std::string file = path();
    return editorHost_ && file != "NULL" ? editorHost_->SaveFile(file) : 0;
}

std::string CScriptEditPane::path() const
{
    return editorHost_ && !editorHost_->path().empty() ? editorHost_->path() : std::string("NULL");
}

void CScriptEditPane::SetEditorOpenHandler(std::function<void(const std::string&)> handler)
{
    if (editorHost_)
        editorHost_->hostWnd()->frame()->SetOpenHandler(std::move(handler));
}

void CScriptEditPane::ClearCompileLog()
{
    if (log_)
        log_->Clear();
}

void CScriptEditPane::AddLogLine(const std::string& text)
{
    if (log_)
        log_->AddLogLine(text);
}

void CScriptEditPane::AddCompileMessage(const std::string& text, std::uint32_t colour)
{
    if (log_)
        log_->AddCompileMessage(text, colour);
}

void CScriptEditPane::LogRunStart(const std::string& file)
{
    if (log_)
        log_->LogRunStart(file);
}

void CScriptEditPane::LogCompileStart(const std::string& file)
{
    if (log_)
        log_->LogCompileStart(file);
}

void CScriptEditPane::LogResult(int errors, int warnings)
{
    if (log_)
        log_->LogResult(errors, warnings);
}

void CScriptEditPane::alignGutter()
{
    if (!colorEditor_ || !gutter_)
        return;
    const int count = colorEditor_->GetLineCount();
    const int first = colorEditor_->GetFirstVisibleLine();
    if (count == gGutterLineCount && first == gGutterFirstLine)
        return;
    gGutterLineCount = count;
    gGutterFirstLine = first;
    gutter_->SetLineRange(first, count - 1);
}

void CScriptEditPane::saveAndCompile()
{
    if (path() == "NULL") {
        platform::messageBox("Please Open file");
        return;
    }
    // A script that could not be written is not compiled in its old state.
    if (SaveEditor())
        sendPaneCommand(parent_, 0x1000);
}

void CScriptEditPane::saveAs()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.filter = QStringLiteral("ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||");
    const QString chosen = platform::chooseFile(request);
    if (chosen.isEmpty())
        return;
    // The editor takes the new name only once the edit is there: after a failed save every later save
    // still goes to the file the tool shows.
    if (editorHost_ && editorHost_->SaveFile(chosen.toStdString()))
        sendPaneCommand(parent_, 0x1003);
}

void CScriptEditPane::saveScrambled()
{
    const std::string file = path();
    if (file == "NULL") {
        platform::messageBox("Please Open file");
        return;
    }
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.filter = QStringLiteral("bin Files(*.bin) | *.bin; |ALL Files(*.*) | *.*; |");
    const QString chosen = platform::chooseFile(request);
    if (chosen.isEmpty())
        return;
    // The scrambled file always matches what is on screen.
    if (!SaveEditor())
        return;
    const ScriptScrambler scrambler(ScriptScrambler::LoadTable(),
                                    [](const std::string& text) { platform::messageBox(text); });
    scrambler.Write(file, chosen.toStdString());
}

platform::LParam CScriptEditPane::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg != ScriptPaneCommand)
        return 0;
    switch (wParam) {
    case 0x2000: alignGutter(); break;
    case 0x1000: saveAndCompile(); break;
    case 0x1002:
        if (path() == "NULL")
            platform::messageBox("Please Open file");
        else
            platform::openInTextEditor(path());
        break;
    case 0x1003: saveAs(); break;
    case 0x1004: saveScrambled(); break;
    case 0x1005:
        if (editorHost_)
            editorHost_->SendCommand(ID_EDIT_SELECT_ALL, 0);
        break;
    case 0x9000:
        if (editorHost_)
            editorHost_->SendCommand(static_cast<int>(kGoToLine), static_cast<int>(lParam));
        CLineNumberStatic::SetMarkedLine(static_cast<int>(lParam));
        break;
    default: break;
    }
    return 0;
}

void CScriptEditPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!buttonBar_ || !splitter_)
        return;
    richEdit_->hide();
    const int bar = barColumn_->place(height());
    splitter_->setGeometry(bar, 0, std::max(0, width() - bar), height());
}

void CScriptEditPane::keyPressEvent(QKeyEvent* event)
{
    // The key alone, as a sent key-down: no character is typed by it.
    if (colorEditor_)
        colorEditor_->KeyDown(event->key(), event->modifiers());
    if (editorHost_)
        editorHost_->ForwardKey(event->key(), event->modifiers());
    event->accept();
}

}  // namespace quillet
