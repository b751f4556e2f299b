// The libraries the host knows, and for each the exports it can call and how.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class CallKind {
    NoArguments,     // int f()
    MasterInit,      // int f(uint32 MasterInitCode)
    RegisterDialog,  // the read/write register dialog over ReadRBUSMP and WriteRBUSMP
};

struct KnownExport {
    std::string library;  // file name in the host's folder, "libplinth.so"
    std::string name;     // the undecorated export name
    CallKind kind;
};

// The system's libraries in menu order.
const std::vector<std::string>& knownLibraries();
// Every export the host can call, in menu order.
const std::vector<KnownExport>& knownExports();
// The entry of an export name; nullptr when the host does not know it.
const KnownExport* findExport(const std::string& name);

}  // namespace host
