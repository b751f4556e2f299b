// The function tree dialog: the functions of a file as a tree from the parent and own ids of their
// titles; selecting one lists its lines and comments, a double click sends it with a progress bar
// while the capture engine's preview is held, and a selected line shows its register's help.
#include "tessel/funcdlg/func_ctrl_tree_dlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include "platform/core/file_replace.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/file_drop.h"
#include "platform/qt/message_window.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/func_tree_file.h"
#include "tessel/funcdlg/function_file.h"
#include "tessel/regctl/reg_write_wnd.h"
#include "tessel/regctl/regctl_images.h"
#include "tessel/ui/skin_button_faces.h"
#include "tessel/ui/skin_image_button.h"
#include "tessel/ui/splitter_panel.h"
#include "tessel/ui/status_progress_bar.h"
#include "tessel/ui/tip_list_box.h"

using namespace tessel::funcdlg;

namespace {

constexpr std::uint32_t kListBack = 0x4C2F1C;
constexpr std::uint32_t kBannerText = 0xA0A0A0;
constexpr std::uint32_t kHelpHeadText = 0x400000;
constexpr std::uint32_t kHelpHeadBack = 0x78FFFF;
// Height of the strip that layoutControls() keeps free at the bottom of the table layout for frame
// 0 and the progress bar in it.
constexpr int kBottomStrip = 22;

std::string helpPathFromSettings()
{
    // Without the setting the path becomes the plain text "NULL", which readRegisterHelp() later
    // receives like any other path.
    const auto value = platform::RegistryKey("Software\\Velkaro App\\ZTDB").getString("ZTSensorRegHelp");
    return value ? *value : "NULL";
}

// The face is drawn once for the given size, so layoutControls() must keep placing the button at
// that same size.
tessel::CSkinImageButton* skinnedButton(QWidget* parent, int id, const char* caption, const QSize& size,
                                        int textSize)
{
    auto* button = new tessel::CSkinImageButton(parent);
    button->setObjectName(QString::number(id));
    button->setText(caption);
    button->resize(size);
    button->SetImage(tessel::CaptionedFace(QRect(QPoint(0, 0), size), caption, textSize));
    return button;
}

}  // namespace

CFuncCtrlTreeDlg* CFuncCtrlTreeDlg::CreateModeless(platform::WindowHandle parent, const std::string& file,
                                                   int displayFlag, int mode)
{
    // Mode 0 or a null handle gives the dialog no Qt parent. The handle is still kept in owner_,
    // because sendCloseNotice() posts to it.
    QWidget* parentWindow = mode == 0 || !parent ? nullptr : platform::widgetFromHandle(parent);
    auto* dialog = new CFuncCtrlTreeDlg(parentWindow, file, displayFlag, false);
    dialog->owner_ = parent;
    dialog->initialise();
    return dialog;
}

CFuncCtrlTreeDlg* CFuncCtrlTreeDlg::CreateForTable(platform::WindowHandle host, const std::string& file,
                                                   int displayFlag)
{
    // With no Qt parent, Top Focus can only flip the topLevel_ flag set below; makeChild() and
    // makeTopLevel() return before they reparent anything.
    auto* dialog = new CFuncCtrlTreeDlg(nullptr, file, displayFlag, true);
    dialog->owner_ = host;
    dialog->topLevel_ = true;
    dialog->initialise();
    return dialog;
}

// Members are initialised in the order the header declares them, so bw_ and bh_ must stay declared
// ahead of refresh_ and modify_, whose size is taken from them: 80 by 24, or 114 by 28 in table
// layout.
CFuncCtrlTreeDlg::CFuncCtrlTreeDlg(QWidget* parent, const std::string& file, int displayFlag, bool table)
    : FuncDlgBase(parent, file, displayFlag),
      table_(table),
      bw_(table ? 114 : 80),
      bh_(table ? 28 : 24),
      tree_(new QTreeWidget(this)),
      comments_(new tessel::CIconListBox(this)),
      refresh_(skinnedButton(this, 1034, "Reflesh", QSize(bw_, bh_), table ? 12 : 10)),
      modify_(skinnedButton(this, 1035, "Modify", QSize(bw_, bh_), table ? 12 : 10)),
      handOver_(new QPushButton("ZTPhone", this))
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Function Ctrl");
    tree_->setObjectName("1039");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    comments_->setObjectName("1005");
    handOver_->setObjectName("1038");
    for (int i = 0; i < 4; ++i) {
        frames_[i] = new QFrame(this);
        frames_[i]->setObjectName(QString::number(1040 + i));
        // Black frames that fill the space around the buttons; 1040 holds the progress bar.
        frames_[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette black = frames_[i]->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        frames_[i]->setPalette(black);
    }
    resize(table ? 480 : 420, 360);

    // The item is null when nothing is current, as after the tree is cleared; the lines and
    // comments listed last then stay. Otherwise its user data is the chapter number that
    // buildTree() stored.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            ShowFunction(item->data(0, Qt::UserRole).toInt());
    });
    // SendFunction() takes no item: it sends currentChapter_, which the first press of the double
    // click has already set by making the item current.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { SendFunction(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The item under the pointer becomes current before the menu opens, so that Read Register
        // Value dumps the function that was clicked. Over empty space the current function stays.
        if (QTreeWidgetItem* item = tree_->itemAt(at))
            tree_->setCurrentItem(item);
        const std::unique_ptr<QMenu> menu = createPopupMenu();
        menu->exec(tree_->viewport()->mapToGlobal(at));
    });
    // The skinned buttons send their WM_COMMAND to the dialog themselves.
    connect(handOver_, &QPushButton::clicked, this, [this] { onCommand(1038); });
}

// The order matters. The icon must be ready before OnRefresh() puts it on the items, the register
// window must be made before the splitter that takes it as a pane, and the splitters must exist
// before layoutControls() does anything.
void CFuncCtrlTreeDlg::initialise()
{
    startUp();
    helpPath_ = helpPathFromSettings();
    auto regWnd = std::make_unique<tessel::CRegWriteWnd>();
    // Ownership is released only after Create() succeeds. Otherwise the unique_ptr deletes the
    // window and regWnd_ stays null, which is why the methods that call into it test it first.
    if (regWnd->Create(this, messageHandle()))
        regWnd_ = regWnd.release();
    treeIcon_ = QIcon(tessel::regctlListImage(1002, 0));
    treeIcon_.addPixmap(tessel::regctlListImage(1002, 1), QIcon::Selected);
    OnRefresh();
    // The display flag stays as given: the splitters that would show it do not exist yet.
    setFunctionCaption(kVersion);
    comments_->SetAppearance(kListBack, kListBack, 0xFFFFFF, 0xFF8E66, 16, 16);
    createSplitters();

    // A resize that came before the splitters existed was ignored, so the first layout is done by
    // hand. It also gives frame 0 its size before setProgress() creates the bar inside it.
    layoutControls(width(), height());
    handOver_->hide();  // the tree dialog offers no hand-over to the capture engine
    setProgress(100);
    keep_ = false;
    // Opened last: until then FuncDlgBase::setVisible() ignores requests to show, so a half-built
    // dialog can't appear.
    openShowGate();
}

// The inner splitter has to be made first, since the outer one takes it as its first pane. The
// start rectangle is only provisional; layoutControls() sizes the outer splitter.
void CFuncCtrlTreeDlg::createSplitters()
{
    constexpr int kSplitterId = 1040;
    const QRect start(0, 0, 100, 100);
    splitter1_ = new tessel::CSplitterBar;
    splitter1_->CreateWithPanes(table_ ? tessel::CSplitterPanel::kStackedStyle : tessel::CSplitterPanel::kSideBySideStyle,
                                this, tree_, regWnd_, kSplitterId, start, 48, 48);
    splitter1_->SetSplitPercent(table_ ? 50 : 76);
    splitter2_ = new tessel::CSplitterBar;
    splitter2_->CreateWithPanes(tessel::CSplitterPanel::kStackedStyle, this, splitter1_, comments_, kSplitterId, start,
                                48, 48);
    splitter2_->SetSplitPercent(table_ ? 80 : 75);
}

void CFuncCtrlTreeDlg::SetFile(const std::string& path)
{
    file_ = path;
    OnRefresh();
}

void CFuncCtrlTreeDlg::OnRefresh()
{
    // The tree is emptied before the file check, so a file that is gone leaves an empty tree and
    // not functions that can no longer be read.
    tree_->clear();
    items_.clear();
    if (!checkFileForRefresh())
        return;
    TreeItems read = readTreeItems(file_);
    // The file can pass the check and still fail to open; the message is shown and the tree is
    // built from whatever items came back.
    if (!read.opened)
        platform::messageBox("Can't find '" + file_ + "' file");
    items_ = std::move(read.items);
    buildTree();
    stopKeepReading();
}

void CFuncCtrlTreeDlg::buildTree()
{
    // Keeps the tree's signals from reaching ShowFunction() while the items are being inserted.
    const QSignalBlocker quiet(tree_);
    // Holds the widget item of each node at the node's own position, so parentNode can index it: a
    // node with parentNode 0 hangs under placed[0]. This needs every parent to come before its
    // children in the node list.
    std::vector<QTreeWidgetItem*> placed;
    // The full qualification is needed because this member function hides the free function of the
    // same name.
    for (const TreeNode& node : tessel::funcdlg::buildTree(items_)) {
        const RegFuncItem& item = items_[std::size_t(node.item)];
        QTreeWidgetItem* widgetItem = node.parentNode < 0 ? new QTreeWidgetItem(tree_)
                                                           : new QTreeWidgetItem(placed[std::size_t(node.parentNode)]);
        widgetItem->setText(0, QString::fromStdString(item.name.substr(0, kMaxTreeText)));
        // Chapters count from 1 and item indexes from 0, so index 0 is stored as chapter 1.
        // ShowFunction() gets this number, and sending and dumping use it through currentChapter_.
        widgetItem->setData(0, Qt::UserRole, item.index + 1);
        widgetItem->setIcon(0, treeIcon_);
        placed.push_back(widgetItem);
    }
}

// Reads the chapter from the file each time, so an edited file shows its new lines at the next
// selection. The lines are kept in chapterLines_ because SendFunction() passes their count on.
void CFuncCtrlTreeDlg::ShowFunction(int chapter)
{
    currentChapter_ = chapter;
    const ChapterContent content = readTreeChapter(file_, chapter);
    chapterLines_ = content.lines;
    if (regWnd_) {
        regWnd_->Clear();
        regWnd_->AddLines(chapterLines_);
    }
    clearComments();
    for (const std::string& comment : content.comments)
        comments_->AddItem(withoutLineEnd(comment), 0);
    if (content.comments.empty())
        showBanner("#     No Information for this Function           ");
}

void CFuncCtrlTreeDlg::clearComments()
{
    // Runs from the end because deleting an item shifts the ones after it; counting up would skip
    // every second item.
    for (int i = comments_->count() - 1; i >= 0; --i)
        comments_->DeleteItem(i);
}

void CFuncCtrlTreeDlg::showBanner(const char* secondLine)
{
    const std::string rule(55, '#');
    const std::string lines[] = {rule, secondLine, "#" + std::string(64, ' '),
                                 "#" + std::string(23, ' ') + "ZTFuncCtl(Ver1.0.6)" + std::string(7, ' '), rule};
    for (const std::string& line : lines)
        comments_->AddItemEx(line, 0, kBannerText, kListBack);
}

void CFuncCtrlTreeDlg::setProgress(int position)
{
    // The bar is made on the first call, which initialise() makes with 100; later calls only move
    // it.
    if (!progress_) {
        progress_ = new tessel::CStatusProgressBar();
        progress_->CreateInWindow(frames_[0], 100, tessel::regctlImage(1006), false, nullptr, "", 0);
        progress_->SetRange(0, 100, 1, false, true);
    }
    progress_->SetPos(position, true);
}

void CFuncCtrlTreeDlg::SendFunction()
{
    // The queue is drained while sending: a second send waits for no one and is not started.
    if (busy())
        return;
    // Closing or destroying the dialog while this scope lives is only noted, and carried out when
    // the scope ends.
    BusyScope sending(*this);
    // Messages handled during the send can still delete the dialog, for instance along with its
    // parent, so the callback reaches it only through a guarded pointer.
    QPointer<CFuncCtrlTreeDlg> self(this);
    // A copy, because a file dropped during the send can reach SetFile() and change file_.
    const std::string file = file_;
    sendTreeChapter(file, currentChapter_, static_cast<int>(chapterLines_.size()), [self](int p) {
        if (self)
            self->setProgress(p);
        // Lets the bar repaint and queued messages be handled between steps. It stands outside the
        // test because it doesn't need the dialog.
        platform::pumpWaitingMessages();
    });
}

// Sends first and lists afterwards. The lines are read beforehand because SendFunction() needs
// their count. If a send is already running, SendFunction() returns at once and the chapter is
// only listed.
void CFuncCtrlTreeDlg::RunFunction(int chapter)
{
    currentChapter_ = chapter;
    chapterLines_ = readTreeChapter(file_, chapter).lines;
    QPointer<CFuncCtrlTreeDlg> self(this);
    SendFunction();
    // The dialog may have been deleted during the send.
    if (self)
        ShowFunction(chapter);
}

void CFuncCtrlTreeDlg::OnRegisterSelected(bool write)
{
    if (!regWnd_)
        return;
    // A line that does not parse as a register line ends here: nothing is written and the comments
    // stay as they are.
    const auto line = parseShownLine(regWnd_->GetSelectedLine());
    if (!line)
        return;
    if (write)
        WriteRBUSMP(line->id, line->reg, line->value, line->mask);
    const std::vector<std::string> help = readRegisterHelp(helpPath_, line->id, line->reg);
    clearComments();
    if (help.empty()) {
        showBanner("#     No Information for this Register in DB           ");
        return;
    }
    // The first help line is the heading and gets its own colours; the loop below therefore starts
    // at 1.
    comments_->AddItemEx(help.front(), 0, kHelpHeadText, kHelpHeadBack);
    for (std::size_t i = 1; i < help.size(); ++i)
        comments_->AddItem(withoutLineEnd(help[i]), 0);
}

// Accepts exactly one path. Several give a message and leave the current file in place; an empty
// list does nothing.
void CFuncCtrlTreeDlg::DropFiles(const std::vector<std::string>& paths)
{
    if (paths.size() > 1) {
        platform::messageBox("Don't put 2 or more file at the same time");
        return;
    }
    if (paths.size() == 1)
        SetFile(paths.front());
}

platform::LParam CFuncCtrlTreeDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    // wParam selects the action and lParam is its argument: 32 with lParam 3 runs chapter 3, while
    // 0x4000 writes the selected line only when lParam is 1. Other values are consumed without
    // effect and don't reach the base class.
    if (msg == platform::WM_USER) {
        if (wParam == kRunFunction)
            RunFunction(static_cast<int>(lParam));
        else if (wParam == kRegisterSelected)
            OnRegisterSelected(lParam == 1);
        return 0;
    }
    return FuncDlgBase::handleMessage(msg, wParam, lParam);
}

void CFuncCtrlTreeDlg::onCommand(int id)
{
    switch (id) {
    case 1034:
        OnRefresh();
        break;
    case 1035:
        OnModify();
        break;
    case 1038:
        OnHandOver();
        break;
    default:
        FuncDlgBase::onCommand(id);
        break;
    }
}

// Replaces the base notice, so the id a host sets with FuncDlgCommand 2 plays no part here. The
// message is posted, so closing does not wait for the owner to handle it.
void CFuncCtrlTreeDlg::sendCloseNotice()
{
    if (owner_)
        platform::postMessage(owner_, TreeCloseNotice, TreeCloseCode, 0);
}

void CFuncCtrlTreeDlg::onKeepReadingTick()
{
    if (regWnd_)
        regWnd_->Refresh();
}

void CFuncCtrlTreeDlg::setDisplayFlag(int flag)
{
    displayFlag_ = flag;
    // The splitter acts only side by side, so in table layout the flag changes nothing visible.
    if (!splitter1_ || splitter1_->GetArrangement() != int(tessel::SplitArrangement::SideBySide))
        return;
    // Flag 1 shows the tree and the register window side by side; any other value gives the tree
    // the whole width.
    if (flag == 1)
        splitter1_->RestorePanes();
    else
        splitter1_->MaximizeFirstPane();
}

void CFuncCtrlTreeDlg::readRegisterValue()
{
    // A dump that could not be saved is not shown: the editor would show the old one as if it were new.
    const std::string dump = readFilePath();
    if (const int error = dumpTreeChapter(file_, currentChapter_, dump); error != 0) {
        platform::messageBox(platform::saveFailedText(dump, error));
        return;
    }
    platform::openInTextEditor(dump);
}

void CFuncCtrlTreeDlg::resizeEvent(QResizeEvent* event)
{
    FuncDlgBase::resizeEvent(event);
    layoutControls(event->size().width(), event->size().height());
}

// Three arrangements: buttons in a row at the top, or for the table at the bottom, side by side
// from a width of 2 * bw and stacked below that. Until the splitters exist there is nothing to lay
// out.
void CFuncCtrlTreeDlg::layoutControls(int cx, int cy)
{
    if (!splitter2_)
        return;
    const int bw = bw_, bh = bh_;
    if (!table_) {
        splitter2_->setGeometry(edges(0, bh, cx, cy));
        refresh_->setGeometry(0, 0, bw, bh);
        modify_->setGeometry(bw, 0, bw, bh);
        // Frame 0 takes the rest of the button row: at a width of 420 with 80-pixel buttons it
        // runs from 160 to 420.
        frames_[0]->setGeometry(edges(2 * bw, 0, cx, bh));
        for (int i = 1; i < 4; ++i)
            frames_[i]->hide();
    } else if (cx >= 2 * bw) {
        const int top = cy - kBottomStrip - bh;
        splitter2_->setGeometry(edges(0, 0, cx, top));
        // Centres the buttons on the first and third quarter of the width. At 480 with bw 114, x1
        // is 120 - 57 = 63 and x2 is 360 - 57 = 303, so the frames cover 0 to 63, 177 to 303 and
        // 417 to 480. At 228 the buttons touch each other and both edges, and all three frames are
        // hidden.
        const int x1 = cx / 4 - bw / 2, x2 = 3 * cx / 4 - bw / 2;
        frames_[1]->setGeometry(edges(0, top, x1, top + bh));
        frames_[1]->setVisible(x1 > 0);
        refresh_->setGeometry(x1, top, bw, bh);
        frames_[2]->setGeometry(edges(x1 + bw, top, x2, top + bh));
        frames_[2]->setVisible(x2 > x1 + bw);
        modify_->setGeometry(x2, top, bw, bh);
        frames_[3]->setGeometry(edges(x2 + bw, top, cx, top + bh));
        frames_[3]->setVisible(x2 + bw < cx);
        frames_[0]->setGeometry(edges(0, cy - kBottomStrip, cx, cy));
    } else {
        const int top = cy - 2 * bh - kBottomStrip;
        splitter2_->setGeometry(edges(0, 0, cx, top));
        // At a width of 200 with bw 114, x is 43 and the side frames cover 0 to 43 and 157 to 200,
        // each as high as both buttons. At 114 or less no space is left beside the buttons and the
        // frames are hidden.
        const int x = (cx - bw) / 2;
        refresh_->setGeometry(x, top, bw, bh);
        modify_->setGeometry(x, top + bh, bw, bh);
        frames_[1]->setGeometry(edges(0, top, x, top + 2 * bh));
        frames_[1]->setVisible(bw < cx);
        frames_[3]->setGeometry(edges(x + bw, top, cx, top + 2 * bh));
        frames_[3]->setVisible(bw < cx);
        // Stacked buttons have no gap between them for this frame to fill.
        frames_[2]->hide();
        frames_[0]->setGeometry(edges(0, cy - kBottomStrip, cx, cy));
    }
    refresh_->update();
    modify_->update();
}

void CFuncCtrlTreeDlg::dragEnterEvent(QDragEnterEvent* event)
{
    platform::acceptFileDrag(event);
}

void CFuncCtrlTreeDlg::dropEvent(QDropEvent* event)
{
    if (const auto files = platform::takeFileDrop(event, "Can't open '", "' file"))
        DropFiles(*files);
}
