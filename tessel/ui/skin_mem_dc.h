// The off-screen buffer a skin picture is drawn through.
#pragma once

#include <QImage>
#include <QPoint>

namespace tessel {

// Buffers drawing into the rectangle (left, top, right, bottom) of a target image: drawing goes to
// a buffer of the rectangle's size whose logical origin is the rectangle's top-left corner, and the
// buffer is copied back into the target when the DC goes away. With copyBackground the buffer
// starts as the target's pixels, so see-through parts of a picture show what the target held.
class CSkinMemDC {
public:
    CSkinMemDC(QImage& target, int left, int top, int right, int bottom, bool copyBackground);
    ~CSkinMemDC();
    CSkinMemDC(const CSkinMemDC&) = delete;
    CSkinMemDC& operator=(const CSkinMemDC&) = delete;

    // Null for an empty rectangle.
    QImage& pixels() { return buffer_; }
    const QImage& pixels() const { return buffer_; }
    // Logical coordinates of the buffer's pixel (0, 0).
    QPoint origin() const { return origin_; }

private:
    QImage& target_;
    QPoint origin_;
    QImage buffer_;
};

}  // namespace tessel
