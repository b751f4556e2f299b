// A single-line edit painted over a skin picture, its text line centred vertically.
#pragma once

#include <QLineEdit>
#include <QMargins>
#include <QRect>

#include "tessel/ui/skin_color.h"
#include "tessel/ui/skin_draw_list.h"

namespace tessel {

// Margins that centre one text line of textHeight in a client area of clientHeight: half the
// difference at the top and bottom (negative for a font taller than the area, which enlarges the
// text area), and half the horizontal frame at the sides.
QMargins SkinEditTextMargins(int clientHeight, int textHeight, int horizontalFrame);

class CSkinEdit : public QLineEdit {
public:
    explicit CSkinEdit(QWidget* parent = nullptr);
    ~CSkinEdit() override;

    // The list's bounds become the picture rectangle; the list becomes a layer of the background.
    void SetBackground(const CSkinDrawList& list);
    void SetTextColor(COLORREF color);

    // Offset of the text line: -1 until measured, then minus the top margin.
    int textOffset() const { return textOffset_; }
    QRect pictureRect() const { return pictureRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void measure();

    CSkinImage background_;
    QRect pictureRect_;
    int textOffset_ = -1;
    COLORREF textColor_ = 0;
};

}  // namespace tessel
