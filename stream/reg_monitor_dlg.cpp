// RegMonitorDlg: the register log list.
#include "stream/reg_monitor_dlg.h"

#include <QListWidget>
#include <QResizeEvent>

#include "platform/qt/window_frame.h"

namespace stream {

// Log lines are appended to a list widget that is a child of the dialog and so is deleted with it.
// AddRegisterLine formats its pair in hexadecimal and hands it to AddTextLine, which also keeps
// the newest line selected and in view.
RegMonitorDlg::RegMonitorDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , list_(new QListWidget(this))
{
    setObjectName("139");
    list_->setObjectName("1021");
}

void RegMonitorDlg::PlaceBeside(int left, int top, int right, int bottom)
{
    // This layout lasts until a resize event, which gives the list the whole client area.
    list_->setGeometry(5, 5, list_->width(), (bottom - top) - 15);
    // The dialog copies the rectangle's size and starts at its right edge: 100 to 400 gives x 400,
    // width 300.
    platform::setFrameGeometry(*this, QRect(right, top, right - left, bottom - top));
}

void RegMonitorDlg::AddTextLine(const QString& text)
{
    list_->addItem(text);
    list_->setCurrentRow(list_->count() - 1);
    list_->scrollToItem(list_->currentItem());
}

void RegMonitorDlg::AddRegisterLine(unsigned address, unsigned value)
{
    AddTextLine(QString::asprintf("Addr: 0x%x Data: 0x%x", address, value));
}

void RegMonitorDlg::Clear()
{
    list_->clear();
}

void RegMonitorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    list_->setGeometry(rect());
}

} // namespace stream
