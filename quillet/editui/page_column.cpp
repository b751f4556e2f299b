// The scrolling column of controls of a script tool page.
#include "quillet/editui/page_column.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace quillet {

PageColumn::PageColumn(int width, int height, QWidget* page, QWidget* content)
    : QScrollArea(page), width_(width), height_(height)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(content != nullptr ? content : new QWidget);
    // A widget made and shown elsewhere is hidden by its move into the column, and the column is
    // hidden on a page that is already shown.
    widget()->show();
    place(page->height());
    show();
}

bool PageColumn::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel scrolls the column; it chooses in a list only once the list has the focus, so that
    // scrolling past a list does not change it.
    const auto* list = qobject_cast<QComboBox*>(watched);
    if (list != nullptr && event->type() == QEvent::Wheel && verticalScrollBar()->maximum() > 0 && !list->hasFocus()) {
        QCoreApplication::sendEvent(verticalScrollBar(), event);
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

int PageColumn::place(int pageHeight)
{
    pageHeight = std::max(0, pageHeight);
    // The bar is there exactly when the controls need it, so the column keeps its own width whenever
    // the page is high enough.
    const bool scrolls = pageHeight < height_;
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    for (QComboBox* list : widget()->findChildren<QComboBox*>()) {
        // A list that took the focus from the wheel itself would take the wheel's turns too.
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(this);
    }
    const int width = width_ + (scrolls ? verticalScrollBar()->sizeHint().width() : 0);
    setGeometry(0, 0, width, pageHeight);
    widget()->resize(width_, std::max(height_, pageHeight));
    return width;
}

}  // namespace quillet
