// The options by which the skin library's builds differ (register control build and script-tool build).
#pragma once

#include <QString>

namespace tessel {

// Factor on a frame's corner size wherever the clip region of a rounded frame is built: 2 in the
// register control build, 1 in the script-tool build (ZT_SKIN_REGION_CORNER_SCALE).
int SkinRegionCornerScale();

// Resource path of a bitmap named by id: ":/<library>/<id>.png", the library being the build's own
// (ZT_SKIN_RESOURCE_LIBRARY, "tessel" by default).
QString SkinResourcePath(int resourceId);

}  // namespace tessel
