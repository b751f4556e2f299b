// The drawing canvas of a script panel.
#include "tabrin/draw_canvas.h"

#include <cstdlib>

#include <QPainter>

namespace tabrin {

namespace {

// Keeps one bitmap that the drawing calls paint on in two current colours, and copies it to the
// widget on each paint event. The setters affect only later drawing and cut each component to its
// low eight bits, so 256 becomes 0. Drawing alone does not touch the screen; Update() or another
// paint event shows the result.
QRgb colour(int red, int green, int blue)
{
    return qRgb(red & 0xFF, green & 0xFF, blue & 0xFF);
}

}  // namespace

CDrawCanvas::CDrawCanvas(QWidget* parent, const QRect& rect) : QWidget(parent)
{
    setGeometry(rect);
    // A negative size becomes zero, which gives a null image; the drawing methods then draw
    // nothing.
    bitmap_ = QImage(rect.size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    bitmap_.fill(Qt::black);
}

void CDrawCanvas::SetPenColor(int red, int green, int blue)
{
    line_ = colour(red, green, blue);
}

void CDrawCanvas::SetFillColor(int red, int green, int blue)
{
    fill_ = colour(red, green, blue);
}

void CDrawCanvas::DrawRect(int x, int y, int width, int height)
{
    const QRect r = QRect(x, y, width, height).normalized();
    if (bitmap_.isNull() || r.width() < 1 || r.height() < 1 || width == 0 || height == 0)
        return;
    QPainter p(&bitmap_);
    p.fillRect(r, QColor(fill_));
    p.setPen(QPen(QColor(line_), 0));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one column and one row more than its rectangle's size, so a 10 by
    // 5 box is outlined as 9 by 4 and stays on the filled pixels.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void CDrawCanvas::DrawEllipse(int x, int y, int width, int height)
{
    const QRect r = QRect(x, y, width, height).normalized();
    if (bitmap_.isNull() || width == 0 || height == 0)
        return;
    QPainter p(&bitmap_);
    p.setPen(QPen(QColor(line_), 0));
    p.setBrush(QColor(fill_));
    p.drawEllipse(r.adjusted(0, 0, -1, -1));
}

void CDrawCanvas::DrawLine(int x1, int y1, int x2, int y2)
{
    // Bresenham's walk from the start point up to, not including, the end point.
    const long long dx = std::llabs(static_cast<long long>(x2) - x1), dy = -std::llabs(static_cast<long long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    long long x = x1, y = y1;
    // From (0,0) to (3,1) err starts at 2 and the pixels set are (0,0), (1,0) and (2,1); equal end
    // points draw nothing.
    while (x != x2 || y != y2) {
        if (x >= 0 && y >= 0 && x < bitmap_.width() && y < bitmap_.height())
            bitmap_.setPixel(static_cast<int>(x), static_cast<int>(y), line_);
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void CDrawCanvas::DrawLabel(int x, int y, const std::string& text)
{
    if (bitmap_.isNull())
        return;
    QPainter p(&bitmap_);
    p.setFont(font());
    p.setPen(QColor(line_));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(fill_));
    // drawText() takes the baseline, so the ascent is added to make y the top of the text.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), QString::fromStdString(text));
}

void CDrawCanvas::Update()
{
    // repaint() paints before it returns, where update() would wait for the event loop.
    repaint();
}

void CDrawCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, bitmap_);
}

}  // namespace tabrin
