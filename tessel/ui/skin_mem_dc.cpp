// The off-screen buffer a skin picture is drawn through.
#include "tessel/ui/skin_mem_dc.h"

#include <QPainter>

namespace tessel {

// Lends a drawing surface for the lifetime of the object. For an image it makes a buffer of the
// rectangle, which the destructor writes back; for a printer it only saves the painter's state and
// restores it. The target or printer must outlive the object, since just a pointer to it is kept.
CSkinMemDC::CSkinMemDC(QImage& target, int left, int top, int right, int bottom, bool copyBackground)
    : target_(&target), origin_(left, top), deviceTransform_(QTransform::fromTranslate(-left, -top))
{
    if (right <= left || bottom <= top)
        return;
    if (copyBackground)
        // Parts outside the target come out transparent.
        buffer_ = target.copy(left, top, right - left, bottom - top).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        buffer_ = QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    if (!copyBackground)
        buffer_.fill(Qt::transparent);
}

CSkinMemDC::CSkinMemDC(QPainter& printer, int, int, int, int, bool)
    : printer_(&printer), deviceTransform_(printer.worldTransform())
{
    printer.save();
}

CSkinMemDC::~CSkinMemDC()
{
    if (printer_) {
        printer_->restore();
        return;
    }
    if (buffer_.isNull() || target_->isNull())
        return;
    QPainter painter(target_);
    // Replaces the target's pixels; blending would lay the copied background over itself.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(origin_, buffer_);
}

}  // namespace tessel
