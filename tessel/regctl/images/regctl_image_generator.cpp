// Draws the register control's image lists, the register write window's check icons and the
// function tree dialog's progress tiles.
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/image_resource_writer.h"
#include "tessel/ui/progress_tiles.h"

namespace {

constexpr int kCell = 16;

// A strip of 16-pixel cells on a clear background, one drawer per cell.
QImage strip(std::initializer_list<std::function<void(QPainter&)>> cells)
{
    QImage image(kCell * int(cells.size()), kCell, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    int x = 0;
    for (const auto& draw : cells) {
        p.save();
        p.translate(x, 0);
        draw(p);
        p.restore();
        x += kCell;
    }
    return image;
}

void folder(QPainter& p, bool open)
{
    p.setPen(QColor(120, 90, 20));
    p.setBrush(open ? QColor(250, 220, 120) : QColor(230, 190, 80));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 6, 2);
    if (open) {
        p.setBrush(QColor(255, 235, 150));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
    }
}

void page(QPainter& p)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 13);
    for (int y = 4; y <= 10; y += 3)
        p.drawLine(5, y, 11, y);
}

void dot(QPainter& p, const QColor& colour)
{
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
}

// A register file of one kind: a page with a coloured band and the kind's short mark.
void kindPage(QPainter& p, const QColor& band, const char* mark)
{
    page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(3.5, 8.5, 10, 6));
    QFont font("DejaVu Sans");
    font.setPixelSize(6);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 8, 11, 7), Qt::AlignCenter, mark);
}

void sendArrow(QPainter& p)
{
    page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 60));
    p.drawPolygon(QPolygon({QPoint(5, 7), QPoint(10, 7), QPoint(10, 4), QPoint(15, 9), QPoint(10, 14),
                            QPoint(10, 11), QPoint(5, 11)}));
}

void emptyPage(QPainter& p)
{
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(3, 1, 10, 13);
}

QImage checkIcon(bool ticked)
{
    QImage image(kCell, kCell, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(230, 230, 230));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(2, 2, 11, 11);
    if (ticked) {
        p.setPen(QPen(QColor(120, 255, 120), 2));
        p.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    return platform::writeImageResources(
        argc, argv,
        {
            // Register list rows.
            {1001, [] { return strip({[](QPainter& p) { page(p); }}); }},
            // Function tree: item, selected item, leaf.
            {1002, [] {
                 return strip({[](QPainter& p) { folder(p, false); }, [](QPainter& p) { folder(p, true); },
                               [](QPainter& p) { page(p); }});
             }},
            // Bit list: a bit the function uses, a bit it does not.
            {1004, [] {
                 return strip({[](QPainter& p) { dot(p, QColor(60, 200, 60)); },
                               [](QPainter& p) { dot(p, QColor(170, 170, 170)); }});
             }},
            // Register file list rows by kind: Send, None, YUV, RGBRAW, RGB565, RGB422, RGB555, RGB444,
            // JPEG, Func.
            {1005, [] {
                 return strip({[](QPainter& p) { sendArrow(p); }, [](QPainter& p) { emptyPage(p); },
                               [](QPainter& p) { kindPage(p, QColor(200, 120, 30), "Y"); },
                               [](QPainter& p) { kindPage(p, QColor(120, 40, 40), "R"); },
                               [](QPainter& p) { kindPage(p, QColor(200, 40, 40), "5"); },
                               [](QPainter& p) { kindPage(p, QColor(40, 150, 40), "4"); },
                               [](QPainter& p) { kindPage(p, QColor(40, 60, 200), "5"); },
                               [](QPainter& p) { kindPage(p, QColor(130, 40, 170), "4"); },
                               [](QPainter& p) { kindPage(p, QColor(20, 140, 160), "J"); },
                               [](QPainter& p) { kindPage(p, QColor(60, 60, 60), "f"); }});
             }},
            // Function tree dialog's progress bar.
            {1006, [] {
                 // Green like the register lists the dialog shows beside it.
                 return tessel::DrawProgressTiles({QColor(60, 80, 80), QColor(20, 36, 40), QColor(110, 230, 140),
                                                   QColor(20, 120, 60), QColor(180, 255, 200), QColor(50, 170, 90),
                                                   QColor(10, 40, 30)});
             }},
            {12004, [] { return checkIcon(true); }},
            {12005, [] { return checkIcon(false); }},
        });
}
