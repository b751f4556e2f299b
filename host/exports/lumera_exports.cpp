// The exports of liblumera.so in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> lumeraExports()
{
    return {};
}

}  // namespace host
