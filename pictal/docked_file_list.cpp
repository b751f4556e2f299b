// The register file list panel of the register control library, docked under an image-control dialog:
// it opens with the dialog, follows it, comes to the top with it, lists saved files and closes with it.
#include "pictal/docked_file_list.h"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/qt/message_window.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"
#include "tessel/lib/tessel_exports.h"

namespace pictal {

namespace {

// WM_USER+10: the panel puts the file last named by SetFileListName at the top of its list.
constexpr unsigned kAddNamedFile = 0x40A;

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

void DockedFileList::open(QWidget* dialog, const std::string& listName)
{
    dialog_ = dialog;
    // Under the frame the dialog will have, its decoration included, so that the list shows once where
    // it goes.
    const QRect frame = platform::expectedFrame(*dialog);
    const TesselRect rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const auto* owner = dynamic_cast<const platform::MessageWindow*>(dialog);
    panel_ = NWFileList2(0, owner ? owner->messageHandle() : 0, listName, &rect, kHeight, 0);
    // It shows with the dialog, under it: not first where the library opened it.
    if (QWidget* panel = panelWidget()) {
        panel->hide();
        platform::setFrameGeometry(*panel, QRect(frame.left(), frame.bottom() + 1, frame.width(), kHeight));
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
    if (dialog_ && watched == dialog_->windowHandle() && event->type() == QEvent::Show && !shown_) {
        // About to show, placed as the dialog places itself: the pair is kept within the screen before
        // the window system shows it.
        shown_ = true;
        fitIntoScreen();
        follow();
        if (QWidget* panel = panelWidget())
            panel->show();
    } else if (watched == dialog_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::MouseButtonPress:
            raise();
            break;
        case QEvent::Show:
            follow();
            break;
        case QEvent::Move:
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
    platform::setFrameGeometry(*panel,
        QRect(frame.left(), frame.bottom() + 1, frame.width(), platform::expectedFrame(*panel).height()));
}

void DockedFileList::fitIntoScreen()
{
    if (!dialog_)
        return;
    QWidget* panel = panelWidget();
    const QRect frame = platform::expectedFrame(*dialog_);
    const QRect fitted = dockedDialogFrame(
        frame, panel ? platform::expectedFrame(*panel).height() : 0, platform::screenAreaFor(frame));
    if (fitted != frame)
        platform::setFrameGeometry(*dialog_, fitted);
}

void DockedFileList::raise()
{
    if (QWidget* panel = panelWidget())
        panel->raise();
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
