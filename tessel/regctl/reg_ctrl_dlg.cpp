// CRegCtrlDlg: the register control dialog.
#include "tessel/regctl/reg_ctrl_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/core/messages.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/window_frame.h"
#include "plinth/plinth.h"
#include "tessel/regcontrol/path_text.h"
#include "tessel/regcontrol/reg_db_folders.h"
#include "tessel/regctl/function_help.h"
#include "tessel/regctl/help_image_dlg.h"
#include "tessel/regctl/reg_monitor_dlg.h"
#include "tessel/regctl/regctl_images.h"
#include "tessel/regctl/sample_dialog.h"
#include "tessel/ui/column_fit.h"

namespace tessel {

namespace {

// The cast to unsigned makes a negative value print as its 32-bit two's complement. Digits are
// lower case and unpadded: 26 gives "0x1a", 5 gives "0x5", -1 gives "0xffffffff".
QString hex0x(int value)
{
    return "0x" + QString::number(static_cast<unsigned>(value), 16);
}

std::unique_ptr<RegCtrlModel> defaultModel()
{
    const std::filesystem::path app = RegControlAppFolder();
    const std::filesystem::path db = RegDBFolder(app);
    // Seeding comes before the model is built on the same folder, so the samples are in place by
    // the time the model looks there.
    SeedSampleDatabases(db);
    return std::make_unique<RegCtrlModel>(app, db);
}

// Both lists of the dialog are made here. `widths` may be shorter than `columns`, and a column
// without an entry keeps Qt's default width. The context-menu policy makes the list emit
// customContextMenuRequested, which buildControls connects to the popup menus.
QTreeWidget* reportList(QWidget* parent, const char* id, const QStringList& columns, const QList<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(id);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(columns);
    // Columns keep their widths, as in a report view, so the list's least width shows them all.
    list->header()->setStretchLastSection(false);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

}  // namespace

// With no model given, model_ stays null until OnInitDialog makes the default one. The menus,
// OnCommand and model() dereference it, so OnInitDialog has to run before any of them is used.
CRegCtrlDlg::CRegCtrlDlg(bool modal, std::unique_ptr<RegCtrlModel> model)
    : QDialog(nullptr), platform::MessageWindow(this), modal_(modal), model_(std::move(model))
{
    setObjectName("1001");
    setWindowTitle(kRegCtrlCaption);
    buildControls();
    // The modal dialog translates Tab and Enter before any of its controls or the dialog's own key
    // handling sees them.
    if (modal_)
        new platform::KeyTranslator(this, [this](QKeyEvent& key) { return translateKey(key); });
}

CRegCtrlDlg::~CRegCtrlDlg() = default;

// Creates the widgets, lays them out, then connects their signals. The object names are the
// numeric control ids by which a widget can be found. Nothing here touches the model; the lambdas
// reach it only once a signal fires.
void CRegCtrlDlg::buildControls()
{
    // The size is in dialog units, which scale with the dialog's font, and is converted to pixels
    // here.
    resize(platform::DialogUnits::of(*this).size(400, 299));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("1008");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    registers_ = reportList(this, "1001", {"Addr", "Description", "Prev", "Cur", "Dflt"}, {48, 188, 40, 40, 40});
    registers_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    registers_->header()->setSectionsClickable(true);
    registers_->header()->setDefaultAlignment(Qt::AlignCenter);
    // Addresses of 16-bit registers and 8-bit values show whole from the first row on.
    const QString value = "0x" + widestHex(*registers_, 2);
    // The sample texts stand for the widest row expected: a four-digit address and two-digit
    // values. The minimum width two lines down is computed from the widened columns, so it has to
    // come after this.
    widenColumnsFor(*registers_, {"0x" + widestHex(*registers_, 4), "", value, value, value},
                    regctlListImage(1001, 0));
    registers_->setMinimumWidth(widthForColumns(*registers_));
    bits_ = reportList(this, "1017", {"Bits", "Description"}, {60, 240});
    widenColumnsFor(*bits_, {"Bit7", ""}, regctlListImage(1004, 0));
    bits_->setMinimumWidth(widthForColumns(*bits_));
    bits_->setMinimumHeight(heightForRows(*bits_, 8, {"Bit7", ""}, regctlListImage(1004, 0)));
    // Only its last column's long descriptions run on; it fills what the list has beyond the least.
    bits_->header()->setStretchLastSection(true);
    addr_ = new QLineEdit("0", this);
    addr_->setObjectName("1020");
    data_ = new QLineEdit("0", this);
    data_->setObjectName("1021");
    auto* read = new QPushButton("Read", this);
    read->setObjectName("1018");
    auto* write = new QPushButton("Write", this);
    write->setObjectName("1019");
    default_ = new QPushButton("Default", this);
    default_->setObjectName("1031");
    auto* current = new QPushButton("Current", this);
    current->setObjectName("1032");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then click one of them. With this off, Enter in Addr or Data of the modeless dialog
    // starts no Read or Write.
    for (QPushButton* b : {read, write, default_, current})
        b->setAutoDefault(false);

    auto* bitsBox = new QGroupBox(this);
    auto* bitGrid = new QGridLayout(bitsBox);
    // Bit 7 stands leftmost, in column 0, and bit 0 in column 7. Both arrays are indexed by bit
    // number, not by column. Names follow the bit too: for bit 7 the display box is "1029" and the
    // edit box "1016".
    for (int bit = 7; bit >= 0; --bit) {
        const int column = 7 - bit;
        bitGrid->addWidget(new QLabel(QString("B%1").arg(bit), bitsBox), 0, column, Qt::AlignCenter);
        display_[std::size_t(bit)] = new QCheckBox(bitsBox);
        display_[std::size_t(bit)]->setObjectName(QString::number(1022 + bit));
        // The upper row only shows the register's bits. It stays disabled and changes only through
        // setChecked in showRegisterBits.
        display_[std::size_t(bit)]->setEnabled(false);
        bitGrid->addWidget(display_[std::size_t(bit)], 1, column, Qt::AlignCenter);
        edit_[std::size_t(bit)] = new QCheckBox(bitsBox);
        edit_[std::size_t(bit)]->setObjectName(QString::number(1009 + bit));
        bitGrid->addWidget(edit_[std::size_t(bit)], 2, column, Qt::AlignCenter);
        // clicked is emitted for the user's clicks but not for setChecked or toggle, so changing a
        // box from code writes nothing to the register. Code that wants the write has to call
        // onEditBoxClicked itself, as onBitDoubleClicked does.
        connect(edit_[std::size_t(bit)], &QCheckBox::clicked, this, [this] { onEditBoxClicked(); });
    }
    bitGrid->addWidget(default_, 1, 8);
    bitGrid->addWidget(current, 2, 8);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Function", this));
    left->addWidget(tree_, 1);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Addr", this), 0, 0);
    fields->addWidget(addr_, 0, 1);
    fields->addWidget(read, 0, 2);
    fields->addWidget(new QLabel("Data", this), 1, 0);
    fields->addWidget(data_, 1, 1);
    fields->addWidget(write, 1, 2);
    left->addLayout(fields);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Register Group", this));
    right->addWidget(registers_, 3);
    right->addWidget(bits_, 2);
    right->addWidget(bitsBox);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    // currentItemChanged also fires for keyboard moves and for setCurrentItem, so every way of
    // choosing a function goes through onTreeSelection.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { onTreeSelection(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = tree_->itemAt(pos);
        if (!item)
            return;
        // The clicked item becomes current first. That runs onTreeSelection at once, so
        // functionMenu, which reads the model's selected function, is built for the item under the
        // mouse and not for the one chosen before.
        tree_->setCurrentItem(item);
        functionMenu()->exec(tree_->viewport()->mapToGlobal(pos));
    });
    connect(registers_, &QTreeWidget::itemClicked, this, [this] { onRegisterClicked(); });
    connect(registers_->header(), &QHeaderView::sectionClicked, this, [this](int c) { onHeaderClicked(c); });
    // The menu is a temporary that lives to the end of the statement. exec blocks until the menu
    // closes, so the chosen action has run its command before the menu is destroyed.
    connect(registers_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { registerListMenu()->exec(registers_->viewport()->mapToGlobal(pos)); });
    connect(bits_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { onBitDoubleClicked(bits_->indexOfTopLevelItem(item)); });
    connect(bits_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { bitListMenu()->exec(bits_->viewport()->mapToGlobal(pos)); });
    connect(read, &QPushButton::clicked, this, [this] { readRegister(); });
    connect(write, &QPushButton::clicked, this, [this] { writeRegister(); });
    connect(default_, &QPushButton::clicked, this,
            [this] { defaultMenu()->exec(default_->mapToGlobal(default_->rect().bottomLeft())); });
}

// The order matters: the bus is started and the model exists before Initialise is called, and the
// monitor and help windows exist before any command can use them.
void CRegCtrlDlg::OnInitDialog()
{
    InitRBUSDriverMaster(MasterInitCode);
    // A model handed to the constructor is kept; the user's own folders are used only when there
    // is none.
    if (!model_)
        model_ = defaultModel();
    monitor_ = new CRegMonitorDlg(this);
    help_ = new CHelpImageDlg(this);
    treeRebuild_ = false;
    // When Initialise fails the tree stays empty, but the dialog still opens and takes its caption
    // from the model.
    if (model_->Initialise())
        rebuildTree();
    setWindowTitle(QString::fromStdString(model_->caption()));
    followMove_ = true;
    model_->setMaskEnable(true);
    // The starting point for following moves: the next move event measures how far the frame went
    // from here.
    windowRect_ = platform::outerFrame(*this);
}

// Replaces the whole tree with the model's functions. The flag is up throughout, because clearing
// the tree can change the current item, and onTreeSelection would then load registers for a tree
// that is half built.
void CRegCtrlDlg::rebuildTree()
{
    treeRebuild_ = true;
    tree_->clear();
    std::vector<QTreeWidgetItem*> made;
    for (const FunctionTreeItem& f : model_->BuildFunctionTree()) {
        // `parent` is an index into the items made so far, or negative for a top-level function. A
        // parent must therefore come before its children in the model's list: an entry with parent
        // 2 goes under the third item made.
        auto* item = f.parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(made[std::size_t(f.parent)]);
        item->setText(0, QString::fromStdString(f.name));
        // The id travels with the item, and onTreeSelection reads it back to select the function
        // in the model.
        item->setData(0, Qt::UserRole, f.functionId);
        QIcon icon(regctlListImage(1002, 0));
        icon.addPixmap(regctlListImage(1002, 1), QIcon::Selected);
        item->setIcon(0, icon);
        made.push_back(item);
    }
    treeRebuild_ = false;
}

void CRegCtrlDlg::onTreeSelection()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (treeRebuild_ || !item)
        return;
    // The model changes function first, since the register list below is filled from the rows it
    // then holds.
    model_->SelectFunction(item->data(0, Qt::UserRole).toInt());
    fillRegisterList();
    // Emptied here because a function without registers gets no showRegisterBits call, and the
    // bits of the previous function would stay on view.
    clearBits();
    if (model_->rowCount() > 0)
        showRegisterBits(0);
}

// Rebuilds the list in the model's row order, so list row n is model row n. selectedRows and
// showRegisterBits rely on that match, and whatever reorders the model's rows must call this
// afterwards. Clearing deletes the items, so the selection is lost.
void CRegCtrlDlg::fillRegisterList()
{
    registers_->clear();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const RegDBRegisterRecord& r = model_->rowRegister(row);
        auto* item = new QTreeWidgetItem(registers_, {hex0x(r.address), QString::fromStdString(r.name),
                                                      hex0x(model_->rowPrevious(row)), hex0x(model_->rowCurrent(row)),
                                                      hex0x(r.defaultValue())});
        item->setIcon(0, regctlListImage(1001, 0));
        for (int c = 0; c < 5; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        if (model_->rowCurrent(row) != model_->rowPrevious(row)) {
            // In a row whose value changed, only the Cur column (index 3) turns red; the other
            // four are set to black.
            for (int c = 0; c < 5; ++c)
                item->setForeground(c, c == 3 ? QColor(255, 0, 0) : QColor(0, 0, 0));
        }
    }
    // Columns are fitted to the new texts first, as the least width of the list is computed from
    // them.
    widenColumnsToContents(*registers_);
    registers_->setMinimumWidth(widthForColumns(*registers_));
}

void CRegCtrlDlg::clearBits()
{
    bits_->clear();
}

// Shows one register in the bit list, the Addr and Data fields and the check boxes. When the model
// has no view for the row, all of them are left as they were.
void CRegCtrlDlg::showRegisterBits(int row)
{
    const std::optional<RegisterBitsView> view = model_->ShowRegisterBits(row);
    if (!view)
        return;
    bits_->clear();
    // Bit 7 goes into list row 0 and bit 0 into row 7; onBitDoubleClicked turns the row back into
    // the bit with the same 7 - row.
    for (int bit = 7; bit >= 0; --bit) {
        auto* item = new QTreeWidgetItem(
            bits_, {QString("Bit%1").arg(bit), QString::fromStdString(view->descriptions[std::size_t(bit)])});
        // A bit counts as shown when its place in the mask is set: with a mask of 0x05, bits 0 and
        // 2 are shown and the other six are greyed and get the second icon.
        const bool shown = view->shownMask & (1 << bit);
        item->setIcon(0, regctlListImage(1004, shown ? 0 : 1));
        if (!shown)
            for (int c = 0; c < 2; ++c)
                item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
    }
    widenColumnsToContents(*bits_);
    addr_->setText(QString::fromStdString(IntToHexText(view->address)));
    data_->setText(QString::fromStdString(IntToHexText(view->data)));
    for (int bit = 0; bit < 8; ++bit) {
        display_[std::size_t(bit)]->setChecked(view->displayValue & (1 << bit));
        // Only shown bits can be clicked in the lower row; the rest are locked.
        edit_[std::size_t(bit)]->setEnabled(view->shownMask & (1 << bit));
    }
}

// Row numbers come out in ascending order whatever order the user picked them in, so the front one
// is the topmost selected row.
std::vector<int> CRegCtrlDlg::selectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < registers_->topLevelItemCount(); ++row)
        if (registers_->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

// With several rows selected, the bits shown are those of the topmost one, not of the row just
// clicked: with rows 2 and 5 selected, a click on 5 shows row 2. A click that leaves nothing
// selected changes nothing.
void CRegCtrlDlg::onRegisterClicked()
{
    const std::vector<int> rows = selectedRows();
    if (!rows.empty())
        showRegisterBits(rows.front());
}

void CRegCtrlDlg::onHeaderClicked(int column)
{
    if (column == 0) {
        OnCommand(kCmdSorting);
    } else if (column == 3) {
        // A click on the Cur heading has the model fill its rows again and then redraws the list
        // from them.
        model_->FillRows();
        fillRegisterList();
    }
}

void CRegCtrlDlg::onBitDoubleClicked(int row)
{
    // indexOfTopLevelItem gives -1 for an item that is not at the top level, so a row outside the
    // eight bits is turned away before it is used as a shift and an index.
    if (row < 0 || row > 7)
        return;
    const int bit = 7 - row;
    if (!(model_->usableMask() & (1 << bit)))
        return;
    edit_[std::size_t(bit)]->toggle();
    // toggle does not emit clicked, so the write has to be started by hand.
    onEditBoxClicked();
}

// Builds the byte from all eight edit boxes and writes it at once; boxes 7 and 0 checked give
// 0x81. The Data field is set first because writeRegister takes its value from there, and the
// address is whatever Addr holds.
void CRegCtrlDlg::onEditBoxClicked()
{
    int value = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (edit_[std::size_t(bit)]->isChecked())
            value |= 1 << bit;
    data_->setText(QString::fromStdString(IntToHexText(value)));
    writeRegister();
}

// Reads the address typed in Addr and puts the value into Data, replacing what was typed there.
// The check boxes and the bit list are not updated.
void CRegCtrlDlg::readRegister()
{
    const int address = HexTextToInt(addr_->text().toStdString());
    data_->setText(QString::fromStdString(IntToHexText(model_->ReadValue(address))));
}

void CRegCtrlDlg::writeRegister()
{
    model_->WriteValue(HexTextToInt(addr_->text().toStdString()), HexTextToInt(data_->text().toStdString()));
}

// Tab in Addr moves to Data and reads the register into it; from anywhere else it goes to Addr.
// Enter in Data writes, and anywhere else reads. focusWidget names the dialog's own focused child
// even when its window is not active, so this also works for a key that comes as a message.
void CRegCtrlDlg::OnKey(int key)
{
    QWidget* focus = focusWidget();
    if (key == kVkTab) {
        if (focus == addr_) {
            data_->setFocus();
            readRegister();
        } else {
            addr_->setFocus();
        }
    } else if (key == kVkReturn) {
        if (focus == data_)
            writeRegister();
        else
            readRegister();
    }
}

// True means the key was handled here and should go no further; any other key is left to the
// controls. Enter on the number pad arrives as Key_Enter and counts as Return.
bool CRegCtrlDlg::translateKey(const QKeyEvent& key)
{
    // Shift+Tab is the same key.
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        OnKey(kVkTab);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnKey(kVkReturn);
        return true;
    default:
        return false;
    }
}

// Replaces the monitored addresses with those of the rows selected now. The list is a copy: later
// changes of selection or function leave it alone until the next read command.
void CRegCtrlDlg::takeMonitored()
{
    bool mismatch = false;
    monitored_ = model_->TakeMonitored(selectedRows(), mismatch);
    if (mismatch)
        platform::messageBox("SomethingWrong");
}

// Reads each monitored address anew and rewrites the monitor's lines. Both a single read and each
// timer tick end here.
void CRegCtrlDlg::refreshMonitor()
{
    monitor_->Clear();
    for (int address : monitored_)
        monitor_->AddLine(RegCtrlModel::MonitorLine(address, model_->ReadValue(address)));
}

void CRegCtrlDlg::showMonitor()
{
    // Asked before ShowBeside, which changes the answer. Only a monitor that was not yet beside
    // the dialog needs the catch-up move below.
    const bool docks = !monitor_->shownBeside();
    const QRect r = platform::outerFrame(*this);
    // The last two arguments are one past the frame's edge. QRect::right() would be one less: for
    // a left of 100 and a width of 400 this passes 500, where right() gives 499.
    monitor_->ShowBeside(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    // It follows from the frame it docked against: a move the dialog made while it slid in (told to the
    // dialog before it docked, or not yet) is followed as any other.
    if (docks)
        moveMonitorAlong(r);
}

void CRegCtrlDlg::moveMonitorAlong(const QRect& from)
{
    const QRect now = platform::outerFrame(*this);
    // The offsets are the old corner minus the new one, so they point against the move: a dialog
    // going from (100, 50) to (110, 45) passes -10 and 5.
    if (followMove_ && monitor_ && monitor_->shownBeside())
        monitor_->MoveBy(from.left() - now.left(), from.top() - now.top());
    // Updated even when no monitor follows, so moves made while it is hidden do not add up and
    // shift it later.
    windowRect_ = now;
}

void CRegCtrlDlg::openHelpImage(int j)
{
    const RegDBFunctionRecord* f = model_->selectedFunction();
    std::vector<std::uint8_t> jpeg;
    // The null test comes first, since the image record is read from the function. No function
    // selected and an image that cannot be read end in the same message.
    if (!f || !model_->ReadBlob(f->helpImages[std::size_t(j)], jpeg)) {
        platform::messageBox("No Help info");
        return;
    }
    help_->show();
    help_->ShowJpegImage(jpeg.data(), int(jpeg.size()));
}

void CRegCtrlDlg::openRegisterHelp()
{
    std::vector<std::uint8_t> jpeg;
    // The row is checked against the count before its record is fetched. With an empty register
    // list this is what leads to the message.
    if (model_->selectedRow() >= model_->rowCount() ||
        !model_->ReadBlob(model_->rowRegister(model_->selectedRow()).helpImage, jpeg)) {
        platform::messageBox("No Help info");
        return;
    }
    help_->show();
    help_->ShowJpegImage(jpeg.data(), int(jpeg.size()));
}

void CRegCtrlDlg::openSample(int j)
{
    const RegDBFunctionRecord* f = model_->selectedFunction();
    std::filesystem::path path;
    // 0 means there is no sample, which includes having no function selected, and gives the
    // message. 1 means the file at `path` is ready to open. Any other result ends the command
    // without a word.
    const int prepared = f ? PrepareSampleFile(*model_, *f, j, path) : 0;
    if (prepared == 0)
        platform::messageBox("No Sample Available");
    if (prepared == 1)
        OpenSampleDialog(path.string(), messageHandle());
}

void CRegCtrlDlg::openFunctionControl()
{
    const RegDBFunctionRecord* f = model_->selectedFunction();
    // The same condition enables the menu item, but OnCommand can also be called directly, so it
    // is tested again here.
    if (!f || f->imageControlType < 1)
        return;
    std::filesystem::path path;
    // A negative result means the configuration file was not written, and no control is opened
    // without it.
    if (WriteControlCfgFile(*model_, *f, path) < 0)
        return;
    launcher_.Open(f->imageControlType, path.string(), ControlCfgFolder(model_->appFolder()));
}

// `i` is the position in the model's list of valid databases, as numbered by databaseMenu. The
// flag goes up before the tree is cleared so that no selection is handled while the database
// changes. rebuildTree takes it down again, so a return before that call would leave tree
// selections ignored.
void CRegCtrlDlg::chooseDatabase(int i)
{
    treeRebuild_ = true;
    tree_->clear();
    registers_->clear();
    bits_->clear();
    model_->ChooseDatabase(i);
    rebuildTree();
    setWindowTitle(QString::fromStdString(model_->caption()));
}

// The menu owns the action. The id is captured by value, so it is still right when the action
// fires after this call has returned.
QAction* CRegCtrlDlg::addCommand(QMenu& menu, const QString& text, int id)
{
    QAction* action = menu.addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

std::unique_ptr<QMenu> CRegCtrlDlg::registerListMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("1002");
    addCommand(*menu, "Sorting", kCmdSorting);
    addCommand(*menu, "Inverse Sorting", kCmdInverseSorting);
    addCommand(*menu, "Select All", kCmdSelectAll);
    addCommand(*menu, "Select Inverse", kCmdSelectInverse);
    menu->addSeparator();
    addCommand(*menu, "Register Read Once", kCmdReadOnce);
    addCommand(*menu, "Register Keep Reading", kCmdKeepReading);
    addCommand(*menu, "Keep reading Stop", kCmdKeepReadingStop);
    menu->addSeparator();
    QAction* help = addCommand(*menu, "Help Viewer", kCmdHelpViewer);
    // The row's record is fetched only when a row is selected and the model's row number is in
    // range; otherwise the help item is disabled without touching the model's rows.
    const bool rowSelected = !selectedRows().empty() && model_->selectedRow() < model_->rowCount();
    help->setEnabled(rowSelected && model_->rowRegister(model_->selectedRow()).helpImage.length > 0);
    return menu;
}

std::unique_ptr<QMenu> CRegCtrlDlg::bitListMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("1006");
    QAction* mask = addCommand(*menu, "Mask Enable for Function", kCmdMaskEnable);
    mask->setCheckable(true);
    mask->setChecked(model_->maskEnable());
    return menu;
}

std::unique_ptr<QMenu> CRegCtrlDlg::defaultMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("1003");
    addCommand(*menu, "Default", kCmdDefault);
    addCommand(*menu, "Recommend", kCmdRecommend);
    return menu;
}

std::unique_ptr<QMenu> CRegCtrlDlg::databaseMenu()
{
    std::unique_ptr<QMenu> menu = defaultMenu();
    const auto& valid = model_->validDatabases();
    // The ids run from 3584 to 3839, so at most 256 databases are listed. The one at index 2 gets
    // 3586, and OnCommand subtracts the first id to get the 2 back.
    for (int i = 0; i < int(valid.size()) && kCmdDatabaseFirst + i <= kCmdDatabaseLast; ++i)
        addCommand(*menu, QString::fromStdString(valid[std::size_t(i)]), kCmdDatabaseFirst + i);
    return menu;
}

std::unique_ptr<QMenu> CRegCtrlDlg::functionMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("1005");
    const RegDBFunctionRecord* f = model_->selectedFunction();
    addCommand(*menu, "Function Ctrl", kCmdFunctionCtrl)->setEnabled(f && f->imageControlType >= 1);
    menu->addSeparator();
    // Each of the four slots keeps its fixed command id. One with data takes its name from the
    // database; an empty one keeps the numbered text and is disabled.
    for (int j = 0; j < 4; ++j) {
        QAction* a = addCommand(*menu, QString("Help viewer %1").arg(j + 1), kHelpCommands[j]);
        if (f && f->helpImages[std::size_t(j)].length > 0)
            a->setText(QString::fromStdString(HelpItemText(f->helpNames[std::size_t(j)])));
        else
            a->setEnabled(false);
    }
    menu->addSeparator();
    for (int j = 0; j < 4; ++j) {
        QAction* a = addCommand(*menu, QString("Sample Setting %1").arg(j + 1), kSampleCommands[j]);
        if (f && f->samples[std::size_t(j)].length > 0)
            a->setText(QString::fromStdString(SampleItemText(f->sampleNames[std::size_t(j)])));
        else
            a->setEnabled(false);
    }
    return menu;
}

// Every menu action ends here, as does a click on the Addr heading. The help and sample ids are
// not consecutive, so their slot is found by searching the tables: 32786 is help slot 1. Database
// ids form a range, and the rest go through the switch.
void CRegCtrlDlg::OnCommand(int id)
{
    for (int j = 0; j < 4; ++j) {
        if (id == kHelpCommands[j])
            return openHelpImage(j);
        if (id == kSampleCommands[j])
            return openSample(j);
    }
    if (id >= kCmdDatabaseFirst && id <= kCmdDatabaseLast)
        return chooseDatabase(id - kCmdDatabaseFirst);
    switch (id) {
    case kCmdDefault:
        default_->setText("Default");
        model_->setValueSource(ValueSource::Default);
        break;
    case kCmdRecommend:
        default_->setText("Recmnd");
        model_->setValueSource(ValueSource::Recommend);
        break;
    case kCmdSorting:
        model_->SortRows();
        // The model's rows are in a new order now, so the list is rebuilt to keep list rows and
        // model rows the same.
        fillRegisterList();
        break;
    case kCmdSelectAll:
        for (int row = 0; row < registers_->topLevelItemCount(); ++row)
            registers_->topLevelItem(row)->setSelected(true);
        break;
    case kCmdSelectInverse:
        for (int row = 0; row < registers_->topLevelItemCount(); ++row)
            registers_->topLevelItem(row)->setSelected(!registers_->topLevelItem(row)->isSelected());
        break;
    // A running timer is not stopped by this; its next ticks go on with the addresses taken here.
    case kCmdReadOnce:
        showMonitor();
        takeMonitored();
        refreshMonitor();
        break;
    case kCmdKeepReading:
        // Stopped first, so that no tick refreshes the old addresses while the monitor is shown
        // and the new ones are taken, which may put up a message box. The first lines appear with
        // the first tick of the new timer.
        killWindowTimer(kMonitorTimer);
        showMonitor();
        takeMonitored();
        setWindowTimer(kMonitorTimer, 500);
        keepReading_ = true;
        break;
    case kCmdKeepReadingStop:
        killWindowTimer(kMonitorTimer);
        keepReading_ = false;
        break;
    case kCmdHelpViewer:
        openRegisterHelp();
        break;
    case kCmdMaskEnable:
        model_->setMaskEnable(!model_->maskEnable());
        // Shown again so that the bit list and the boxes reflect the new mask setting.
        showRegisterBits(model_->selectedRow());
        break;
    case kCmdFunctionCtrl:
        openFunctionControl();
        break;
    default:
        break;
    }
}

// Handles the monitor's timer and the key message, whose wParam is the key code OnKey expects. All
// messages return 0.
platform::LParam CRegCtrlDlg::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    if (msg == platform::WM_TIMER && wParam == kMonitorTimer) {
        // Hiding or closing the monitor is enough to end the continuous reading: the next tick
        // notices and stops the timer.
        if (!monitor_->isVisible()) {
            killWindowTimer(kMonitorTimer);
            keepReading_ = false;
        }
        refreshMonitor();
    } else if (msg == kKeyMessage) {
        OnKey(int(wParam));
    }
    return 0;
}

void CRegCtrlDlg::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the event, while the dialog is still open.
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 153, 153);
    QDialog::closeEvent(event);
}

void CRegCtrlDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Measured from the stored frame, not from the event's positions. A move that showMonitor has
    // already made up for then comes out as zero and does not shift the monitor twice.
    moveMonitorAlong(windowRect_);
}

// Only presses that reach the dialog itself open the database menu; the tree and the two lists
// have context menus of their own.
void CRegCtrlDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        databaseMenu()->exec(event->globalPosition().toPoint());
    QDialog::mousePressEvent(event);
}

}  // namespace tessel
