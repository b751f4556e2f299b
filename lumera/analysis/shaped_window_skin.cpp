// ShapedWindowSkin: skin painting, window shape and dragging.
#include "lumera/analysis/shaped_window_skin.h"

#include <QPainter>
#include <QWidget>

#include "platform/core/paths.h"

// Loads a skin picture, fixes the owner window to its size, masks away the transparent colour,
// then paints the picture and lets the mouse drag the window. The resource id or file name must be
// set before Apply, and Paint draws nothing until an Apply has succeeded. The mouse handlers share
// one drag flag and one start point in global coordinates. The resource initialiser sits outside
// the namespace because Q_INIT_RESOURCE does not work inside one.
inline void initHandsetImages()
{
    Q_INIT_RESOURCE(lumera_handset);
}

namespace lumera {

ShapedWindowSkin::ShapedWindowSkin(QWidget& owner, QRgb transparent)
    : owner_(owner)
    , transparent_(transparent)
{
}

int ShapedWindowSkin::Apply(int mode)
{
    QImage loaded;
    if (mode == 1) {
        initHandsetImages();
        loaded = QImage(QString(":/lumera_handset/%1.png").arg(resourceId_));
    } else if (mode == 2) {
        if (const auto found = platform::findReadableFile(bitmapFile_))
            loaded = QImage(QString::fromStdString(found->string()));
    } else {
        return 0;
    }
    // A failed load returns before the size, mask or skin_ change, so an earlier skin stays in
    // use.
    if (loaded.isNull())
        return 0;
    skin_ = loaded;
    owner_.setFixedSize(skin_.size());
    const QRegion region = BuildRegion(skin_, transparent_);
    if (region.isNull())
        owner_.clearMask();
    else
        owner_.setMask(region);
    return 1;
}

QRegion ShapedWindowSkin::BuildRegion(const QImage& skin, QRgb transparent)
{
    // Pictures of every depth are shaped: a palette skin left rectangular shows its transparent
    // colour as boxes around the body, and without a compositor nothing else hides them.
    if (skin.isNull())
        return QRegion();
    QRegion region;
    const QRgb clear = transparent & 0xFFFFFF;
    for (int y = 0; y < skin.height(); ++y) {
        int x = 0;
        while (x < skin.width()) {
            while (x < skin.width() && (skin.pixel(x, y) & 0xFFFFFF) == clear)
                ++x;
            const int start = x;
            while (x < skin.width() && (skin.pixel(x, y) & 0xFFFFFF) != clear)
                ++x;
            // The test drops the empty run left when a row ends in the transparent colour. A row
            // of two clear, three body and one clear pixel adds x = 2, width 3.
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

void ShapedWindowSkin::Paint(QPainter& painter) const
{
    if (!skin_.isNull())
        painter.drawImage(0, 0, skin_);
}

void ShapedWindowSkin::mousePress(const QPoint& globalPos)
{
    if (dragging_)
        return;
    dragging_ = true;
    dragStart_ = globalPos;
    owner_.grabMouse();
}

void ShapedWindowSkin::mouseMove(const QPoint& globalPos)
{
    if (!dragging_)
        return;
    owner_.move(owner_.pos() + (globalPos - dragStart_));
    // The start follows the pointer, so the next delta covers one step; keeping the press position
    // would add the same distance again.
    dragStart_ = globalPos;
}

void ShapedWindowSkin::mouseRelease()
{
    if (!dragging_)
        return;
    dragging_ = false;
    owner_.releaseMouse();
}

} // namespace lumera
