// The register control's pictures by resource id: image lists and the check icons.
#pragma once

#include <QImage>
#include <QPixmap>

namespace tessel {

QImage regctlImage(int id);
// Cell index of a strip of 16-pixel images.
QPixmap regctlListImage(int id, int index);

}  // namespace tessel
