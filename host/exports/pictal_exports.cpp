// The exports of libpictal.so in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> pictalExports()
{
    return {};
}

}  // namespace host
