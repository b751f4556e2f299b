// Report-list columns that keep the widths they were given unless their texts need more.
#include "tessel/ui/column_fit.h"

#include <algorithm>
#include <memory>

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>

namespace tessel {

// Measures the columns and rows of report lists so that a list can be sized to what it has to
// show. widenColumnsToContents works on the rows a view holds; widenColumnsFor and heightForRows
// add a sample row through ProbeRow for the length of the call, so the list may still be empty.
// widthForColumns sums the widths as they stand, so call it after any widening.
void widenColumnsToContents(QTreeView& view)
{
    QHeaderView* header = view.header();
    for (int column = 0; column < header->count(); ++column) {
        if (view.isColumnHidden(column))
            continue;
        // Through the base class, where the hint is public; the view's own override answers.
        const int needed = std::max(static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column),
                                    header->isHidden() ? 0 : header->sectionSizeHint(column));
        // Columns only grow: one of 80 that needs 65 stays at 80, one that needs 95 becomes 95.
        if (needed > view.columnWidth(column))
            view.setColumnWidth(column, needed);
    }
}

namespace {

// The view measures rows it holds: a row held only while it is measured.
class ProbeRow {
public:
    ProbeRow(QTreeWidget& list, const QStringList& texts, const QIcon& firstIcon)
        : list_(list), item_(std::make_unique<QTreeWidgetItem>(texts))
    {
        item_->setIcon(0, firstIcon);
        list_.addTopLevelItem(item_.get());
    }
    // The list owns an added item and would delete it, so it is taken back before item_ frees it.
    ~ProbeRow() { list_.takeTopLevelItem(list_.indexOfTopLevelItem(item_.get())); }
    ProbeRow(const ProbeRow&) = delete;
    ProbeRow& operator=(const ProbeRow&) = delete;

    int row() const { return list_.indexOfTopLevelItem(item_.get()); }

private:
    QTreeWidget& list_;
    std::unique_ptr<QTreeWidgetItem> item_;
};

}  // namespace

void widenColumnsFor(QTreeWidget& list, const QStringList& widestRow, const QIcon& firstIcon)
{
    const ProbeRow probe(list, widestRow, firstIcon);
    widenColumnsToContents(list);
}

int heightForRows(QTreeWidget& list, int rows, const QStringList& row, const QIcon& firstIcon)
{
    const ProbeRow probe(list, row, firstIcon);
    const int rowHeight = static_cast<const QAbstractItemView&>(list).sizeHintForRow(probe.row());
    const QHeaderView* header = list.header();
    // Room for the horizontal scroll bar is always included. Header 24, five rows of 18, frame 1
    // and bar 16 give 24 + 90 + 2 + 16 = 132.
    return (header->isHidden() ? 0 : header->sizeHint().height()) + rows * rowHeight + 2 * list.frameWidth() +
           list.horizontalScrollBar()->sizeHint().height();
}

int widthForColumns(const QTreeView& view)
{
    const QHeaderView* header = view.header();
    int width = 0;
    for (int column = 0; column < header->count(); ++column)
        if (!view.isColumnHidden(column))
            width += view.columnWidth(column);
    return width + 2 * view.frameWidth() + view.verticalScrollBar()->sizeHint().width();
}

QString widestHex(const QTreeView& view, int digits)
{
    const QFontMetrics metrics(view.font());
    // Digits may differ in width in a proportional font; on a tie the earlier one stays.
    QChar widest = u'0';
    for (const QChar c : QStringLiteral("0123456789abcdef"))
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest))
            widest = c;
    return QString(digits, widest);
}

}  // namespace tessel
