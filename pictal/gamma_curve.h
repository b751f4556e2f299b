// The gamma curve control: the curve graph with its pickable points (mode 0) or the ramp strip of the
// curve's mapping (mode 1), and the graph's bitmap save.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QImage>
#include <QWidget>

#include "pictal/model/curve_tracker.h"
#include "pictal/model/gamma_curve_geometry.h"
#include "platform/core/messages.h"

class CGammaCurve : public QWidget {
public:
    static constexpr unsigned kPointPicked = platform::WM_USER + 22;
    static constexpr int kNoValue = -123;

    CGammaCurve(int id, int width, int height, QWidget* parent);

    // The dialog's window, its points (register values x 64) and selected index, the input levels.
    void Attach(platform::WindowHandle dialog, const std::array<std::uint32_t, 16>* points, int* selected,
                const std::array<int, 15>* levels, int mode);
    void Redraw(bool sixteenBit);
    // The graph saved as a BMP file: 0, or the errno with the file at the path as it was.
    int SaveGraph(const std::string& path) const;

    // The graph as Redraw draws it, the frame's size.
    QImage Graph() const;
    pictal::PlotBox plotBox() const { return box_; }
    // Point k's tracker, as the last drawing placed it.
    const pictal::CCurveTracker& tracker(int k) const { return trackers_[std::size_t(k)]; }
    QRect trackerRect(int k) const;
    int value() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Every drawing places the trackers around the points it draws.
    void PlaceTrackers() const;
    void DrawCurve(QPainter& p) const;
    void DrawToneStrip(QPainter& p) const;

    platform::WindowHandle dialog_ = 0;
    const std::array<std::uint32_t, 16>* points_ = nullptr;
    const std::array<int, 15>* levels_ = nullptr;
    int* selected_ = nullptr;
    int mode_ = 0;
    bool sixteenBit_ = false;
    int value_ = kNoValue;
    QRect frame_;
    pictal::PlotBox box_;
    mutable std::array<pictal::CCurveTracker, 15> trackers_;
    // A press on a tracker: a release where it started picks the point, a drag only moves the
    // tracker's rubber rectangle.
    int tracking_ = -1;
    QPoint trackFrom_;
    QPoint trackTo_;
};
