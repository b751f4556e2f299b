// The white-balance chart: the AWB window in the G/B-G/R plane with the live white pixels, the
// classification map it compiles for the capture engine, and its bitmap save.
#include "pictal/awb_chart.h"

#include <cerrno>
#include <algorithm>

#include <QPainter>
#include <QPolygon>

#include "lumera/shared/nw_dib.h"

using pictal::AwbChartGeometry;
using pictal::ChartPoint;

namespace {

// Windows colour values are 0x00BBGGRR.
QColor winColour(unsigned bgr)
{
    // The low byte is red, so 0xC80000 comes out as blue 200 and 0x0000C8 as red 200, the reverse
    // of what the same digits mean in a QRgb.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QPen pen(unsigned bgr, int width = 0, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(winColour(bgr), width, style);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

QPoint at(const ChartPoint& c)
{
    return {c.x, c.y};
}

}  // namespace

CAwbChart::CAwbChart(int id, const pictal::AwbChartParams& params, QWidget* parent) : QWidget(parent), params_(params)
{
    setObjectName(QString::number(id));
    // The plot is 256 x 256 pixels: one pixel per step of the register scale.
    setFixedSize(270, 270);
}

// Takes the plot from the widget's fixed size and keeps the block pointer without owning it, so
// the block must stay mapped while the chart draws. Until this call the geometry is made from an
// empty rectangle.
void CAwbChart::SetupGeometry(std::uint8_t* block)
{
    block_ = block;
    geometry_ = AwbChartGeometry(0, 0, width(), height());
}

QImage CAwbChart::Picture() const
{
    const AwbChartGeometry& g = geometry_;
    // At least one pixel each way, since QPainter cannot draw on a null image.
    QImage image(std::max(g.innerRight - g.innerLeft, 1), std::max(g.innerBottom - g.innerTop, 1),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    DrawChart(p);
    DrawWhitePixels(p);
    return image;
}

void CAwbChart::Redraw()
{
    // The picture is kept, so a paint caused by uncovering the window copies it again without
    // reading the block. repaint() paints at once instead of waiting for the event loop.
    shown_ = Picture();
    repaint();
}

void CAwbChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (shown_.isNull())
        shown_ = Picture();
    p.drawImage(QPoint(geometry_.innerLeft, geometry_.innerTop), shown_);
}

void CAwbChart::DrawWindow(QPainter& p) const
{
    // params_ refers to the owner's parameters, so a change made there shows at the next drawing
    // with no call to pass it on.
    const pictal::AwbWindowShape s = pictal::ComputeAwbWindow(geometry_, params_);
    const QPen outline = pen(0x00FFFF);
    p.setPen(outline);
    p.setBrush(winColour(0x787878));
    p.drawRect(QRect(QPoint(std::min(s.boxFrom.x, s.boxTo.x), std::min(s.boxFrom.y, s.boxTo.y)),
                     QPoint(std::max(s.boxFrom.x, s.boxTo.x), std::max(s.boxFrom.y, s.boxTo.y))));
    p.drawLine(s.boxFrom.x, s.boxFrom.y, s.boxTo.x, s.boxFrom.y);
    p.drawLine(s.boxTo.x, s.boxFrom.y, s.boxTo.x, s.boxTo.y);
    p.drawLine(s.boxTo.x, s.boxTo.y, s.boxFrom.x, s.boxTo.y);
    p.drawLine(s.boxFrom.x, s.boxTo.y, s.boxFrom.x, s.boxFrom.y);
    p.drawLine(s.crossX, s.boxFrom.y, s.crossX, s.boxTo.y);
    p.drawLine(s.boxFrom.x, s.crossY, s.boxTo.x, s.crossY);

    // The bands keep the yellow outline pen and only change the fill. They are painted over the
    // box and its cross, and the incandescent band covers the day band where they overlap.
    const auto band = [&](const std::array<ChartPoint, 4>& corners, unsigned fill) {
        p.setBrush(winColour(fill));
        const QPoint points[4] = {at(corners[0]), at(corners[1]), at(corners[2]), at(corners[3])};
        p.drawPolygon(points, 4);
    };
    band(s.day, 0xC80000);
    band(s.incandescent, 0x0000C8);
    p.setBrush(Qt::NoBrush);
}

void CAwbChart::DrawChart(QPainter& p) const
{
    const AwbChartGeometry& g = geometry_;
    const int w = g.plotWidth, h = g.plotHeight;
    p.fillRect(QRect(QPoint(g.innerLeft, g.innerTop), QPoint(g.innerRight - 1, g.innerBottom - 1)), Qt::black);
    p.setPen(pen(0x404040, 0, Qt::DotLine));
    for (int i = 0; i <= 8; ++i) {
        p.drawLine(g.plotLeft, g.plotTop + i * h / 8, g.plotRight, g.plotTop + i * h / 8);
        p.drawLine(g.plotLeft + i * w / 8, g.plotTop, g.plotLeft + i * w / 8, g.plotBottom);
    }
    p.setPen(pen(0xFFFFFF));
    p.drawLine(g.plotLeft, g.plotTop, g.plotRight, g.plotTop);
    p.drawLine(g.plotLeft, g.plotTop, g.plotLeft, g.plotBottom);
    p.drawLine(g.plotLeft, g.plotTop + h, g.plotRight, g.plotTop + h);
    p.drawLine(g.plotLeft + w, g.plotTop, g.plotLeft + w, g.plotBottom);
    p.setPen(pen(0xFF6868, 2));
    // With awb4x set the two heavy lines cross at 6/8 down and 2/8 across, which is (64, 192) in a
    // 256-pixel plot. Otherwise they cross in the middle, at (128, 128).
    const int unityY = g.plotTop + (params_.awb4x == 1 ? 6 : 4) * h / 8;
    const int unityX = g.plotLeft + (params_.awb4x == 1 ? 2 : 4) * w / 8;
    p.drawLine(g.plotLeft, unityY, g.plotRight, unityY);
    p.drawLine(unityX, g.plotTop, unityX, g.plotBottom);
    DrawWindow(p);
}

void CAwbChart::DrawWhitePixels(QPainter& p) const
{
    if (!block_)
        return;
    p.setPen(pen(0xFFFFFF));
    p.setBrush(Qt::white);
    for (const ChartPoint& m : pictal::WhitePixelMarks(geometry_, params_, block_, kRegionBytes))
        p.drawEllipse(QRect(QPoint(m.x - 1, m.y - 1), QPoint(m.x + 1, m.y + 1)));
    p.setBrush(Qt::NoBrush);
}

std::vector<std::uint8_t> CAwbChart::MapOfNonBlack(const QImage& picture, int size)
{
    // RGB32 holds one QRgb per pixel, which the cast of each scan line below relies on.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint8_t> map(std::size_t(size) * std::size_t(size), 0);
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0)
        return map;
    // Source pixels that fall into cell i, never fewer than one. Shrinking 270 to 256, cell 255
    // takes pixels 268 and 269; stretching 100 to 256, cells 0, 1 and 2 all take pixel 0.
    const auto span = [size](int i, int extent) {
        const int from = int((long long)i * extent / size);
        return std::pair{from, std::max(from + 1, int((long long)(i + 1) * extent / size))};
    };
    for (int y = 0; y < size; ++y) {
        const auto [y0, y1] = span(y, h);
        for (int x = 0; x < size; ++x) {
            const auto [x0, x1] = span(x, w);
            // Starts with all bits set so that the first pixel passes unchanged. Two colours that
            // are not black can still merge to black: yellow 0xFFFF00 and blue 0x0000C8 share no
            // bit, so their cell becomes 0.
            QRgb shared = 0xFFFFFFFF;
            for (int sy = y0; sy < y1; ++sy) {
                const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                for (int sx = x0; sx < x1; ++sx)
                    shared &= row[sx];
            }
            // The alpha byte is masked off, as it is set in black pixels too and would turn every
            // cell into 1.
            map[std::size_t(y) * std::size_t(size) + std::size_t(x)] = (shared & 0xFFFFFF) != 0;
        }
    }
    return map;
}

void CAwbChart::CompileWindowMap()
{
    if (!block_)
        return;
    const AwbChartGeometry& g = geometry_;
    // Only the window goes into this image. Grid, frame and white pixels would count as non-black
    // and end up in the map.
    QImage a(std::max(g.innerRight - g.innerLeft, 1), std::max(g.innerBottom - g.innerTop, 1), QImage::Format_RGB32);
    a.fill(Qt::black);
    {
        QPainter p(&a);
        DrawWindow(p);
    }
    std::uint8_t* params = block_ + pictal::AwbControl::kWhitePixelOffset;
    params[0] = params_.awb4x == 1 ? 1 : 0;
    const std::vector<std::uint8_t> map = MapOfNonBlack(a, kMapSize);
    std::copy(map.begin(), map.end(), params + pictal::AwbControl::kMapOffset);
}

int CAwbChart::SaveBitmap(const std::string& path) const
{
    const QImage picture = Picture().convertToFormat(QImage::Format_RGB888);
    const lumera::DibBlock dib = lumera::CNWDIB::BitmapToDib(picture, 0, nullptr);
    if (dib.empty())
        return EINVAL;
    int error = 0;
    // A positive result means the file was written. Otherwise the error filled in by the save is
    // returned.
    return lumera::CNWDIB::SaveBmpFile(path, dib, &error) > 0 ? 0 : error;
}
