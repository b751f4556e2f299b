// The white-balance chart: the AWB window in the G/B-G/R plane with the live white pixels, the
// classification map it compiles for the capture engine, and its bitmap save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "pictal/model/awb_chart_geometry.h"
#include "pictal/model/awb_control.h"

class QPainter;

class CAwbChart : public QWidget {
public:
    static constexpr int kRegionBytes = 49152;  // 128 x 128 RGB pixels at the block's start
    static constexpr int kMapSize = 256;

    CAwbChart(int id, const pictal::AwbChartParams& params, QWidget* parent);

    // The chart's client rectangle sets the plot; the image block (null when none) holds the region
    // and, at 49,152, the white-pixel parameters followed by the map.
    void SetupGeometry(std::uint8_t* block);
    void Redraw();
    void CompileWindowMap();
    // The picture saved as a BMP file: 0, or the errno with the file at the path as it was.
    int SaveBitmap(const std::string& path) const;

    // The picture Redraw copies to the window: chart and white pixels, in the chart's coordinates.
    QImage Picture() const;
    const pictal::AwbChartGeometry& geometry() const { return geometry_; }

    // Shrinks (or stretches) a picture onto size x size pixels as a plain copy does: pixels merged into
    // one keep only the colour bits they all share; 1 where the result is not black.
    static std::vector<std::uint8_t> MapOfNonBlack(const QImage& picture, int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawChart(QPainter& p) const;
    void DrawWindow(QPainter& p) const;
    void DrawWhitePixels(QPainter& p) const;

    const pictal::AwbChartParams& params_;
    pictal::AwbChartGeometry geometry_{0, 0, 0, 0};
    std::uint8_t* block_ = nullptr;
    QImage shown_;
};
