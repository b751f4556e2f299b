// The exports of libquillet.so in the host: each asks for a script and opens it in the tool window,
// passing back the window of the previous call so that the tool shows again with the new file.
#include <string>

#include "host/exports/library_exports.h"
#include "host/host_window.h"
#include "platform/core/messages.h"
#include "platform/qt/file_dialog.h"

namespace host {

namespace {

using platform::WindowHandle;

// The tool window the library returned last; the library checks it before use.
WindowHandle scriptTool = 0;

// The chosen script, or "NULL" (no file) when the dialog is cancelled.
std::string askScript(HostWindow& host)
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Open;
    request.parent = &host;
    request.caption = "Register script";
    request.filter = "ALL Files(*.*) | *.*; |ztt Files(*.ztt) | *.ztt; |txt Files(*.txt) | *.txt;||";
    const QString path = platform::chooseFile(request);
    return path.isEmpty() ? std::string("NULL") : path.toStdString();
}

ExportInvoker opener(const std::string& name, bool extended)
{
    return [name, extended](HostWindow& host, void* address) {
        const std::string file = askScript(host);
        WindowHandle tool = 0;
        if (extended) {
            using Fn = WindowHandle (*)(WindowHandle, WindowHandle, std::string, int, int);
            tool = reinterpret_cast<Fn>(address)(scriptTool, host.messageHandle(), file, 0, 1);
        } else {
            using Fn = WindowHandle (*)(WindowHandle, WindowHandle, std::string, int);
            tool = reinterpret_cast<Fn>(address)(scriptTool, host.messageHandle(), file, 1);
        }
        if (tool != 0)
            scriptTool = tool;
        host.addStatus(name + "(\"" + file + "\") = " + withHex(static_cast<int>(tool)));
        return true;
    };
}

}  // namespace

std::vector<KnownExport> quilletExports()
{
    const std::string lib = "libquillet.so";
    return {
        {lib, "ZTDSTessel", opener("ZTDSTessel", false)},
        {lib, "ZTDSTesselEx", opener("ZTDSTesselEx", true)},
    };
}

}  // namespace host
