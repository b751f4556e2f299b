// The exports of libtessel.so in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> tesselExports()
{
    return {};
}

}  // namespace host
