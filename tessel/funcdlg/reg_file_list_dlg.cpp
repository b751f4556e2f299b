// The register file list panel: up to eight remembered register files, each to view, send, open as
// functions in a function list dialog beside the panel, dump, keep or drop.
#include "tessel/funcdlg/reg_file_list_dlg.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>

#include "platform/core/instance.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/file_drop.h"
#include "platform/qt/screen_fit.h"
#include "plinth/register_files.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tessel/funcdlg/func_dlg_base.h"
#include "tessel/funcdlg/func_dlg_openers.h"
#include "tessel/regcontrol/file_name_rules.h"
#include "tessel/regctl/regctl_images.h"
#include "tessel/ui/nw_list_ctrl.h"

using tessel::funcdlg::RegFileSlot;
using tessel::funcdlg::RegFileSlots;

namespace tessel::funcdlg {

namespace {

// One name for the whole library, made on first use. The string is never deleted, so it can still
// be used while other static objects are being destroyed.
std::string& storedFileListName()
{
    static auto* name = new std::string;
    return *name;
}

}  // namespace

// Has to be called before the panel gets kAddNamedFile: that message carries no path, and
// OnAddNamedFile reads the name stored here.
void setFileListName(const std::string& path)
{
    storedFileListName() = path;
}

std::string fileListName()
{
    return storedFileListName();
}

}  // namespace tessel::funcdlg

namespace {

constexpr int kFunctionDialogWidth = 320;
constexpr int kMaxDroppedPath = 511;

// Freed when the library is unloaded, with the panels gone before it.
std::vector<CRegFileListDlg*>& livePanels()
{
    // Holds plain pointers and owns nothing. The constructor adds each panel and the destructor
    // takes it out, so slotsChanged can reach the panels that are alive.
    static std::vector<CRegFileListDlg*> panels;
    return panels;
}

// The dump lands where the fixed root file of the tools lives: the instance's data folder.
std::string dumpPath()
{
    return (platform::dataDir() / "RBUSDump.txt").string();
}

}  // namespace

CRegFileListDlg* CRegFileListDlg::CreateModeless(QWidget* parent, const std::string& listName)
{
    return new CRegFileListDlg(parent, listName);
}

CRegFileListDlg::CRegFileListDlg(QWidget* parent, const std::string& listName)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      platform::MessageWindow(this),
      list_(new tessel::CNWListCtrl(this)),
      slots_(RegFileSlots::shared(listName))
{
    setObjectName(QString::number(kTemplate));
    list_->setObjectName("1001");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without this policy Qt does not emit customContextMenuRequested, and the menu connected
    // below would not open.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    const platform::DialogUnits units = platform::DialogUnits::of(*this);
    list_->setGeometry(units.rect(7, 7, 213, 99));

    setAcceptDrops(true);
    livePanels().push_back(this);
    const QImage rowImages = tessel::regctlImage(1005);
    list_->CreateImageLists(rowImages, rowImages);
    list_->SetColumnCount(4);
    list_->SetColumn(0, 60, "Type");
    list_->SetColumn(1, 400, "Name");
    list_->SetColumn(2, 40, "Status");
    list_->SetColumn(3, 40, "#Line");
    list_->InsertColumns();
    // Widths chosen for a narrow face: a column too narrow for its title at the font in use widens.
    list_->fitColumnsToTitles();
    list_->SetReportStyle();
    // The template's size, widened to show every column: the list fills the panel.
    const QSize size = units.size(227, 113);
    resize(std::max(size.width(), list_->widthForColumns()), size.height());
    refresh();

    // The first click of a double click arrives here as well, so the function dialog may already
    // be open when OnDblClick runs.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { OnFuncExe(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblClick(); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu = createPopupMenu();
        menu->exec(list_->viewport()->mapToGlobal(at));
    });
}

CRegFileListDlg::~CRegFileListDlg()
{
    // Must come before slotsChanged below, which would otherwise refresh this panel while it is
    // being destroyed.
    std::erase(livePanels(), this);
    // Destroyed with its parent, without a close: the slots are saved all the same.
    if (!closed_ && slots_->save())
        slotsChanged();
}

void CRegFileListDlg::setStoredRect(int left, int top, int right, int bottom)
{
    stored_[0] = left;
    stored_[1] = top;
    stored_[2] = right;
    stored_[3] = bottom;
}

// Empty slots get no row, so a row's index is not its slot number; the slot number travels as the
// row's data. With slots 0 and 2 filled, rows 0 and 1 carry 0 and 2. A row's texts and image are
// set before AddRow puts it in.
void CRegFileListDlg::refresh()
{
    list_->DeleteAllRows();
    for (int i = 0; i < RegFileSlots::kSlots; ++i) {
        const RegFileSlot& s = slots_->slot(i);
        if (s.empty())
            continue;
        auto& texts = list_->nextRowTexts();
        texts[0] = RegFileSlots::typeText(s.type);
        texts[1] = tessel::LastComponentTitle(s.fileName);
        texts[2] = s.kept() ? "KEEP" : "Free";
        texts[3] = s.info;
        list_->setNextRowImage(RegFileSlots::typeImage(s.type));
        list_->AddRow(i);
    }
}

void CRegFileListDlg::slotsChanged()
{
    // Panels holding the same slots object show the same files, so each of them is redrawn, this
    // one included.
    for (CRegFileListDlg* panel : livePanels())
        if (panel->slots_ == slots_)
            panel->refresh();
}

// Returns the slot number stored with the selected row, or -1 without a selection. Callers must
// test for -1 before they index the slots.
int CRegFileListDlg::selectedSlot() const
{
    return list_->GetSelectedItem() < 0 ? -1 : list_->GetSelectedItemData();
}

// Only the result -2 counts as a missing file; other results pass. On a miss the slot is forgotten
// and the rows are rebuilt, so the caller must stop using the slot.
bool CRegFileListDlg::checkSlotFile(int slot, bool clearStatus)
{
    if (InternalCheckRegFile(slots_->slot(slot).fileName) != -2)
        return true;
    platform::messageBox("Can not find the file");
    slots_->forget(slot, clearStatus);
    slotsChanged();
    return false;
}

QPoint CRegFileListDlg::functionDialogCorner() const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // The dialog starts at the panel's right edge, raised by the height of the stored rectangle.
    // With the panel at (100, 500), 300 wide, and stored edges 20 and 220, the corner is (400,
    // 300).
    return {topLeft.x() + width(), topLeft.y() - std::abs(stored_[3] - stored_[1])};
}

void CRegFileListDlg::AddFile(const std::string& path)
{
    if (slots_->add(path))
        slotsChanged();
}

void CRegFileListDlg::OnAddNamedFile()
{
    AddFile(tessel::funcdlg::fileListName());
}

void CRegFileListDlg::OnFuncExe()
{
    // The previous dialog is closed before the selection is checked, so it goes away even when
    // nothing usable is selected.
    if (funcDlg_)
        platform::sendMessage(funcDlg_, platform::WM_CLOSE, 0, 0);
    const int slot = selectedSlot();
    if (slot < 0 || !checkSlotFile(slot, false))
        return;
    const QPoint corner = functionDialogCorner();
    const int bottom = mapToGlobal(QPoint(0, height())).y();
    // The dialog reaches from the raised corner down to the panel's bottom edge, so the two line
    // up below.
    const tessel::funcdlg::WinRect rect{corner.x(), corner.y(), corner.x() + kFunctionDialogWidth, bottom};
    // This panel's message handle goes in as the owner, and handleMessage sets funcDlg_ back to 0
    // when kFuncDlgClosed arrives.
    funcDlg_ = tessel::funcdlg::openFuncCtl5(0, messageHandle(), slots_->slot(slot).fileName, 1, 1, &rect, 0);
    // Wider where its columns need it: its register counts show beside the names.
    if (auto* dialog = dynamic_cast<CFuncCtrlDlg*>(platform::widgetFromHandle(funcDlg_)))
        if (const int width = dialog->widthForColumns(); width > rect.right - rect.left)
            platform::placeWithinScreen(*dialog, QRect(rect.left, rect.top, width, rect.bottom - rect.top));
    // Brings activation and keyboard focus back to the panel once the dialog has opened.
    activateWindow();
    setFocus();
}

void CRegFileListDlg::OnDblClick()
{
    const int slot = selectedSlot();
    if (slot < 0 || !checkSlotFile(slot, false))
        return;
    // The registers are sent before the dialog opens. OnFuncExe then reads the selection and
    // checks the file again by itself.
    SendRegFileVer4(slots_->slot(slot).fileName, 0, 0);
    OnFuncExe();
}

// Serves both the context menu and WM_COMMAND. Commands on a single file do nothing when the slot
// is -1; ID_DELETE_ALL needs no selection.
void CRegFileListDlg::onCommand(int id)
{
    const int slot = selectedSlot();
    switch (id) {
    case ID_VIEW:
        if (slot >= 0 && checkSlotFile(slot, false))
            platform::openInTextEditor(slots_->slot(slot).fileName);
        break;
    case ID_KEEP:
        if (slot >= 0 && checkSlotFile(slot, true)) {
            slots_->toggleKeep(slot);
            slotsChanged();
        }
        break;
    case ID_FUNC_EXE:
        OnFuncExe();
        break;
    case ID_READ:
    case ID_READ_WITH_COMP:
        // A vanished file gets its message and no editor: an old dump would pass for its registers.
        if (slot >= 0 && checkSlotFile(slot, false)) {
            ReadRegFileVer4(slots_->slot(slot).fileName, dumpPath(), 0, 0);
            if (errno == 0)
                platform::openInTextEditor(dumpPath());
        }
        break;
    case ID_DELETE:
        // The file is not checked here, so the entry of a vanished file can be removed without the
        // message.
        if (slot >= 0) {
            slots_->remove(slot);
            slotsChanged();
        }
        break;
    case ID_DELETE_ALL:
        slots_->removeAll();
        slotsChanged();
        break;
    default:
        break;
    }
}

std::unique_ptr<QMenu> CRegFileListDlg::createPopupMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("1008");
    const std::pair<const char*, int> items[] = {
        {"View", ID_VIEW},         {"Keep this file", ID_KEEP}, {"Func Exe", ID_FUNC_EXE},
        {"Read", ID_READ},         {"Read with Comp", ID_READ_WITH_COMP},
        {"Delete", ID_DELETE},     {"Delete All", ID_DELETE_ALL},
    };
    for (const auto& [text, id] : items) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        // The init-capture copies the id into the lambda, which runs long after the loop variable
        // is gone.
        connect(action, &QAction::triggered, this, [this, id = id] { onCommand(id); });
    }
    return menu;
}

platform::LParam CRegFileListDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    switch (msg) {
    case kAddNamedFile:
        OnAddNamedFile();
        return 0;
    case kHostMove:
        platform::moveWithinScreen(*this, QPoint(static_cast<int>(wParam), static_cast<int>(lParam)));
        show();
        return 0;
    case kFuncDlgClosed:
        // Forgets the handle, so that later moves and closes are not sent to a dialog that no
        // longer exists.
        funcDlg_ = 0;
        return 0;
    case platform::WM_CLOSE:
        close();
        return 0;
    case tessel::funcdlg::WM_COMMAND:
        // Only the low 16 bits are the command id: 0x10005 is handled as command 5.
        onCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    default:
        return 0;
    }
}

void CRegFileListDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (funcDlg_) {
        const QPoint corner = functionDialogCorner();
        // Gives the open dialog its new corner, x in wParam and y in lParam. It is the same
        // message number that handleMessage takes, coming the other way, as word of the dialog's
        // closing.
        platform::sendMessage(funcDlg_, kFuncDlgClosed, static_cast<platform::WParam>(corner.x()), corner.y());
    }
}

void CRegFileListDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Replaces the geometry set in the constructor, so the list covers the whole panel at any
    // size.
    list_->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CRegFileListDlg::dragEnterEvent(QDragEnterEvent* event)
{
    platform::acceptFileDrag(event);
}

void CRegFileListDlg::dropEvent(QDropEvent* event)
{
    const auto files = platform::takeFileDrop(event, "Can not open the file ", "");
    if (!files)
        return;
    // Paths longer than 511 bytes are passed over without a message; the other files of the same
    // drop are still added.
    for (const std::string& path : *files)
        if (path.size() <= kMaxDroppedPath)
            AddFile(path);
}

void CRegFileListDlg::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        // Set first, so that a second close neither saves nor schedules deletion again and the
        // destructor leaves out its own save.
        closed_ = true;
        if (slots_->save())
            slotsChanged();
        if (funcDlg_)
            platform::sendMessage(funcDlg_, platform::WM_CLOSE, 0, 0);
        // Deletion waits for the event loop, because the panel is still inside its own event
        // handler here.
        deleteLater();
    }
    event->accept();
}

void CRegFileListDlg::reject()
{
    // Escape reaches a QDialog as reject, which by default only hides it. Going through close()
    // runs closeEvent, so the slots are saved and the panel is freed. closeEvent does not call the
    // base version, which would lead back here.
    close();
}
