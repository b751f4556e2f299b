// The tree of group, check-box and radio-button items the define trees are built on, with its
// item-data list and the click notice to its notify window.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QIcon>
#include <QTreeWidget>

#include "platform/core/messages.h"

namespace quillet {

class CTreeOptionsCtrl : public QTreeWidget {
public:
    enum CheckState { NoItem = -1, GroupState = 2, OtherState = -2 };

    explicit CTreeOptionsCtrl(QWidget* parent = nullptr);

    // The normal image list: 16 x 16 pictures cut from a strip, the transparent colour masked out.
    void SetImageList(const QImage& strip, const QColor& transparent);

    // Each adds the item last under the parent (the root when none); a group shows the picture of
    // the image list at that index.
    QTreeWidgetItem* InsertGroup(const QString& text, int image, QTreeWidgetItem* parent);
    QTreeWidgetItem* InsertCheckBox(const QString& text, QTreeWidgetItem* parent, bool checked);
    QTreeWidgetItem* InsertRadioButton(const QString& text, QTreeWidgetItem* parent, bool checked);
    // Every item and the item-data list.
    void DeleteAllItems();

    void SetItemData(QTreeWidgetItem* item, std::intptr_t data);
    // The walk over the item-data list in insertion order; nullptr at the end.
    void Restart() { walk_ = 0; }
    QTreeWidgetItem* NextItem();
    // -1 when the item has no data.
    std::intptr_t GetItemData(const QTreeWidgetItem* item) const;
    // -1 no item, 2 a group, 0 or 1 a check box or radio button, -2 anything else.
    int GetCheckState(const QTreeWidgetItem* item) const;
    void SetCheckState(QTreeWidgetItem* item, bool checked);

    // Gets TreeItemNotify (WM_USER + 16, 0, item data) when the user has toggled an item.
    void SetNotifyWindow(platform::WindowHandle window) { notify_ = window; }

    // What a click on an item does: a check box flips, a radio button is chosen among its siblings;
    // then the notify window hears of it. Groups only expand or collapse.
    void ClickItem(QTreeWidgetItem* item);

private:
    enum ItemKind { KindGroup = 1, KindCheck, KindRadio };
    QTreeWidgetItem* add(const QString& text, QTreeWidgetItem* parent, ItemKind kind);
    static ItemKind kindOf(const QTreeWidgetItem* item);

    std::vector<QIcon> images_;
    std::vector<std::pair<QTreeWidgetItem*, std::intptr_t>> data_;  // in insertion order, for the walk
    std::unordered_map<const QTreeWidgetItem*, std::intptr_t> dataOf_;  // an item's first data
    std::size_t walk_ = 0;
    platform::WindowHandle notify_ = 0;
};

}  // namespace quillet
