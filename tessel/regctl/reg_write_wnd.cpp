// CRegWriteWnd: the "Reg write" child window of the function tree dialog.
#include "tessel/regctl/reg_write_wnd.h"

#include <cstdio>

#include <QFont>
#include <QResizeEvent>
#include <QSignalBlocker>

#include "platform/core/ui_hooks.h"
#include "platform/qt/logical_font.h"
#include "plinth/plinth.h"
#include "tessel/regctl/regctl_images.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/tip_list_box.h"

namespace tessel {

// Lists register lines under a check box and tells an owner window when one is selected. Create
// makes the check box and the list, so it must succeed before lines are added, cleared or
// refreshed. Refresh passes each line through RereadRegisterLine, which swaps in a fresh value. A
// selection reaches handleMessage as a notification from the list; the line is stored in selected_
// before the owner is told, so the owner can fetch it with GetSelectedLine while it handles the
// notice.
std::optional<std::string> RereadRegisterLine(const std::string& line, const RegisterReader& read)
{
    unsigned id = 0, reg = 0, value = 0, mask = 0;
    if (std::sscanf(line.c_str(), "%x %x %x %x", &id, &reg, &value, &mask) != 4)
        return std::nullopt;
    const int now = read(int(id), int(reg), int(mask));
    char text[64];
    // "20 300a 5 ff" with a read of 0x1f becomes "20 300a 1f ff"; leading zeros or a 0x prefix in
    // the old line are lost.
    std::snprintf(text, sizeof text, "%x %x %x %x", id, reg, static_cast<unsigned>(now), mask);
    return std::string(text);
}

CRegWriteWnd::CRegWriteWnd() : QWidget(nullptr), platform::MessageWindow(this, false) {}

int CRegWriteWnd::Create(QWidget* parent, platform::WindowHandle owner)
{
    if (!parent) {
        platform::messageBox("dasfdsa");
        return 0;
    }
    owner_ = owner;
    setParent(parent);
    setWindowTitle("Title");
    // Off screen and without size until the window is given its place; resizeEvent then lays out
    // the children.
    setGeometry(-1000, -1000, 0, 0);
    InitRBUSDriverMaster(MasterInitCode);

    const QFont font = platform::logicalFont(QStringLiteral("Arial"), 14, 100);
    check_ = new CShadedButton(this);
    check_->PreSubclassWindow(0x3);  // automatic check box
    check_->setText("Reg write");
    check_->setObjectName("1026");
    check_->setFont(font);
    check_->setGeometry(0, 0, 500, 16);
    check_->SetShading(4, 8, 10, 0, 0x46280A);
    check_->SetIcons(regctlImage(12004), regctlImage(12005));

    list_ = new CColorTipListBox(this);
    list_->setObjectName("0");
    list_->setFont(font);
    list_->setGeometry(0, 0, 100, 100);
    list_->SetColors(0x5C5C00, 0xFFFFFF);
    list_->SetNotifyWindow(messageHandle());
    show();
    return 1;
}

void CRegWriteWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Create sets the geometry before it makes the children, so a resize may come while both are
    // still null.
    if (!check_)
        return;
    const QSize size = event->size();
    check_->setGeometry(0, 0, size.width(), 16);
    list_->setGeometry(0, 16, size.width(), std::max(size.height() - 16, 0));
}

void CRegWriteWnd::Clear()
{
    // Deleting the selected item moves the selection to a neighbour: that is no choice of the user's
    // and must not reach the owner, which would write the line.
    const QSignalBlocker quiet(list_);
    // From the end, so that a removal does not shift rows still to come. takeItem hands the item
    // over, hence the delete.
    for (int row = list_->count() - 1; row >= 0; --row)
        delete list_->takeItem(row);
}

void CRegWriteWnd::AddLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        list_->addItem(QString::fromStdString(line));
}

void CRegWriteWnd::Refresh()
{
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (const auto line = RereadRegisterLine(item->text().toStdString(), ReadRBUSMP))
            item->setText(QString::fromStdString(*line));
    }
}

platform::LParam CRegWriteWnd::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    if (msg != CColorTipListBox::TipListNotify || wParam != CColorTipListBox::kTipListNotifyCode)
        return 0;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return 0;
    // The first selected item in list order.
    int first = list_->count();
    for (QListWidgetItem* item : selected)
        first = std::min(first, list_->row(item));
    selected_ = list_->item(first)->text().toStdString();
    // The check state travels with the notice; a state other than 1 is sent as 0.
    if (owner_)
        platform::sendMessage(owner_, kSelectionNotice, kSelectionCode, check_->GetCheck() == 1 ? 1 : 0);
    return 0;
}

}  // namespace tessel
