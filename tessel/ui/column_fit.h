// Report-list columns that keep the widths they were given unless their texts need more.
#pragma once

#include <QIcon>
#include <QStringList>

class QTreeView;
class QTreeWidget;

namespace tessel {

// Widens each column of the view that is narrower than its header text or one of its shown cells
// (icon included); wider columns keep their widths. Widths given in pixels were chosen for a face
// we do not draw with, so they are the least a column gets, not the most.
void widenColumnsToContents(QTreeView& view);

// Widens the columns for a row of the widest texts the list will show (with the icon its rows have
// in the first column), so they need not grow, and the list not jump, when rows come.
void widenColumnsFor(QTreeWidget& list, const QStringList& widestRow, const QIcon& firstIcon = {});

// The height that shows `rows` rows like the given one under the list's header, with room for a
// horizontal scroll bar: the least height of a list whose rows a user should not scroll to.
int heightForRows(QTreeWidget& list, int rows, const QStringList& row, const QIcon& firstIcon = {});

// The width that shows the view's columns side by side at their widths, with room for a vertical
// scroll bar: the least width of a list whose columns a user should not scroll across to. A last
// column that stretches counts as stretched, so give such a view its least width before it shows.
int widthForColumns(const QTreeView& view);

// The widest hexadecimal text of n digits in the view's font: n times its widest digit.
QString widestHex(const QTreeView& view, int digits);

}  // namespace tessel
