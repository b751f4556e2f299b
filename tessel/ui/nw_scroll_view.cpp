// A scroll view whose whole content is one child window.
#include "tessel/ui/nw_scroll_view.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace tessel {

CNWScrollView::CNWScrollView(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
}

void CNWScrollView::SetChildWindow(QWidget* window)
{
    if (!window)
        return;
    window->setWindowFlags(Qt::Widget);
    contentWidth_ = window->width();
    contentHeight_ = window->height();
    setWidget(window);
    window->move(0, 0);
    fitContent();
    window->show();
}

void CNWScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitContent();
}

// A view larger than the content stretches the content in that direction; otherwise it scrolls.
void CNWScrollView::fitContent()
{
    QWidget* content = widget();
    if (!content)
        return;
    const QSize client = viewport()->size();
    const bool wider = client.width() > contentWidth_;
    const bool taller = client.height() > contentHeight_;
    content->resize(wider ? client.width() : contentWidth_, taller ? client.height() : contentHeight_);
}

}  // namespace tessel
