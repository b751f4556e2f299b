// An item delegate that counts how often its view measures a row: a view that measures every row for
// a change to one shows it in the count.
#pragma once

#include <QStyledItemDelegate>

namespace zt::test {

class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }

    mutable int measured = 0;
};

}  // namespace zt::test
