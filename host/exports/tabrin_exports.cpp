// The exports of libtabrin.so in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> tabrinExports()
{
    return {};
}

}  // namespace host
