// CNDView: the preview view that draws the engine's display frame fitted, at 100 % or zoomed,
// with the analysis line, the overlay marks and the selection, and maps the mouse onto the frame.
#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>

#include "lumera/preview_geometry.h"

namespace lumera {

class CaptureEngine;
class CDisplayWnd;

class CNDView : public QAbstractScrollArea {
public:
    explicit CNDView(QWidget* parent = nullptr);

    void setEngine(CaptureEngine* engine);
    void SetFrame(CDisplayWnd* frame) { frame_ = frame; }
    void OpenDrawing(int width, int height) { geometry_.openDrawing(width, height); }
    void SetScrollExtent(int width, int height);
    void SetDisplaySize(int width, int height) { geometry_.setDisplaySize(width, height); }
    // Redraws from the display buffer (the frame's Refresh).
    void Draw();
    // `SetPreviewPos`: (x, y) of the zoomed picture to the top left, within the picture.
    void SetPreviewPos(int x, int y);

    // The whole picture with its overlays into `painter`, for a client area of `size` scrolled to
    // (sx, sy); what paint events and the preview benchmark call.
    void render(QPainter& painter, const QSize& size, int sx, int sy);

    PreviewGeometry& geometry() { return geometry_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawMargins(QPainter& painter, const QSize& size) const;
    void drawOverlays(QPainter& painter) const;
    void afterMouse(const MouseResult& result);
    void pickColour();

    CaptureEngine* engine_ = nullptr;
    // Start-up measurements ask (ZT_FIRST_FRAME_NOTICE) for a line on standard output once a frame
    // processed after the engine was attached has been drawn; set while that line is due.
    bool firstFrameNotice_ = false;
    std::int32_t framesAtStart_ = 0;
    CDisplayWnd* frame_ = nullptr;
    PreviewGeometry geometry_;
    int extentW_ = 32, extentH_ = 32;
    QImage picture_; // the visible part of the frame, converted and scaled for drawing
    std::vector<std::uint32_t> columns_; // source byte offset of each picture column when scaling
};

} // namespace lumera
