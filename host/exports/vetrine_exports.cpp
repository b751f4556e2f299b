// The detection component's registration exports in the host.
#include "host/exports/library_exports.h"

namespace host {

std::vector<KnownExport> vetrineExports()
{
    const std::string lib = "libvetrine.so";
    return {
        {lib, "DllRegisterServer", callWithoutArguments("DllRegisterServer")},
        {lib, "DllUnregisterServer", callWithoutArguments("DllUnregisterServer")},
    };
}

}  // namespace host
