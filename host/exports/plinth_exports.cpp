// The bus gate's exports in the host: start-up calls and the register read/write dialog.
#include <cstdint>

#include "host/exports/library_exports.h"
#include "host/host_window.h"
#include "plinth/plinth.h"

namespace host {

std::vector<KnownExport> plinthExports()
{
    const std::string lib = "libplinth.so";
    // Stands in for both the read and the write export: the resolved address is ignored and the
    // host's own register dialog opens instead.
    const ExportInvoker registerDialog = [](HostWindow& host, void*) {
        host.openRegisterDialog();
        return true;
    };
    // Takes a code as its argument, so it cannot go with the argument-free calls below.
    const ExportInvoker masterInit = [](HostWindow& host, void* address) {
        const int result = reinterpret_cast<int (*)(std::uint32_t)>(address)(MasterInitCode);
        host.addStatus("InitRBUSDriverMaster(MasterInitCode) = " + withHex(result));
        return true;
    };
    std::vector<KnownExport> entries = {
        {lib, "InitRBUSDriverMaster", masterInit},
        {lib, "ReadRBUSMP", registerDialog},
        {lib, "WriteRBUSMP", registerDialog},
    };
    // These share the form `int f()`, so one invoker serves them; an export with parameters must
    // not be added here.
    for (const char* name : {"GetRBUSID", "DriverReset", "InitRBUSDriver", "InitZTDriver", "RBUSDriverRelease"})
        entries.push_back({lib, name, callWithoutArguments(name)});
    return entries;
}

}  // namespace host
