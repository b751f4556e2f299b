// Pictures of list icons and of image strip cells, in one format so that tests can compare them.
#pragma once

#include <QIcon>
#include <QImage>

#include "tessel/regctl/regctl_images.h"

namespace zt::test {

inline QImage iconPicture(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(16, 16, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Cell index of the library's 16-pixel image strip id.
inline QImage stripCell(int id, int index)
{
    return tessel::regctlListImage(id, index).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace zt::test
