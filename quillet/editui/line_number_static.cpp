// The line-number gutter.
#include "quillet/editui/line_number_static.h"

#include <QPainter>

#include "quillet/editui/color_edit_wnd.h"
#include "quillet/editui/ui_colours.h"

namespace quillet {

namespace {

int gMarkedLine = -1;

}  // namespace

CLineNumberStatic::CLineNumberStatic(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kId));
    font_ = paneFont();
    gMarkedLine = -1;
}

void CLineNumberStatic::SetLineRange(int first, int last)
{
    first_ = first;
    last_ = last;
    update();
}

void CLineNumberStatic::SetMarkedLine(int line)
{
    gMarkedLine = line;
}

int CLineNumberStatic::markedLine()
{
    return gMarkedLine;
}

int CLineNumberStatic::rowHeight()
{
    if (cachedRowHeight_ > 0)
        return cachedRowHeight_;
    // An editor of one line may not have its final grid yet: ask again until it holds more.
    if (editor_ && editor_->GetLineCount() > 1) {
        const int height = editor_->GetLineHeight();
        cachedRowHeight_ = height < 1 ? kDefaultRowHeight : height;
        return cachedRowHeight_;
    }
    return kDefaultRowHeight;
}

std::vector<CLineNumberStatic::Row> CLineNumberStatic::rows()
{
    std::vector<Row> result;
    const QRect client = rect();
    int y = 1;
    for (int index = first_; index <= last_; ++index) {
        const int height = rowHeight();
        if (y + height > client.bottom() + 1)
            break;
        result.push_back({index + 1, QRect(QPoint(0, y), QPoint(client.right() - kRightMargin, y + height - 1)),
                          index + 1 == gMarkedLine});
        y += height;
    }
    return result;
}

void CLineNumberStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qColor(kBackground));
    p.setFont(font_);
    for (const Row& row : rows()) {
        if (row.marked) {
            p.fillRect(row.rect, qColor(0x00FFFF));
            p.setPen(qColor(0x800000));
        } else {
            p.setPen(Qt::white);
        }
        p.drawText(row.rect, Qt::AlignRight | Qt::AlignVCenter, QString::number(row.number));
    }
}

}  // namespace quillet
