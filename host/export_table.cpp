// The libraries the host knows and the exports it can call.
#include "host/export_table.h"

#include <cstdio>

#include "host/exports/library_exports.h"
#include "host/host_window.h"

namespace host {

const std::vector<std::string>& knownLibraries()
{
    static const std::vector<std::string> libraries = {
        "libplinth.so",  "libtessel.so", "liblumera.so",  "libpictal.so",
        "libquillet.so", "libtabrin.so", "libvetrine.so", "libvispera.so",
    };
    return libraries;
}

// The list is built once, on the first call, and not changed afterwards, so the pointers
// findExport() gives into it stay good until the process ends.
const std::vector<KnownExport>& knownExports()
{
    static const std::vector<KnownExport> exports = [] {
        std::vector<KnownExport> all;
        for (auto table : {plinthExports, tesselExports, lumeraExports, pictalExports, quilletExports,
                           tabrinExports, vetrineExports, visperaExports}) {
            std::vector<KnownExport> entries = table();
            all.insert(all.end(), entries.begin(), entries.end());
        }
        return all;
    }();
    return exports;
}

const KnownExport* findExport(const std::string& name)
{
    // Only the name is compared, not the library: were two libraries to list the same name, the
    // first in table order would win.
    for (const KnownExport& entry : knownExports())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

std::string withHex(int value)
{
    // The longest text, "-2147483648 (0x80000000)", needs 25 bytes with its terminator. A negative
    // result shows its bit pattern: -1 gives "-1 (0xFFFFFFFF)".
    char text[48];
    std::snprintf(text, sizeof text, "%d (0x%X)", value, static_cast<unsigned>(value));
    return text;
}

ExportInvoker callWithoutArguments(const std::string& name)
{
    // True whatever the export returned, since false means that nothing was called.
    return [name](HostWindow& host, void* address) {
        const int result = reinterpret_cast<int (*)()>(address)();
        host.addStatus(name + "() = " + withHex(result));
        return true;
    };
}

}  // namespace host
