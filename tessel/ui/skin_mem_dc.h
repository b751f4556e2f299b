// The off-screen buffer a skin picture is drawn through.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTransform>

class QPainter;

namespace tessel {

// Buffers drawing into the rectangle (left, top, right, bottom) of a target image: drawing goes to
// a buffer of the rectangle's size whose logical origin is the rectangle's top-left corner, and the
// buffer is copied back into the target when the DC goes away. With copyBackground the buffer
// starts as the target's pixels, so see-through parts of a picture show what the target held.
//
// A printer target (a painter open on a printer) is not buffered: drawing goes straight to the
// printer's painter in its own coordinates, and the painter's state is given back afterwards.
class CSkinMemDC {
public:
    CSkinMemDC(QImage& target, int left, int top, int right, int bottom, bool copyBackground);
    CSkinMemDC(QPainter& printer, int left, int top, int right, int bottom, bool copyBackground);
    ~CSkinMemDC();
    CSkinMemDC(const CSkinMemDC&) = delete;
    CSkinMemDC& operator=(const CSkinMemDC&) = delete;

    bool printing() const { return printer_ != nullptr; }
    // The printer's painter; null for an image target.
    QPainter* printer() const { return printer_; }
    // Null for an empty rectangle and for a printer.
    QImage& pixels() { return buffer_; }
    const QImage& pixels() const { return buffer_; }
    // Logical coordinates of the buffer's pixel (0, 0).
    QPoint origin() const { return origin_; }
    // From logical coordinates to the device drawn on (the buffer, or the printer's page).
    QTransform deviceTransform() const { return deviceTransform_; }

private:
    QImage* target_ = nullptr;
    QPainter* printer_ = nullptr;
    QPoint origin_;
    QTransform deviceTransform_;
    QImage buffer_;
};

}  // namespace tessel
