// The register control's pictures by resource id.
#include "tessel/regctl/regctl_images.h"

#include <QString>

// Outside any namespace, as the resource initialiser is declared where it is used.
static void initRegctlResources()
{
    Q_INIT_RESOURCE(tessel);
}

namespace tessel {

QImage regctlImage(int id)
{
    static const bool initialised = (initRegctlResources(), true);
    (void)initialised;
    return QImage(QStringLiteral(":/tessel/%1.png").arg(id));
}

QPixmap regctlListImage(int id, int index)
{
    const QImage image = regctlImage(id);
    return QPixmap::fromImage(image.copy(index * 16, 0, 16, 16));
}

}  // namespace tessel
