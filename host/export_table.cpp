// The libraries the host knows and the exports it can call.
#include "host/export_table.h"

namespace host {

const std::vector<std::string>& knownLibraries()
{
    static const std::vector<std::string> libraries = {
        "libplinth.so",  "libtessel.so", "liblumera.so",  "libpictal.so",
        "libquillet.so", "libtabrin.so", "libvetrine.so", "libvispera.so",
    };
    return libraries;
}

const std::vector<KnownExport>& knownExports()
{
    static const std::vector<KnownExport> exports = {
        {"libplinth.so", "InitRBUSDriverMaster", CallKind::MasterInit},
        {"libplinth.so", "ReadRBUSMP", CallKind::RegisterDialog},
        {"libplinth.so", "WriteRBUSMP", CallKind::RegisterDialog},
        {"libplinth.so", "GetRBUSID", CallKind::NoArguments},
        {"libplinth.so", "DriverReset", CallKind::NoArguments},
        {"libplinth.so", "InitRBUSDriver", CallKind::NoArguments},
        {"libplinth.so", "InitZTDriver", CallKind::NoArguments},
        {"libplinth.so", "RBUSDriverRelease", CallKind::NoArguments},
        {"libvetrine.so", "DllRegisterServer", CallKind::NoArguments},
        {"libvetrine.so", "DllUnregisterServer", CallKind::NoArguments},
    };
    return exports;
}

const KnownExport* findExport(const std::string& name)
{
    for (const KnownExport& entry : knownExports())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

}  // namespace host
