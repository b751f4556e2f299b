// The tree of group, check-box and radio-button items the define trees are built on.
#include "quillet/tool/tree_options_ctrl.h"

#include <QHeaderView>

#include "tessel/ui/image_masks.h"

#include "quillet/tool/script_pane.h"

namespace quillet {

namespace {

// The item's kind is kept in its own data under this role; add writes it and kindOf reads it back.
constexpr int KindRole = Qt::UserRole + 1;

}  // namespace

CTreeOptionsCtrl::CTreeOptionsCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { ClickItem(item); });
}

// A null parent makes a top-level item. The flags leave out Qt::ItemIsUserCheckable: with it Qt
// would toggle a clicked box itself and ClickItem would toggle it straight back.
QTreeWidgetItem* CTreeOptionsCtrl::add(const QString& text, QTreeWidgetItem* parent, ItemKind kind)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, KindRole, static_cast<int>(kind));
    // The control toggles items itself, so that a click on the label counts as on the box.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

CTreeOptionsCtrl::ItemKind CTreeOptionsCtrl::kindOf(const QTreeWidgetItem* item)
{
    return static_cast<ItemKind>(item->data(0, KindRole).toInt());
}

void CTreeOptionsCtrl::SetImageList(const QImage& strip, const QColor& transparent)
{
    constexpr int Size = 16;
    images_.clear();
    const QImage masked = tessel::applyKeyMask(strip, transparent);
    // Cuts the strip into whole 16-pixel squares: a width of 40 gives two images and drops the
    // last 8 pixels. A strip lower than 16 gives none.
    for (int x = 0; x + Size <= masked.width() && masked.height() >= Size; x += Size)
        images_.emplace_back(QPixmap::fromImage(masked.copy(x, 0, Size, Size)));
    setIconSize(QSize(Size, Size));
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertGroup(const QString& text, int image, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* item = add(text, parent, KindGroup);
    // An index outside the image list, such as -1, leaves the group without an icon.
    if (image >= 0 && static_cast<std::size_t>(image) < images_.size())
        item->setIcon(0, images_[static_cast<std::size_t>(image)]);
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertCheckBox(const QString& text, QTreeWidgetItem* parent, bool checked)
{
    QTreeWidgetItem* item = add(text, parent, KindCheck);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertRadioButton(const QString& text, QTreeWidgetItem* parent, bool checked)
{
    QTreeWidgetItem* item = add(text, parent, KindRadio);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void CTreeOptionsCtrl::DeleteAllItems()
{
    // Both tables hold bare item pointers and clear() deletes the items, so the tables and the
    // walk position are reset along with them.
    data_.clear();
    dataOf_.clear();
    walk_ = 0;
    clear();
}

void CTreeOptionsCtrl::SetItemData(QTreeWidgetItem* item, std::intptr_t data)
{
    data_.emplace_back(item, data);
    // A second call for the same item does not change what GetItemData returns, because
    // try_emplace keeps the first value. The walk list does get a second entry.
    dataOf_.try_emplace(item, data);
}

QTreeWidgetItem* CTreeOptionsCtrl::NextItem()
{
    // Walks in the order of the SetItemData calls, not in tree order, and gives null once the list
    // is used up.
    return walk_ < data_.size() ? data_[walk_++].first : nullptr;
}

std::intptr_t CTreeOptionsCtrl::GetItemData(const QTreeWidgetItem* item) const
{
    const auto found = dataOf_.find(item);
    // -1 stands for an item without data, so a stored -1 looks the same to the caller.
    return found == dataOf_.end() ? -1 : found->second;
}

int CTreeOptionsCtrl::GetCheckState(const QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return NoItem;
    switch (kindOf(item)) {
    case KindGroup:
        return GroupState;
    case KindCheck:
    case KindRadio:
        return item->checkState(0) == Qt::Checked ? 1 : 0;
    }
    return OtherState;
}

void CTreeOptionsCtrl::SetCheckState(QTreeWidgetItem* item, bool checked)
{
    if (item != nullptr && kindOf(item) != KindGroup)
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CTreeOptionsCtrl::ClickItem(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    const ItemKind kind = kindOf(item);
    if (kind == KindGroup) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    if (kind == KindCheck) {
        SetCheckState(item, item->checkState(0) != Qt::Checked);
    } else {
        // A top-level item has no parent, so its siblings are found under the invisible root.
        QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* sibling = parent->child(i);
            // Radio items under one parent form a group: the clicked one is set and the others are
            // cleared. Check boxes and groups among them are passed over.
            if (kindOf(sibling) == KindRadio)
                sibling->setCheckState(0, sibling == item ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Sent after the states have changed, so the receiver reads the new ones. Clicks on groups
    // returned earlier and send nothing.
    if (notify_ != 0 && platform::isWindow(notify_))
        platform::sendMessage(notify_, TreeItemNotify, 0, static_cast<platform::LParam>(GetItemData(item)));
}

}  // namespace quillet
