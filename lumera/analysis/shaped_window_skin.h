// ShapedWindowSkin: paints a skin picture as a window's body, shapes the window to the skin's
// opaque pixels and lets the user drag it by the body.
#pragma once

#include <string>

#include <QImage>
#include <QPoint>
#include <QRegion>

class QPainter;
class QWidget;

namespace lumera {

class ShapedWindowSkin {
public:
    // The transparent colour stays pure red until set.
    explicit ShapedWindowSkin(QWidget& owner, QRgb transparent = qRgb(255, 0, 0));

    void setResourceId(int id) { resourceId_ = id; }
    void setBitmapFile(const std::string& file) { bitmapFile_ = file; }
    // Mode 1: the bitmap resource of the id; mode 2: the bitmap file. Sizes the owner to the skin and
    // sets its shape. 0 for another mode or a picture that does not load.
    int Apply(int mode);
    void Paint(QPainter& painter) const;
    const QImage& skin() const { return skin_; }

    // The opaque runs of each row as one region (pixels of any depth compared by colour); a null
    // region for a null picture.
    static QRegion BuildRegion(const QImage& skin, QRgb transparent);

    // Dragging by the body: press starts it, moves move the owner, release ends it.
    void mousePress(const QPoint& globalPos);
    void mouseMove(const QPoint& globalPos);
    void mouseRelease();
    bool dragging() const { return dragging_; }

private:
    QWidget& owner_;
    QRgb transparent_;
    int resourceId_ = 0;
    std::string bitmapFile_;
    QImage skin_;
    bool dragging_ = false;
    QPoint dragStart_;
};

} // namespace lumera
