// The register file list panel of the register control library, docked under an image-control dialog:
// it opens with the dialog, follows it, comes to the top with it, lists saved files and closes with it.
#include "pictal/docked_file_list.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/qt/docked_window.h"
#include "platform/qt/message_window.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"
#include "platform/qt/window_manager_frame.h"
#include "platform/qt/window_owner.h"
#include "tessel/lib/tessel_exports.h"

namespace pictal {

namespace {

// WM_USER+10: the panel puts the file last named by SetFileListName at the top of its list.
constexpr unsigned kAddNamedFile = 0x40A;

// Keeps the top-level windows shown while it lives from reaching the window system, and leaves them
// hidden: the library shows the panel it makes, and a window mapped and at once withdrawn races its
// next map in the window manager, which may then never frame it.
class KeptOffScreen : public QObject {
public:
    KeptOffScreen() { qApp->installEventFilter(this); }
    ~KeptOffScreen() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& window : kept_)
            if (window) {
                window->hide();
                window->setAttribute(Qt::WA_DontShowOnScreen, false);
            }
    }
    KeptOffScreen(const KeptOffScreen&) = delete;
    KeptOffScreen& operator=(const KeptOffScreen&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A widget's show event comes before its window is shown.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // A box run modally on the way is left to show: kept off the screen it would wait unseen.
            if (widget->isWindow() && !widget->isModal() && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
                widget->setAttribute(Qt::WA_DontShowOnScreen);
                kept_.emplace_back(widget);
            }
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> kept_;
};

}  // namespace

QRect dockedDialogFrame(const QRect& dialogFrame, int panelHeight, const QRect& area)
{
    if (area.isEmpty())
        return dialogFrame;
    const int height = std::min(dialogFrame.height(), std::max(area.height() - panelHeight, area.height() / 2));
    const QRect pair = platform::fitFrameInto(
        QRect(dialogFrame.x(), dialogFrame.y(), dialogFrame.width(), height + panelHeight), area);
    return QRect(pair.x(), pair.y(), pair.width(), height);
}

DockedPanelPlace dockedPanelPlace(const QRect& dialogFrame, const QRect& dialogClient, int panelHeight,
    const QRect& area, bool filledHeight)
{
    const QRect under(dialogFrame.left(), dialogFrame.bottom() + 1, dialogFrame.width(), panelHeight);
    if (!filledHeight || area.isEmpty())
        return { under, 0 };
    const QRect frame = platform::fitFrameInto(under, area);
    const int covered = frame.intersects(dialogClient) ? dialogClient.bottom() - frame.top() + 1 : 0;
    return { frame, std::clamp(covered, 0, dialogClient.height()) };
}

void DockedFileList::open(QWidget* dialog, const std::string& listName)
{
    dialog_ = dialog;
    // Under the frame the dialog will have, its decoration included, so that the list shows once where
    // it goes.
    const QRect frame = platform::expectedFrame(*dialog);
    const TesselRect rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const auto* owner = dynamic_cast<const platform::MessageWindow*>(dialog);
    const platform::WindowHandle ownerHandle = owner ? owner->messageHandle() : 0;
    {
        // It shows with the dialog, under it: not first where the library shows it.
        const KeptOffScreen kept;
        panel_ = NWFileList2(0, ownerHandle, listName, &rect, kHeight, 0);
    }
    if (QWidget* panel = panelWidget()) {
        // It stacks with the dialog, not offered as a window of its own; no window manager frames it.
        platform::setWindowOwner(*panel, ownerHandle);
        // The manager's change of the dialog's state may come after its move: the panel follows both.
        platform::dockWindow(*panel, *dialog, [self = QPointer<DockedFileList>(this)] {
            if (self)
                self->follow();
        });
        panel->setGeometry(frame.left(), frame.bottom() + 1, frame.width(), kHeight);
    }
    dialog->installEventFilter(this);
    // The dialog's own showing places it (a dialog not placed otherwise is centred): its window,
    // shown only after that, tells when the pair is where it shows.
    dialog->winId();
    if (QWindow* window = dialog->windowHandle())
        window->installEventFilter(this);
    // Framed otherwise than expected, the dialog may be higher, which may take the panel past the
    // screen's bottom edge.
    platform::whenFramed(*dialog, "pictal.dockedFit", [self = QPointer<DockedFileList>(this)] {
        if (self) {
            self->fitIntoScreen();
            self->follow();
        }
    });
}

bool DockedFileList::eventFilter(QObject* watched, QEvent* event)
{
    if (dialog_ && watched == dialog_->windowHandle() && event->type() == QEvent::Show && !placed_) {
        // About to show, placed as the dialog places itself: the pair is kept within the screen before
        // the window system shows it.
        placed_ = true;
        fitIntoScreen();
        follow();
    } else if (watched == dialog_) {
        switch (event->type()) {
        case QEvent::ShowToParent:
            // The dialog's window has gone to the window system: its panel goes after it, so that a
            // window manager has the owner it stacks the panel with.
            if (!shown_) {
                shown_ = true;
                if (QWidget* panel = panelWidget())
                    panel->show();
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::MouseButtonPress:
            raise();
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // A window manager may report places it has not given the dialog while it frames it: the
            // list follows once the dialog is framed.
            if (!platform::waitsForFrame(*dialog_))
                follow();
            break;
        default:
            break;
        }
    }
    return false;
}

QWidget* DockedFileList::panelWidget() const
{
    return panel_ ? platform::widgetFromHandle(panel_) : nullptr;
}

void DockedFileList::follow()
{
    QWidget* panel = panelWidget();
    if (!panel || !dialog_)
        return;
    const QRect frame = platform::expectedFrame(*dialog_);
    const platform::ManagedState state = platform::managedState(*dialog_);
    const DockedPanelPlace place = dockedPanelPlace(frame, dialog_->geometry(), panel->height(),
        platform::screenAreaFor(frame), state.maximisedVertically || state.fullScreen);
    panel->setGeometry(place.frame);
    // The dialog's client (its scrolling area) lies within its contents margins.
    const QMargins keptFree(0, 0, 0, place.covered);
    if (dialog_->contentsMargins() != keptFree)
        dialog_->setContentsMargins(keptFree);
}

void DockedFileList::fitIntoScreen()
{
    if (!dialog_)
        return;
    QWidget* panel = panelWidget();
    const QRect frame = platform::expectedFrame(*dialog_);
    const QRect fitted = dockedDialogFrame(
        frame, panel ? panel->height() : 0, platform::screenAreaFor(frame));
    if (fitted != frame)
        platform::setFrameGeometry(*dialog_, fitted);
}

void DockedFileList::raise()
{
    if (QWidget* panel = panelWidget())
        platform::raiseDocked(*panel);
}

void DockedFileList::addFile(const std::string& path)
{
    SetFileListName(path);
    if (panel_)
        platform::sendMessage(panel_, kAddNamedFile, 0, 0);
}

void DockedFileList::close()
{
    if (QWidget* panel = panelWidget())
        panel->close();
}

}  // namespace pictal
