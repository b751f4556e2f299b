// The script tool window.
#include "quillet/tool/script_tool_dlg.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QResizeEvent>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/file_drop.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"
#include "plinth/plinth.h"
#include "quillet/editor_text_file.h"
#include "quillet/tool/define_tree_pane.h"
#include "quillet/tool/output_panes.h"
#include "quillet/tool/quillet_app.h"
#include "quillet/tool/script_tab_pane.h"
#include "tessel/ui/splitter_panel.h"

namespace quillet {

namespace {

constexpr int SplitterId = 1040;
// The least a splitter gives either of its panes, as a drag of its bar does.
constexpr int PaneMinimum = 48;
// Where each splitter divides its panes when the tool is made, in percent, in the order of
// ScriptToolSettings::Splitter.
constexpr std::array<int, ScriptToolSettings::SplitterCount> CreatedSplitPercents = {65, 65, 75, 60};

template <typename Pane>
Pane* createPane(Pane* pane, bool created)
{
    if (created)
        return pane;
    delete pane;
    return nullptr;
}

// A kept split position where it leaves both panes of the splitter, as the window opens, at least their
// least size (a position kept in a larger window may lie past this one's edge); else the splitter
// divides its panes as when it was made.
void applySplitPos(tessel::CSplitterBar& splitter, int pos, int createdPercent)
{
    splitter.SetSplitPos(pos);
    const tessel::SplitterPanes& panes = splitter.panes();
    const bool side = splitter.GetArrangement() == static_cast<int>(tessel::SplitArrangement::SideBySide);
    const int first = side ? panes.first.width() : panes.first.height();
    const int second = side ? panes.second.width() : panes.second.height();
    if (first < PaneMinimum || second < PaneMinimum)
        splitter.SetSplitPercent(createdPercent);
}

}  // namespace

CScriptToolDlg::CScriptToolDlg()
    : platform::MessageWindow(this), workingFolder_(std::filesystem::current_path()),
      commands_(&bus_, this, workingFolder_, ScriptScrambler::LoadTable())
{
    setObjectName("12000");
    setWindowTitle(InitialCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(platform::DialogUnits::of(*this).size(434, 277));
    createdSize_ = size();
}

CScriptToolDlg::~CScriptToolDlg() = default;

bool CScriptToolDlg::Create(const std::string& file, int option)
{
    mode_ = option;
    initialise(file);
    return true;
}

void CScriptToolDlg::initialise(const std::string& file)
{
    setAcceptDrops(true);
    InitRBUSDriverMaster(MasterInitCode);
    const bool fileGiven = !RecentFiles::IsEmptySlot(file);
    // A file that cannot be read is said once, by the open below.
    if (fileGiven && platform::readableFileError(file) == 0) {
        ScriptScrambler probe(ScriptScrambler::LoadTable(), [](const std::string& text) { platform::messageBox(text); });
        if (probe.IsScrambled(file) == 1)
            mode_ = RestrictedTool;
    }

    auto* defineTree = new CDefineTreePane;
    defineTreePane_ = createPane(defineTree, defineTree->Create(this, this, mode_));
    auto* subDefine = new CSubDefinePane;
    subDefinePane_ = createPane(subDefine, subDefine->Create(this));
    auto* listFile = new CListFilePane;
    listFilePane_ = createPane(listFile, listFile->Create(this));
    auto* definedReg = new CDefinedRegPane;
    definedRegPane_ = createPane(definedReg, definedReg->Create(this));
    auto* tab = new CScriptTabPane;
    tabPane_ = createPane(tab, tab->Create(this, workingFolder_));

    QWidget* const others[] = {subDefinePane_, listFilePane_, definedRegPane_, tabPane_};
    if (mode_ == FullTool) {
        for (QWidget* pane : others) {
            if (pane != nullptr)
                pane->show();
        }
        if (!createSplitters())
            return;
        root_ = splitters_[ScriptToolSettings::Final];
        LoadSettings();
    } else {
        if (mode_ == RestrictedTool) {
            for (QWidget* pane : others) {
                if (pane != nullptr)
                    pane->hide();
            }
            root_ = defineTreePane_;
            const QRect frame = platform::outerFrame(*this);
            platform::setFrameGeometry(*this, QRect(frame.left(), frame.top(), 240, frame.height()));
        }
        // Settings are not read: the run starts from the defaults (List and H/W, default options).
        if (listFilePane_ != nullptr)
            listFilePane_->SetRunOutputOptions(DefaultRunOutputs);
        ParseRunOptions("NULL", "NULL");
    }
    if (root_ != nullptr)
        root_->setGeometry(rect());
    if (tabPane_ != nullptr)
        tabPane_->SetEditorOpenHandler([this](const std::string& path) { path.empty() ? NewFile() : OpenFile(path); });
    if (fileGiven)
        OpenFile(file);
}

bool CScriptToolDlg::createSplitters()
{
    using tessel::CSplitterPanel;
    struct Spec {
        unsigned style;
        QWidget* first;
        QWidget* second;
    };
    for (auto& s : splitters_)
        s = new tessel::CSplitterBar;
    auto& sp = splitters_;
    const Spec specs[] = {
        {CSplitterPanel::kStackedStyle, definedRegPane_, subDefinePane_},
        {CSplitterPanel::kSideBySideStyle, defineTreePane_, sp[ScriptToolSettings::SubDefine]},
        {CSplitterPanel::kSideBySideStyle, sp[ScriptToolSettings::Define], listFilePane_},
        {CSplitterPanel::kStackedStyle, sp[ScriptToolSettings::DefineList], tabPane_},
    };
    for (std::size_t i = 0; i < splitters_.size(); ++i) {
        if (!splitters_[i]->CreateWithPanes(specs[i].style, this, specs[i].first, specs[i].second, SplitterId,
                                            QRect(0, 0, 100, 100), PaneMinimum, PaneMinimum)) {
            // What was not made has no owner yet.
            for (std::size_t j = i; j < splitters_.size(); ++j) {
                if (splitters_[j]->parentWidget() == nullptr)
                    delete splitters_[j];
                splitters_[j] = nullptr;
            }
            return false;
        }
        splitters_[i]->show();
        splitters_[i]->SetSplitPercent(CreatedSplitPercents[i]);
    }
    return true;
}

void CScriptToolDlg::OpenFile(const std::string& file)
{
    // Nothing moves before the file is known to be there and the editor holds it: a file that cannot be
    // read, or held as the text it is, is not worth the question, and a Cancel or a failed save leaves
    // the tool on its file. A scrambled script is run, never edited: the editor lets go of its file.
    const EditorTextFile read = readEditorTextFile(file);
    const bool scrambled = read.error == 0 && hasScrambledHeader(read.bytes);
    if (!read.held() && !scrambled) {
        platform::messageBox(read.failureText("Fail to open file " + file + "!"), {}, platform::MB_ICONWARNING);
        return;
    }
    if (tabPane_ != nullptr && !tabPane_->MoveScriptTo(scrambled ? std::string() : file))
        return;
    commands_.SetScriptPath(file);
    showTitle();
    DefineCompile();
    AddRecentFile(file);
}

void CScriptToolDlg::NewFile()
{
    if (tabPane_ != nullptr && !tabPane_->MoveScriptTo({}))
        return;
    commands_.ForgetScript();
    showTitle();
}

void CScriptToolDlg::FollowSavedFile(const std::string& file)
{
    // The save has made that the file: the title, the saves and Run name it from now on, so none of them
    // can write one file while another is shown, also one the tool cannot read back (the compile says
    // so, and the trees show nothing of the file before).
    commands_.SetScriptPath(file);
    showTitle();
    AddRecentFile(file);
    DefineCompile();
}

void CScriptToolDlg::showTitle()
{
    const std::string& file = commands_.GetScriptPath();
    setWindowTitle(RecentFiles::IsEmptySlot(file) ? QString::fromLatin1(InitialCaption)
                                                  : QString::fromStdString("ZTScript[V1.2.4] - " + file));
}

void CScriptToolDlg::DefineCompile()
{
    // One question for the whole compile, whichever file the editor shows: the passes then hand each
    // file they read to the editor without asking again.
    if (tabPane_ != nullptr && tabPane_->IsScriptModified()) {
        const std::string before = commands_.GetScriptPath();
        if (!tabPane_->SaveModifiedScript())
            return;
        // A Yes that named an untitled text has moved the tool to it, and compiled it there.
        if (commands_.GetScriptPath() != before)
            return;
    }
    commands_.DefineCompile();
}

void CScriptToolDlg::RefreshSubDefines()
{
    commands_.RefreshSubDefines();
}

void CScriptToolDlg::Run(int toolMode)
{
    bool compiled = false;
    if (tabPane_ != nullptr && tabPane_->IsScriptModified()) {
        const int answer = platform::messageBox(
            "The scripted was modified \nDo you want to Save and Complie before Run?", {}, platform::MB_YESNOCANCEL);
        if (answer == platform::IDCANCEL)
            return;
        if (answer == platform::IDYES) {
            // As Save && Compile: no file is made up for an edit that has none, and a script that could
            // not be saved is not run in its old state (the box has said why; the edit stays on screen).
            if (RecentFiles::IsEmptySlot(tabPane_->GetScriptFileName())) {
                platform::messageBox("Please Open file");
                return;
            }
            if (!tabPane_->SaveScript())
                return;
            platform::sendMessage(messageHandle(), ScriptPaneCommand, CmdSaveCompile, 0);
            compiled = true;
        }
    }
    if (tabPane_ != nullptr)
        tabPane_->GetRunOptions(commands_.runOptions());
    const int outputs = listFilePane_ != nullptr ? listFilePane_->GetRunOutputOptions() : 0;
    commands_.Run(toolMode, outputs, compiled);
}

void CScriptToolDlg::LoadSettings()
{
    ScriptToolSettings settings;
    settings.Load();
    recent_ = settings.recent;
    if (const auto placement = ParseWindowRect(settings.windowRect)) {
        // Kept from a run on another screen, maybe larger, or off this one, it still opens within this
        // one. Too small for the panes to work in (the editor page showing no line, buttons cut off), its
        // client area is at least as large as the tool is made.
        const QRect kept(placement->x, placement->y, placement->width, placement->height);
        const QMargins decoration = platform::expectedDecoration(*this);
        const QSize client = kept.marginsRemoved(decoration).size();
        if (client.width() >= createdSize_.width() && client.height() >= createdSize_.height())
            platform::placeWithinScreen(*this, kept);
        else
            platform::placeClientWithinScreen(*this, kept.topLeft(), client.expandedTo(createdSize_));
        if (root_ != nullptr)
            root_->setGeometry(rect());
        for (int which : {ScriptToolSettings::Final, ScriptToolSettings::DefineList, ScriptToolSettings::Define,
                          ScriptToolSettings::SubDefine}) {
            const int pos = settings.splitPositions[static_cast<std::size_t>(which)];
            if (pos != 0 && splitter(which) != nullptr)
                applySplitPos(*splitter(which), pos, CreatedSplitPercents[static_cast<std::size_t>(which)]);
        }
    }
    if (listFilePane_ != nullptr)
        listFilePane_->SetRunOutputOptions(settings.runningOption);
    ParseRunOptions(settings.runOptionText, settings.runOutputFile);
}

void CScriptToolDlg::SaveSettings()
{
    RunOptionRecord& record = commands_.runOptions();
    if (tabPane_ != nullptr)
        tabPane_->GetRunOptions(record);
    ScriptToolSettings settings;
    settings.recent = recent_;
    // The frame as the window system has it: placed by it, the next tool opens where this one is.
    const QRect frame = platform::outerFrame(*this);
    settings.windowRect = FormatWindowRect({frame.left(), frame.top(), frame.width(), frame.height()});
    for (std::size_t i = 0; i < splitters_.size(); ++i)
        settings.splitPositions[i] = splitters_[i] != nullptr ? splitters_[i]->GetSplitPos() : 0;
    settings.runOptionText = record.FormatRunOptions();
    settings.runOutputFile = record.outputFile;
    if (listFilePane_ != nullptr)
        settings.runningOption = listFilePane_->GetRunOutputOptions();
    settings.Save(listFilePane_ != nullptr);
}

void CScriptToolDlg::ParseRunOptions(const std::string& text, const std::string& fileName)
{
    RunOptionRecord& record = commands_.runOptions();
    record.ParseRunOptions(text, fileName, workingFolder_.string());
    if (tabPane_ != nullptr)
        tabPane_->SetRunOptions(record);
}

platform::LParam CScriptToolDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (msg == TreeItemNotify) {
        RefreshSubDefines();
        return 0;
    }
    if (msg != ScriptPaneCommand)
        return 0;
    switch (wParam) {
    case CmdSaveCompile:
    case CmdDefineCompile:
        DefineCompile();
        break;
    case CmdSaveAs:
        if (tabPane_ != nullptr && !RecentFiles::IsEmptySlot(tabPane_->GetScriptFileName()))
            FollowSavedFile(tabPane_->GetScriptFileName());
        break;
    case CmdRecentFile + 0:
    case CmdRecentFile + 1:
    case CmdRecentFile + 2:
    case CmdRecentFile + 3:
    case CmdRecentFile + 4:
    case CmdRecentFile + 5: {
        const std::string slot = recent_.slots[wParam - CmdRecentFile];
        if (!RecentFiles::IsEmptySlot(slot))
            OpenFile(slot);
        break;
    }
    case CmdRegisterHelp:
        if (tabPane_ != nullptr)
            SendPaneCommand(tabPane_->messageHandle(), CmdRegisterHelp, lParam);
        break;
    case CmdDump:
        commands_.DumpRegisters();
        break;
    case CmdCompare:
        commands_.CompareRegisters();
        break;
    default:
        break;
    }
    return 0;
}

bool CScriptToolDlg::queryEndSession()
{
    return tabPane_ == nullptr || tabPane_->SaveModified();
}

void CScriptToolDlg::logError(const std::string& text, std::uint32_t colour)
{
    if (tabPane_ != nullptr)
        tabPane_->LogError(text, colour);
}

void CScriptToolDlg::loadScript(const std::string& path)
{
    if (tabPane_ != nullptr)
        tabPane_->LoadScript(path);
}

void CScriptToolDlg::addListLine(const std::string& line)
{
    if (listFilePane_ != nullptr)
        listFilePane_->AddLine(line);
}

void CScriptToolDlg::messageBox(const std::string& text)
{
    platform::messageBox(text);
}

void CScriptToolDlg::warningBox(const std::string& text)
{
    platform::messageBox(text, {}, platform::MB_ICONWARNING);
}

void CScriptToolDlg::clearList()
{
    if (listFilePane_ != nullptr)
        listFilePane_->Clear();
}

void CScriptToolDlg::logCompileStart(const std::string& path)
{
    if (tabPane_ != nullptr)
        tabPane_->LogCompileStart(path);
}

void CScriptToolDlg::logRunStart(const std::string& path)
{
    if (tabPane_ != nullptr)
        tabPane_->LogRunStart(path);
}

void CScriptToolDlg::logResult(int errors, int warnings)
{
    if (tabPane_ != nullptr)
        tabPane_->LogResult(errors, warnings);
}

void CScriptToolDlg::showEditPage()
{
    if (tabPane_ != nullptr)
        tabPane_->ShowEditPage();
}

void CScriptToolDlg::showMajorDefines()
{
    if (defineTreePane_ == nullptr)
        return;
    if (mode_ == FullTool)
        defineTreePane_->ShowAll(commands_.majorDefines());
    else if (mode_ == RestrictedTool)
        defineTreePane_->ShowPublic(commands_.majorDefines());
}

void CScriptToolDlg::showSubDefines()
{
    if (subDefinePane_ != nullptr)
        subDefinePane_->Fill(commands_.subDefines());
    if (definedRegPane_ != nullptr)
        definedRegPane_->Fill(commands_.variables());
}

void CScriptToolDlg::outputFileWritten()
{
    if (tabPane_ != nullptr)
        SendPaneCommand(tabPane_->messageHandle(), CmdRunFileWritten);
}

void CScriptToolDlg::openInEditor(const std::string& path)
{
    platform::openInTextEditor(path);
}

void CScriptToolDlg::reject()
{
    close();  // Escape closes the way the close box does, so the host hears of it
}

void CScriptToolDlg::closeEvent(QCloseEvent* event)
{
    if (mode_ == FullTool)
        SaveSettings();
    const platform::WindowHandle host = libraryHostWindow();
    if (host != 0)
        platform::postMessage(host, WM_SCRIPT_TOOL_CLOSED, ScriptToolClosedCode, 0);
    event->accept();  // hidden, not destroyed
}

void CScriptToolDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (subDefinePane_ != nullptr && defineTreePane_ != nullptr && root_ != nullptr)
        root_->setGeometry(rect());
}

void CScriptToolDlg::keyPressEvent(QKeyEvent* event)
{
    if (tabPane_ != nullptr)
        tabPane_->forwardKey(event);
    QDialog::keyPressEvent(event);
}

void CScriptToolDlg::dragEnterEvent(QDragEnterEvent* event)
{
    platform::acceptFileDrag(event);
}

void CScriptToolDlg::dropEvent(QDropEvent* event)
{
    if (const auto files = platform::takeFileDrop(event, "Fail to open file ", "!", platform::MB_ICONWARNING))
        OnDropFiles(*files);
}

void CScriptToolDlg::OnDropFiles(const std::vector<std::string>& paths)
{
    if (paths.size() >= 2)
        platform::messageBox("Don't put 2 or more file at the same time");
    else if (paths.size() == 1)
        OpenFile(paths.front());
}

}  // namespace quillet
