// The two-window container.
#include "quillet/editui/split_pair_wnd.h"

#include "quillet/editui/pane_window.h"

namespace quillet {

// Gives the first pane firstSize_ pixels along one axis and the second whatever is left, worked
// out again on each resize and SetPanes call. The panes are held by QPointer, so one destroyed
// elsewhere reads as null and the layout does nothing.
CSplitPairWnd::CSplitPairWnd() = default;

bool CSplitPairWnd::Create(QWidget* parent)
{
    return createPaneWindow(this, parent);
}

void CSplitPairWnd::SetPanes(QWidget* first, QWidget* second, int firstSize, int orientation)
{
    first_ = first;
    second_ = second;
    firstSize_ = firstSize;
    orientation_ = orientation;
    for (QWidget* w : {first, second}) {
        if (!w || w->parentWidget() == this)
            continue;
        // setParent hides a widget, so its own show state is taken first and put back afterwards.
        const bool shown = !w->isHidden();
        w->setParent(this);
        w->setVisible(shown);
    }
    layoutPanes();
}

void CSplitPairWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void CSplitPairWnd::layoutPanes()
{
    if (!first_ || !second_)
        return;
    const int w = width();
    const int h = height();
    if (orientation_ == 1) {
        first_->setGeometry(0, 0, w, firstSize_);
        // A height of 6 with firstSize_ 10 gives the second pane 0, not -4.
        second_->setGeometry(0, firstSize_, w, std::max(0, h - firstSize_));
    } else {
        first_->setGeometry(0, 0, firstSize_, h);
        second_->setGeometry(firstSize_, 0, std::max(0, w - firstSize_), h);
    }
}

}  // namespace quillet
