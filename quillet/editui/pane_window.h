// How every pane of the script tool is created: a visible child titled "Title" at (-1000, -1000, 0, 0).
#pragma once

class QWidget;

namespace quillet {

// Makes the widget that child of the parent (its owner lays it out later). A failure shows
// "dasfdsa" and answers false.
bool createPaneWindow(QWidget* pane, QWidget* parent);

}  // namespace quillet
