// The drawing canvas of a script panel: scripts draw on its bitmap, Update() shows it.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QWidget>

namespace tabrin {

class CDrawCanvas : public QWidget {
public:
    // The bitmap has the canvas's size at creation and keeps it.
    CDrawCanvas(QWidget* parent, const QRect& rect);

    void SetPenColor(int red, int green, int blue);
    void SetFillColor(int red, int green, int blue);
    // Outlined in the line colour, filled with the fill colour; right and bottom edges excluded.
    void DrawRect(int x, int y, int width, int height);
    void DrawEllipse(int x, int y, int width, int height);
    // A one-pixel line without its end point.
    void DrawLine(int x1, int y1, int x2, int y2);
    // Text in the line colour on an opaque fill-colour background.
    void DrawLabel(int x, int y, const std::string& text);
    void Update();

    const QImage& bitmap() const { return bitmap_; }
    QRgb lineColor() const { return line_; }
    QRgb fillColor() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage bitmap_;
    QRgb fill_ = qRgb(0, 0x80, 0x80);
    QRgb line_ = qRgb(0xFF, 0xFF, 0xFF);
};

}  // namespace tabrin
