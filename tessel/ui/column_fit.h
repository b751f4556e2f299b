// Report-list columns that keep the widths they were given unless their texts need more.
#pragma once

class QTreeView;

namespace tessel {

// Widens each column of the view that is narrower than its header text or one of its shown cells
// (icon included); wider columns keep their widths. Widths given in pixels were chosen for a face
// we do not draw with, so they are the least a column gets, not the most.
void widenColumnsToContents(QTreeView& view);

}  // namespace tessel
