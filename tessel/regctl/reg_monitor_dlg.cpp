// CRegMonitorDlg: the register monitor that docks beside the register control dialog.
#include "tessel/regctl/reg_monitor_dlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QListWidget>
#include <QStyle>

#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"
#include "tessel/regctl/monitor_placement.h"
#include "tessel/regctl/reg_ctrl_model.h"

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

int CRegMonitorDlg::leastFrameWidth() const
{
    // A line of a 16-bit address and its value, beside the list's scroll bar; the window (outer frame)
    // is 22 wider than its list.
    const QString line = QString::fromStdString(RegCtrlModel::MonitorLine(0xffff, 0xff));
    const int text = list_->fontMetrics().horizontalAdvance(line) + 2 * list_->fontMetrics().averageCharWidth();
    return text + 2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_) +
           22;
}

void CRegMonitorDlg::ShowBeside(int left, int top, int right, int bottom)
{
    if (shownBeside_) {
        show();
        return;
    }
    const QRect owner(left, top, right - left, bottom - top);
    const QRect area = platform::screenAreaFor(owner);
    // Its own width, unless that is what an earlier showing narrowed it to for want of room.
    const QRect frame = platform::expectedFrame(*this);
    const int width = frame.width() == narrowedWidth_ ? wantedWidth_ : frame.width();
    const MonitorPlacement place = MonitorPlacement::beside(owner, width, leastFrameWidth(), area);
    // Sized before it shows: a window manager framing a window shown at another size may give it that
    // size back.
    platform::setFrameGeometry(*this, QRect(frame.topLeft(), place.frame().size()));
    for (int k = 0; k <= 50; k += 5) {
        platform::placeWindow(*this, place.slideStep(k), size(), platform::SizeOf::Client);
        show();
        platform::pumpWaitingMessages();
        platform::sleepMs(10);
    }
    // Its frame where it slid to, with the decoration the window system has added by now.
    platform::placeWithinScreen(*this, place.frame());
    wantedWidth_ = width;
    narrowedWidth_ = place.frame().width() < width ? place.frame().width() : -1;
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
