// PageColumn: the column of controls along the left edge of a script tool page, which scrolls when
// the page is lower than its controls.
#pragma once

#include <QScrollArea>

namespace quillet {

// The controls keep the pixel places they were given inside the column; the column stretches to the
// page's height and, on a page lower than its controls reach, gets a scroll bar of its own, so that
// every control stays within a user's reach at any page size while the rest of the page keeps its
// full height.
class PageColumn : public QScrollArea {
public:
    // A column `width` wide whose controls reach down to `height`, on `page`; `content` (a plain
    // widget when none is given) holds the controls.
    PageColumn(int width, int height, QWidget* page, QWidget* content = nullptr);

    QWidget* content() const { return widget(); }

    // Places the column at the left edge of a page `pageHeight` high and stretches its content to
    // that height (at least to where the controls reach). Returns the column's width, with its scroll
    // bar when it has one: the page lays out the rest to its right.
    int place(int pageHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int width_;
    int height_;
};

}  // namespace quillet
