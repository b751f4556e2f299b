// CDisplayWind: drawing the shown frame.
#include "stream/display_wind.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include "platform/qt/window_frame.h"

namespace stream {

// On each paint the window draws a frame it does not own, turned upright and stretched from its
// top left corner. The target size is whatever MoveWindowTo or the last resize event set. The size
// given to SetImageSize must equal the frame's own, or nothing is drawn.
CDisplayWind::CDisplayWind()
    : QWidget(nullptr, Qt::Window)
{
    setWindowTitle("PreView");
    setGeometry(5, 5, 195, 195);
}

void CDisplayWind::SetImageSize(int width, int height)
{
    imageWidth_ = width;
    imageHeight_ = height;
}

void CDisplayWind::MoveWindowTo(int x, int y, int width, int height)
{
    drawWidth_ = width;
    drawHeight_ = height;
    platform::setFrameGeometry(*this, QRect(x, y, width, height));
    update();
}

void CDisplayWind::Clear()
{
    hide();
    image_ = nullptr;
}

void CDisplayWind::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    drawWidth_ = event->size().width();
    // Below 60 pixels this goes negative; paintEvent clamps it to 0.
    drawHeight_ = event->size().height() - 60;
}

void CDisplayWind::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!image_ || image_->pixels.empty() || image_->width != imageWidth_ || image_->height != imageHeight_)
        return;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const auto stride = static_cast<qsizetype>((image_->width * 3 + 3) & ~3);
    // QImage reads the buffer in place, so one too short for its rows must not reach it.
    if (static_cast<std::size_t>(stride) * image_->height > image_->pixels.size())
        return;
    // B, G, R rows, the first row at the bottom.
    const QImage rows(image_->pixels.data(), image_->width, image_->height, stride, QImage::Format_BGR888);
    painter.drawImage(QRect(0, 0, drawWidth_, std::max(drawHeight_, 0)), rows.mirrored(false, true));
}

} // namespace stream
