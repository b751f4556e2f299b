// The list that shows the host's notification log.
#include "host/notification_list.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QEvent>
#include <QStyledItemDelegate>

namespace host {

// The log's lines as rows. The log changes before the model hears of it, so the model counts the rows
// it has announced: between the removal of the oldest row and the insertion of the newest, its rows
// are the log's first lines.
class NotificationList::Model final : public QAbstractListModel {
public:
    Model(const NotificationLog& log, QObject* parent)
        : QAbstractListModel(parent), log_(log), rows_(static_cast<int>(log.lines().size()))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole
            || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return QString::fromStdString(log_.lines()[static_cast<std::size_t>(index.row())]);
    }

    void show(const NotificationLog::Change& change)
    {
        if (change.folded) {
            const QModelIndex row = index(static_cast<int>(change.index));
            emit dataChanged(row, row, {Qt::DisplayRole});
            return;
        }
        if (change.droppedOldest) {
            beginRemoveRows({}, 0, 0);
            --rows_;
            endRemoveRows();
        }
        beginInsertRows({}, rows_, rows_);
        ++rows_;
        endInsertRows();
    }

private:
    const NotificationLog& log_;
    int rows_;
};

// Sizes every row as the widest line it has been shown.
class NotificationList::Delegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::max(size.width(), widest_));
        return size;
    }

    // True when the row at `index` is wider than any before it.
    bool widenTo(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        const int width = QStyledItemDelegate::sizeHint(option, index).width();
        if (width <= widest_)
            return false;
        widest_ = width;
        return true;
    }

    void forget() { widest_ = 0; }

private:
    int widest_ = 0;
};

NotificationList::NotificationList(const NotificationLog& log, QWidget* parent)
    : QListView(parent), model_(new Model(log, this)), delegate_(new Delegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    for (int row = 0; row < model_->rowCount(); ++row)
        widenFor(row);
}

void NotificationList::showChange(const NotificationLog::Change& change)
{
    model_->show(change);
    widenFor(static_cast<int>(change.index));
    if (!change.folded)
        scrollToBottom();
}

void NotificationList::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        delegate_->forget();
        for (int row = 0; row < model_->rowCount(); ++row)
            widenFor(row);
    }
}

void NotificationList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles)
{
    // QListView lays every row out again when one changes, in case its size did; here no row's size
    // changes unless widenFor() says so, and then it asks for the layout itself.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void NotificationList::widenFor(int row)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if (delegate_->widenTo(option, model_->index(row)))
        scheduleDelayedItemsLayout();
}

}  // namespace host
