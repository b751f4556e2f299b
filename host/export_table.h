// The libraries the host knows, and for each the exports it can call and how.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

class HostWindow;

// Calls the export at `address` (resolved from its library) for the host, asking the user for any
// arguments and reporting through host.addStatus(). False when nothing was called.
using ExportInvoker = std::function<bool(HostWindow& host, void* address)>;

struct KnownExport {
    std::string library;  // file name in the host's folder, "libplinth.so"
    std::string name;     // the undecorated export name
    ExportInvoker invoke;
};

// The system's libraries in menu order.
const std::vector<std::string>& knownLibraries();
// Every export the host can call, in menu order.
const std::vector<KnownExport>& knownExports();
// The entry of an export name; nullptr when the host does not know it.
const KnownExport* findExport(const std::string& name);

// Invokers shared by the libraries' tables.
// int f(): the result goes to the log.
ExportInvoker callWithoutArguments(const std::string& name);
// "12 (0xC)"
std::string withHex(int value);

}  // namespace host
