// What the four function dialogs share: members, host messages, close notices, Top Focus, keep
// reading, the popup menu, Modify, Refresh's file check and the VI-Rarod hand-over.
#include "tessel/funcdlg/func_dlg_base.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMenu>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/screen_fit.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/funcdlg/function_file.h"
#include "tessel/funcdlg/phone_link.h"

namespace tessel::funcdlg {

namespace {

constexpr char kDisplayBlockName[] = "ZT_MEM_DISPLAY";
constexpr std::size_t kDisplayBlockSize = 64;
constexpr char kReadFile[] = "RBUSRead.txt";

}  // namespace

std::string readFilePath()
{
    return platform::pathWithFolder(kReadFile);
}

// Scopes can nest because busy_ is a count. Only the outermost one, which brings it from 1 to 0,
// carries out a close or destroy that was put off meanwhile.
FuncDlgBase::BusyScope::BusyScope(FuncDlgBase& dialog) : dialog_(&dialog)
{
    ++dialog.busy_;
}

FuncDlgBase::BusyScope::~BusyScope()
{
    if (dialog_ && --dialog_->busy_ == 0)
        dialog_->finishPending();
}

FuncDlgBase::FuncDlgBase(QWidget* parent, const std::string& file, int displayFlag)
    : QDialog(parent), platform::MessageWindow(this), file_(file), parent_(parent), displayFlag_(displayFlag)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

FuncDlgBase::~FuncDlgBase() = default;

void FuncDlgBase::startUp()
{
    InitRBUSDriverMaster(MasterInitCode);
    setAcceptDrops(true);
    platform::registerWindowMessage("ZT Display");
    platform::SharedBlockError error = platform::SharedBlockError::None;
    // Failure is reported but doesn't stop the start: the dialog goes on with displayBlock_ empty.
    // The error only decides whether the message speaks of creating or of opening the block.
    displayBlock_ = platform::SharedBlock::createOrOpen(kDisplayBlockName, kDisplayBlockSize, &error);
    if (!displayBlock_) {
        platform::messageBox(error == platform::SharedBlockError::Failed ? "메모리 맵 파일을 생성할 수 없습니다."
                                                                          : "메모리 맵 파일을 열 수 없습니다.");
    }
}

void FuncDlgBase::setFunctionCaption(const std::string& version)
{
    setWindowTitle(QString::fromStdString(functionCaption(file_, version)));
}

void FuncDlgBase::setHomePosition(int x, int y)
{
    homeX_ = x;
    homeY_ = y;
}

// show() ends up here too, so nothing can show the dialog before its gate is open. Hiding is let
// through at any time.
void FuncDlgBase::setVisible(bool visible)
{
    if (visible && !showGate_)
        return;
    QDialog::setVisible(visible);
}

void FuncDlgBase::makeChild()
{
    topLevel_ = false;
    if (!parent_)
        return;
    // setParent() hides the widget, so its visibility is remembered and restored afterwards; the
    // two methods below do the same.
    const bool shown = isVisible();
    setParent(parent_, Qt::Widget);
    if (shown)
        show();
}

void FuncDlgBase::makeTopLevel()
{
    topLevel_ = true;
    // Without a parent it is a top-level window already, and keeps the owner it was made with.
    if (!parent_)
        return;
    const bool shown = isVisible();
    // The dialog flag makes it a window again although it keeps its parent, so it is still
    // destroyed with that parent.
    setParent(parent_, windowFlags() | Qt::Dialog);
    if (shown)
        show();
}

// Leaves parent_ and topLevel_ as they are; only the Qt parent is removed.
void FuncDlgBase::detachFromParent()
{
    const bool shown = isVisible();
    setParent(nullptr, windowFlags() | Qt::Dialog);
    if (shown)
        show();
}

void FuncDlgBase::showAt(int x, int y)
{
    platform::moveWithinScreen(*this, QPoint(x, y));
    show();
}

platform::LParam FuncDlgBase::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    switch (msg) {
    case FuncDlgCommand:
        switch (wParam) {
        case 0:
            // Goes without a close notice, unlike WM_CLOSE, which runs through closeEvent().
            destroyWindow();
            break;
        case 1:
            showAt(homeX_, homeY_);
            activateWindow();
            setFocus();
            break;
        case 2:
            // Kept for sendCloseNotice(), which hands it back to the owner; a negative id means no
            // notice.
            notifyId_ = static_cast<int>(lParam);
            break;
        default:
            break;
        }
        return 0;
    // Received here it carries a position; the same message number sent to the owner is the close
    // notice.
    case FuncDlgMove:
        showAt(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case platform::WM_CLOSE:
        close();
        return 0;
    case platform::WM_TIMER:
        if (wParam == KeepReadingTimer)
            onKeepReadingTick();
        return 0;
    case WM_COMMAND:
        // The command id is the low word, and the high word can hold a notification code: 0x1040A
        // gives 0x040A, which is 1034.
        onCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    default:
        return 0;
    }
}

void FuncDlgBase::onCommand(int id)
{
    switch (id) {
    case ID_READ_REGISTER_VALUE:
        readRegisterValue();
        break;
    case ID_KEEP_READING:
        ToggleKeepReading();
        break;
    case ID_FULL_DISPLAY:
        setDisplayFlag(1);
        break;
    case ID_SIMPLE_DISPLAY:
        setDisplayFlag(0);
        break;
    case ID_TOP_FOCUS:
        ToggleTopFocus();
        break;
    default:
        break;
    }
}

std::unique_ptr<QMenu> FuncDlgBase::createPopupMenu()
{
    // The menu has no parent widget, so the caller's pointer alone keeps it alive and must last
    // until the menu has closed.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("1007");
    auto add = [this](QMenu* to, const char* text, int id, bool checked) {
        QAction* action = to->addAction(text);
        action->setObjectName(QString::number(id));
        // One flag sets both properties, so an entry that is off looks like a plain command. The
        // state is fixed when the menu is built, so a new menu is needed for each opening.
        action->setCheckable(checked);
        action->setChecked(checked);
        // Goes through the virtual onCommand(), so a derived dialog can handle the entry before
        // the base does.
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    };
    add(menu.get(), "Read Register Value", ID_READ_REGISTER_VALUE, false);
    add(menu.get(), "Keep Reading ", ID_KEEP_READING, keep_);
    QMenu* display = menu->addMenu("Display Mode");
    add(display, "Simple Display", ID_SIMPLE_DISPLAY, checksDisplayMode() && displayFlag_ != 1);
    add(display, "Full Display", ID_FULL_DISPLAY, checksDisplayMode() && displayFlag_ == 1);
    add(menu.get(), "Top Focus", ID_TOP_FOCUS, checksTopFocus() && topLevel_);
    return menu;
}

void FuncDlgBase::ToggleTopFocus()
{
    if (topLevel_)
        makeChild();
    else
        makeTopLevel();
}

void FuncDlgBase::ToggleKeepReading()
{
    if (keep_) {
        stopKeepReading();
    } else {
        // Every 500 ms a WM_TIMER message comes back through handleMessage() to
        // onKeepReadingTick().
        setWindowTimer(KeepReadingTimer, 500);
        keep_ = true;
    }
}

void FuncDlgBase::stopKeepReading()
{
    killWindowTimer(KeepReadingTimer);
    keep_ = false;
}

void FuncDlgBase::OnModify()
{
    platform::openInTextEditor(file_);
}

void FuncDlgBase::OnHandOver()
{
    // A hand-over file that is there but cannot be saved keeps the earlier hand-over: say so.
    int error = 0;
    // A failure that leaves error at 0 is passed over without a message.
    if (!handOverFunctionFile(file_, name_, &error) && error != 0)
        platform::messageBox(platform::saveFailedText(phoneLinkPath(), error));
}

void FuncDlgBase::writeSelectedLine(const QListWidget& list)
{
    const auto selected = list.selectedItems();
    if (selected.isEmpty())
        return;
    if (const auto line = parseShownLine(selected.first()->text().toStdString()))
        WriteRBUSMP(line->id, line->reg, line->value, line->mask);
}

void FuncDlgBase::rereadLines(QListWidget& list)
{
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        auto line = parseShownLine(item->text().toStdString());
        if (!line)
            continue;
        // Only the value is replaced; id, register and mask come from the shown text, so the text
        // is the only record of the line. Lines that don't parse keep their text.
        line->value = ReadRBUSMP(line->id, line->reg, line->mask);
        item->setText(QString::fromStdString(formatRegLine(*line)));
    }
}

bool FuncDlgBase::checkFileForRefresh() const
{
    if (NWFileCheck(file_, 1))
        return true;
    platform::messageBox("can not find the file");
    return false;
}

void FuncDlgBase::sendCloseNotice()
{
    // Sent, not posted, so the owner has handled the notice before closing goes on.
    if (notifyId_ >= 0 && owner_)
        platform::sendMessage(owner_, FuncDlgMove, static_cast<platform::WParam>(notifyId_), 0);
}

void FuncDlgBase::closeEvent(QCloseEvent* event)
{
    // Close replaces a pending Destroy, while destroyWindow() never replaces a Close, so a user's
    // close during a send still gives the owner its notice.
    if (busy()) {
        // The send in progress finishes first; its end closes the dialog.
        pending_ = Pending::Close;
        event->ignore();
        return;
    }
    // A second close event must not send the notice or schedule the deletion again. deleteLater()
    // is used because the dialog is still handling its own event.
    if (!closed_) {
        closed_ = true;
        sendCloseNotice();
        stopKeepReading();
        deleteLater();
    }
    // Not the dialog's own handling, which would reject() and so close again.
    event->accept();
}

// Escape arrives here, and QDialog would only hide the dialog. Closing instead sends the notice
// and deletes it.
void FuncDlgBase::reject()
{
    close();
}

void FuncDlgBase::destroyWindow()
{
    if (busy()) {
        if (pending_ == Pending::None)
            pending_ = Pending::Destroy;
        return;
    }
    if (closed_)
        return;
    closed_ = true;
    stopKeepReading();
    hide();
    deleteLater();
}

void FuncDlgBase::finishPending()
{
    // Taken and cleared before acting. busy_ is already 0 here, so the close or destroy goes
    // through instead of being put off again.
    const Pending pending = pending_;
    pending_ = Pending::None;
    if (pending == Pending::Close)
        close();
    else if (pending == Pending::Destroy)
        destroyWindow();
}

}  // namespace tessel::funcdlg
