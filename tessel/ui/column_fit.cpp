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

void widenColumnsToContents(QTreeView& view)
{
    QHeaderView* header = view.header();
    for (int column = 0; column < header->count(); ++column) {
        if (view.isColumnHidden(column))
            continue;
        // Through the base class, where the hint is public; the view's own override answers.
        const int needed = std::max(static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column),
                                    header->isHidden() ? 0 : header->sectionSizeHint(column));
        if (needed > view.columnWidth(column))
            view.setColumnWidth(column, needed);
    }
}

void widenColumnsFor(QTreeWidget& list, const QStringList& widestRow, const QIcon& firstIcon)
{
    // The view measures rows it holds: a row of the widest texts, there only while measured.
    const std::unique_ptr<QTreeWidgetItem> probe = std::make_unique<QTreeWidgetItem>(widestRow);
    probe->setIcon(0, firstIcon);
    list.addTopLevelItem(probe.get());
    widenColumnsToContents(list);
    list.takeTopLevelItem(list.indexOfTopLevelItem(probe.get()));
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
    QChar widest = u'0';
    for (const QChar c : QStringLiteral("0123456789abcdef"))
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest))
            widest = c;
    return QString(digits, widest);
}

}  // namespace tessel
