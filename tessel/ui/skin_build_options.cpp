// The options by which the skin library's builds differ; set per build with compile definitions.
#include "tessel/ui/skin_build_options.h"

#ifndef ZT_SKIN_REGION_CORNER_SCALE
#define ZT_SKIN_REGION_CORNER_SCALE 2
#endif
#ifndef ZT_SKIN_RESOURCE_LIBRARY
#define ZT_SKIN_RESOURCE_LIBRARY "tessel"
#endif

namespace tessel {

int SkinRegionCornerScale()
{
    return ZT_SKIN_REGION_CORNER_SCALE;
}

QString SkinResourcePath(int resourceId)
{
    return QStringLiteral(":/%1/%2.png").arg(QStringLiteral(ZT_SKIN_RESOURCE_LIBRARY)).arg(resourceId);
}

}  // namespace tessel
