// The function list dialog: functions with their register line counts; a click lists a function's
// lines, a double click sends it, a click on a line writes that line.
#include "tessel/funcdlg/func_ctrl_dlg.h"

#include <cerrno>

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/window_frame.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/funcdlg/function_file.h"
#include "tessel/regctl/regctl_images.h"
#include "tessel/ui/nw_list_ctrl.h"

using namespace tessel::funcdlg;

namespace {

// The n-th button along the top: across in dialog units, in the 28 pixels above the lists.
QPushButton* topButton(QWidget* parent, const char* text, int id, int n)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    const QRect across = platform::DialogUnits::of(*parent).rect(1 + 35 * n, 0, 34, 0);
    button->setGeometry(across.x(), 2, across.width(), 22);
    return button;
}

}  // namespace

CFuncCtrlDlg* CFuncCtrlDlg::CreateTopLevel(const std::string& file)
{
    auto* dialog = new CFuncCtrlDlg(nullptr, file, 0);
    dialog->name_ = "No Name";
    dialog->initialise(0);
    return dialog;
}

CFuncCtrlDlg* CFuncCtrlDlg::CreateOwned(platform::WindowHandle caller, const std::string& file, int displayFlag)
{
    auto* dialog = new CFuncCtrlDlg(nullptr, file, displayFlag);
    dialog->owner_ = caller;
    // Its parent is the desktop, its owner the caller's window: it stands above that window, is never
    // blocked by it running modally, and goes when it is destroyed.
    if (QWidget* owner = caller ? platform::widgetFromHandle(caller) : nullptr)
        dialog->setParent(owner->window(), dialog->windowFlags());
    dialog->initialise(0);
    return dialog;
}

CFuncCtrlDlg* CFuncCtrlDlg::CreateModeless(QWidget* parent, const std::string& file, int displayFlag, int mode)
{
    auto* dialog = new CFuncCtrlDlg(parent, file, displayFlag);
    dialog->initialise(mode);
    return dialog;
}

CFuncCtrlDlg::CFuncCtrlDlg(QWidget* parent, const std::string& file, int displayFlag)
    : FuncDlgBase(parent, file, displayFlag),
      functions_(new tessel::CNWListCtrl(this)),
      registers_(new QListWidget(this)),
      refresh_(topButton(this, "Refr", 1034, 0)),
      modify_(topButton(this, "Modi", 1035, 1)),
      handOver_(topButton(this, "VI-Rarod", 1036, 2))
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle("ZT Function Ctrl(Ver 1.2d) ");
    functions_->setObjectName("1005");
    functions_->setRootIsDecorated(false);
    functions_->setSelectionMode(QAbstractItemView::SingleSelection);
    functions_->setContextMenuPolicy(Qt::CustomContextMenu);
    registers_->setObjectName("1004");
    resize(platform::DialogUnits::of(*this).size(246, 129));

    connect(functions_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnClickFunction(functions_->indexOfTopLevelItem(item)); });
    connect(functions_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnDblClickFunction(functions_->indexOfTopLevelItem(item)); });
    connect(functions_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showPopupMenu(functions_->viewport()->mapToGlobal(at)); });
    connect(registers_, &QListWidget::itemSelectionChanged, this, &CFuncCtrlDlg::OnRegisterSelected);
    connect(refresh_, &QPushButton::clicked, this, [this] { onCommand(1034); });
    connect(modify_, &QPushButton::clicked, this, [this] { onCommand(1035); });
    connect(handOver_, &QPushButton::clicked, this, [this] { onCommand(1036); });
}

void CFuncCtrlDlg::initialise(int mode)
{
    if (mode == 100)
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    startUp();
    readFunctionList();
    setFunctionCaption(kVersion);
    // Applying the flag widens the window again, so a full display starts at the template width.
    if (displayFlag_ == 1)
        resize(width() * 2 / 3, height());
    setDisplayFlag(displayFlag_);
    const QImage rowImages = tessel::regctlImage(1001);
    functions_->CreateImageLists(rowImages, rowImages);
    fillRows();
    currentChapter_ = 0;
    listChapter(0);
    handOver_->hide();
    keep_ = false;
    openShowGate();
}

bool CFuncCtrlDlg::readFunctionList()
{
    const auto list = tessel::funcdlg::readFunctionList(file_);
    if (!list) {
        platform::messageBox("Can't find '" + file_ + "' file");
        return false;
    }
    names_ = list->names;
    lineCounts_ = list->lineCounts;
    count_ = list->count;
    return true;
}

void CFuncCtrlDlg::fillRows()
{
    functions_->DeleteAllRows();
    functions_->SetColumnCount(2);
    // The list's client width from its geometry: its viewport is sized only once it is shown.
    functions_->SetColumn(0, std::max(functions_->contentsRect().width() - 64, 64), "Function Name");
    functions_->SetColumn(1, 64, "Reg#");
    functions_->InsertColumns();
    for (int i = 0; i < count_; ++i) {
        auto& texts = functions_->nextRowTexts();
        texts[0] = names_[std::size_t(i)];
        texts[1] = std::to_string(i < int(lineCounts_.size()) ? lineCounts_[std::size_t(i)] : 0);
        functions_->setNextRowImage(0);
        functions_->AddRow(-1);
    }
    functions_->SetReportStyle();
}

void CFuncCtrlDlg::listChapter(int chapter)
{
    const QSignalBlocker quiet(registers_);
    registers_->clear();
    std::vector<std::string> lines;
    GetRegListStringVer6a(file_, chapter, &lines, 0);
    for (const std::string& line : lines)
        registers_->addItem(QString::fromStdString(line));
}

void CFuncCtrlDlg::OnClickFunction(int row)
{
    if (row < 0)
        return;
    currentChapter_ = row + 1;
    listChapter(currentChapter_);
}

void CFuncCtrlDlg::OnDblClickFunction(int row)
{
    if (row < 0 || busy())
        return;
    currentChapter_ = row + 1;
    {
        BusyScope sending(*this);
        SendRegFileVer4a(file_, currentChapter_, 0);
    }
    listChapter(currentChapter_);
}

void CFuncCtrlDlg::OnRegisterSelected()
{
    writeSelectedLine(*registers_);
}

void CFuncCtrlDlg::OnRefresh()
{
    if (!checkFileForRefresh())
        return;
    if (readFunctionList())
        fillRows();
    stopKeepReading();
}

void CFuncCtrlDlg::onCommand(int id)
{
    switch (id) {
    case 1034:
        OnRefresh();
        break;
    case 1035:
        OnModify();
        break;
    case 1036:
        OnHandOver();
        break;
    default:
        FuncDlgBase::onCommand(id);
        break;
    }
}

void CFuncCtrlDlg::setDisplayFlag(int flag)
{
    if (flag == 1) {
        registers_->show();
        resize(width() * 3 / 2, height());
    } else {
        resize(width() * 2 / 3, height());
        registers_->hide();
    }
    displayFlag_ = flag;
    layoutLists(width(), height());
}

void CFuncCtrlDlg::onKeepReadingTick()
{
    rereadLines(*registers_);
}

void CFuncCtrlDlg::readRegisterValue()
{
    const int row = functions_->GetSelectedItem();
    currentChapter_ = row < 0 ? 0 : row + 1;
    const std::string dump = readFilePath();
    ReadRegFileVer4(file_, dump, currentChapter_, 0);
    // A dump that could not be saved has had its box; the editor would show the old one as if new.
    if (errno == 0)
        platform::openInTextEditor(dump);
}

void CFuncCtrlDlg::resizeEvent(QResizeEvent* event)
{
    FuncDlgBase::resizeEvent(event);
    layoutLists(event->size().width(), event->size().height());
}

int CFuncCtrlDlg::widthForColumns()
{
    // The inverse of the layout below: the function list takes two thirds of the width, or all but 4.
    const int list = functions_->widthForColumns();
    const int client = displayFlag_ == 1 ? (3 * list + 1) / 2 : list + 4;
    // The decoration the window manager gives the dialog: the toolkit's frame may be the client alone
    // (fluxbox tells it so at times).
    const QMargins decoration = platform::expectedDecoration(*this);
    return client + decoration.left() + decoration.right();
}

void CFuncCtrlDlg::layoutLists(int cx, int cy)
{
    const int h = cy - 32;
    if (displayFlag_ == 1) {
        functions_->setGeometry(2, 28, 2 * cx / 3, h);
        registers_->setGeometry(2 * cx / 3 + 4, 28, cx / 3 - 6, h);
    } else {
        functions_->setGeometry(2, 28, cx - 4, h);
    }
}

void CFuncCtrlDlg::showPopupMenu(const QPoint& at)
{
    const std::unique_ptr<QMenu> menu = createPopupMenu();
    menu->exec(at);
}
