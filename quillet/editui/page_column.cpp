// The scrolling column of controls of a script tool page.
#include "quillet/editui/page_column.h"

#include <algorithm>

#include <QScrollBar>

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

int PageColumn::place(int pageHeight)
{
    pageHeight = std::max(0, pageHeight);
    // The bar is there exactly when the controls need it, so the column keeps its own width whenever
    // the page is high enough.
    const bool scrolls = pageHeight < height_;
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int width = width_ + (scrolls ? verticalScrollBar()->sizeHint().width() : 0);
    setGeometry(0, 0, width, pageHeight);
    widget()->resize(width_, std::max(height_, pageHeight));
    return width;
}

}  // namespace quillet
