// An item delegate that counts how often its view measures a row: a view that measures every row for
// a change to one shows it in the count.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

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

// Adds `lines` rows to the list through `add` (given the row's number) and checks that the list
// measured each about once, not every row it holds for each row added, and shows the newest
// selected and scrolled to once the event loop turns.
inline void expectRowsMeasuredOnce(QListWidget& list, int lines, const std::function<void(int)>& add)
{
    CountingDelegate counting;
    list.setItemDelegate(&counting);
    QCoreApplication::processEvents();
    counting.measured = 0;
    for (int i = 0; i < lines; ++i)
        add(i);
    QCoreApplication::processEvents();
    EXPECT_LE(counting.measured, 2 * lines);
    ASSERT_EQ(list.count(), lines);
    EXPECT_EQ(list.currentRow(), lines - 1);
    const QRect newest = list.visualItemRect(list.item(lines - 1));
    EXPECT_TRUE(newest.top() >= 0 && newest.bottom() < list.viewport()->height()) << "scrolled to";
    list.setItemDelegate(nullptr);
}

}  // namespace zt::test
