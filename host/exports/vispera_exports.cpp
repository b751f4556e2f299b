// The exports of libvispera.so in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> visperaExports()
{
    return {};
}

}  // namespace host
