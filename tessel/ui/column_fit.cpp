// Report-list columns that keep the widths they were given unless their texts need more.
#include "tessel/ui/column_fit.h"

#include <algorithm>

#include <QHeaderView>
#include <QTreeView>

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

}  // namespace tessel
