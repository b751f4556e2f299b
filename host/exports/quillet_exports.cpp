// The exports of libquillet.so in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> quilletExports()
{
    return {};
}

}  // namespace host
