// The gamma curve control: the curve graph with its pickable points (mode 0) or the ramp strip of the
// curve's mapping (mode 1), and the graph's bitmap save.
#include "pictal/gamma_curve.h"

#include <cerrno>

#include <QMouseEvent>
#include <QPainter>

#include "lumera/shared/nw_dib.h"

namespace {

// Draws a gamma curve, or a strip of greys, from arrays that belong to the dialog, and lets the
// user pick a point on the curve. Attach must come first: it stores the pointers and works out the
// plot area. Painting reads the arrays afresh, while mouse presses are tested against the marker
// rectangles last placed by PlaceTrackers. A click writes the picked index through the shared
// pointer and then messages the dialog. Screen and saved bitmap both come from Graph.
const QColor kFrameFill(24, 24, 82);
const QColor kLine(60, 60, 184);
const QColor kMarker(232, 232, 64);
const QColor kSelectedPen(0, 32, 18);
const QColor kSelectedFill(40, 232, 185);

}  // namespace

// Attach derives frame_ and box_ from this size, so a later change of size needs another Attach.
CGammaCurve::CGammaCurve(int id, int width, int height, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(id));
    setFixedSize(width, height);
}

// Keeps addresses, not copies, so the arrays must outlive their use here. Levels are dereferenced
// whenever points is set; a null selected only turns off picking and highlighting.
void CGammaCurve::Attach(platform::WindowHandle dialog, const std::array<std::uint32_t, 16>* points, int* selected,
                         const std::array<int, 15>* levels, int mode)
{
    dialog_ = dialog;
    points_ = points;
    selected_ = selected;
    levels_ = levels;
    mode_ = mode;
    sixteenBit_ = false;
    // Two pixels are left free on each side: a control 200 wide gets a frame 196 wide.
    frame_ = rect().adjusted(2, 2, -2, -2);
    box_ = pictal::CurvePlotBox(width(), height());
    PlaceTrackers();
}

void CGammaCurve::PlaceTrackers() const
{
    if (!points_)
        return;
    const auto points = pictal::CurvePoints(box_, *points_, *levels_, sixteenBit_);
    for (int k = 0; k < 15; ++k)
        trackers_[std::size_t(k)].Place(points[std::size_t(k)], selected_ && *selected_ == k ? 5 : 3);
}

// A tracker's right and bottom are exclusive: left 10 and right 16 give a width of 6, pixels 10 to
// 15.
QRect CGammaCurve::trackerRect(int k) const
{
    if (!points_ || k < 0 || k >= 15)
        return {};
    const pictal::CCurveTracker& t = trackers_[std::size_t(k)];
    return QRect(t.left, t.top, t.right - t.left, t.bottom - t.top);
}

void CGammaCurve::DrawCurve(QPainter& p) const
{
    p.setPen(Qt::black);
    p.setBrush(kFrameFill);
    // A one-pixel pen outlines one pixel more than the rectangle's width, so one is taken off to
    // keep the right and bottom edges inside the image.
    p.drawRect(frame_.adjusted(0, 0, -1, -1));
    if (!points_)
        return;
    const pictal::PlotBox& b = box_;
    p.setPen(QPen(kLine, 0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(b.left, b.bottom, b.right, b.bottom);
    p.drawLine(b.left, b.top, b.left, b.bottom);
    const auto points = pictal::CurvePoints(b, *points_, *levels_, sixteenBit_);
    // Placed again here so that the markers match the lines even if the dialog changed the arrays
    // without calling Redraw.
    PlaceTrackers();
    // The curve starts at the bottom left corner and, after the last point, is closed to the top
    // right one.
    QPoint previous(b.left, b.bottom);
    for (const pictal::CurvePoint& c : points) {
        p.drawLine(c.x, b.top, c.x, b.bottom);
        p.drawLine(b.left, c.y, b.right, c.y);
        p.drawLine(previous, QPoint(c.x, c.y));
        previous = QPoint(c.x, c.y);
    }
    p.drawLine(b.left, b.top, b.right, b.top);
    p.drawLine(b.right, b.top, b.right, b.bottom);
    p.drawLine(previous, QPoint(b.right, b.top));
    for (int k = 0; k < 15; ++k) {
        const bool selected = selected_ && *selected_ == k;
        p.setPen(selected ? kSelectedPen : kMarker);
        p.setBrush(selected ? kSelectedFill : kMarker);
        p.drawEllipse(trackerRect(k));
        if (trackers_[std::size_t(k)].style == pictal::CCurveTracker::Style::HatchedBorder) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 0, Qt::DotLine));
            p.drawRect(trackerRect(k).adjusted(0, 0, -1, -1));
        }
    }
}

void CGammaCurve::DrawToneStrip(QPainter& p) const
{
    if (!points_)
        return;
    const auto greys = pictal::ToneStrip(box_, *points_, *levels_);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const int g = greys[i];
        p.setPen(QColor(g, g, g));
        const int x = box_.left + int(i);
        p.drawLine(x, box_.top, x, box_.bottom);
    }
}

QImage CGammaCurve::Graph() const
{
    // A control 4 pixels wide has a frame of width 0; the minimum of 1 keeps the image valid for
    // the painter.
    QImage image(std::max(frame_.width(), 1), std::max(frame_.height(), 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // DrawCurve works in widget coordinates, so the frame's corner at (2, 2) is moved to the
    // image's (0, 0).
    p.translate(-frame_.topLeft());
    DrawCurve(p);
    return image;
}

void CGammaCurve::Redraw(bool sixteenBit)
{
    sixteenBit_ = sixteenBit;
    // Done before the repaint, so that a press arriving first is already tested against the new
    // places.
    PlaceTrackers();
    update();
}

void CGammaCurve::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (mode_ == 1) {
        DrawToneStrip(p);
        return;
    }
    p.drawImage(frame_.topLeft(), Graph());
    if (tracking_ >= 0 && trackTo_ != trackFrom_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 0, Qt::DotLine));
        p.drawRect(trackerRect(tracking_).translated(trackTo_ - trackFrom_).adjusted(0, 0, -1, -1));
    }
}

void CGammaCurve::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    tracking_ = -1;
    if (mode_ == 0 && event->button() == Qt::LeftButton && selected_) {
        tracking_ = pictal::PickTracker(trackers_, at.x(), at.y());
        trackFrom_ = trackTo_ = at;
    }
    QWidget::mousePressEvent(event);
}

void CGammaCurve::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_ >= 0) {
        trackTo_ = event->position().toPoint();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CGammaCurve::mouseReleaseEvent(QMouseEvent* event)
{
    const int k = tracking_;
    // Cleared first, so that the repaint no longer shows the drag outline; releasing another
    // button also ends the tracking, without a pick.
    tracking_ = -1;
    if (k >= 0 && event->button() == Qt::LeftButton) {
        // Only a release on the very pixel of the press picks: pressed at (40, 60) and released at
        // (41, 60) counts as a drag.
        if (event->position().toPoint() == trackFrom_) {
            for (pictal::CCurveTracker& t : trackers_)
                t.style = pictal::CCurveTracker::Style::None;
            trackers_[std::size_t(k)].style = pictal::CCurveTracker::Style::HatchedBorder;
            *selected_ = k;
            value_ = kNoValue;
            Redraw(sixteenBit_);
            // Sent last because the message carries no index: the dialog has to find it already
            // stored through selected_.
            platform::sendMessage(dialog_, kPointPicked, 0, 0);
        } else {
            update(); // a drag changes no value: the markers stay at their points
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Returns 0 when SaveBmpFile gives a positive result, EINVAL when the conversion gives an empty
// block, and otherwise the error SaveBmpFile stored.
int CGammaCurve::SaveGraph(const std::string& path) const
{
    const lumera::DibBlock dib = lumera::CNWDIB::BitmapToDib(Graph().convertToFormat(QImage::Format_RGB888), 0, nullptr);
    if (dib.empty())
        return EINVAL;
    int error = 0;
    return lumera::CNWDIB::SaveBmpFile(path, dib, &error) > 0 ? 0 : error;
}
