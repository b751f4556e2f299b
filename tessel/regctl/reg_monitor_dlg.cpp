// CRegMonitorDlg: the register monitor that docks at the right edge of the register control dialog.
#include "tessel/regctl/reg_monitor_dlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QListWidget>

#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"

namespace tessel {

CRegMonitorDlg::CRegMonitorDlg(QWidget* owner) : QDialog(owner), list_(new QListWidget(this))
{
    setWindowTitle("Register Monitoring");
    setObjectName("1003");
    list_->setObjectName("1001");
    // The list is placed as the dialog is laid out for its first showing, once its decoration is known.
    resize(platform::DialogUnits::of(*this).size(191, 161));
}

void CRegMonitorDlg::placeList()
{
    // Window, not client, size: the frame and caption stay clear of the list. The frame the window
    // manager gives the dialog: the toolkit's may be the client alone (fluxbox tells it so at times).
    const QSize frame = size().grownBy(platform::expectedDecoration(*this));
    list_->setGeometry(8, 20, std::max(frame.width() - 22, 0), std::max(frame.height() - 64, 0));
}

void CRegMonitorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeList();
}

void CRegMonitorDlg::ShowBeside(int left, int top, int right, int bottom)
{
    (void)left;
    if (shownBeside_) {
        show();
        return;
    }
    // Sized before it shows: a window manager framing a window shown at another size may give it that
    // size back.
    const int height = bottom - top;
    const QRect frame = platform::expectedFrame(*this);
    platform::setFrameGeometry(*this, QRect(frame.topLeft(), QSize(frame.width(), height)));
    // Against the owner's right edge as far as the screen has room; else it covers the owner's edge.
    const QRect beside(QPoint(right, top), platform::expectedFrame(*this).size());
    const QRect area = platform::screenAreaFor(beside);
    const QPoint end = area.isEmpty() ? beside.topLeft() : platform::fitFrameInto(beside, area).topLeft();
    for (int k = 0; k <= 50; k += 5) {
        platform::placeWindow(*this, QPoint(end.x() + 50 - k, end.y()), size(), platform::SizeOf::Client);
        show();
        platform::pumpWaitingMessages();
        platform::sleepMs(10);
    }
    // Where it slid to, as high as the owner, with the decoration the window system has added by now.
    platform::placeWithinScreen(*this, QRect(end, QSize(platform::expectedFrame(*this).width(), height)));
    shownBeside_ = true;
}

void CRegMonitorDlg::MoveBy(int dx, int dy)
{
    move(x() - dx, y() - dy);
}

void CRegMonitorDlg::Clear()
{
    list_->clear();
}

void CRegMonitorDlg::AddLine(const std::string& text)
{
    list_->addItem(QString::fromStdString(text));
    // A refresh adds all its lines in one go.
    newest_.request(*list_);
}

void CRegMonitorDlg::closeEvent(QCloseEvent* event)
{
    shownBeside_ = false;
    QDialog::closeEvent(event);
}

}  // namespace tessel
