// The exports of libtessel.so in the host: every dialog opens with the host as owner, so its close
// notices reach the host's log, and as parent, except those that always become a child of their
// parent: those get a frame of their own. Files and folders are asked for, rectangles lie beside the
// host window; the file list panels dock under it.
#include <functional>
#include <string>

#include "host/child_frame.h"
#include "host/exports/ask_path.h"
#include "host/exports/library_exports.h"
#include "host/host_window.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/window_frame.h"
#include "tessel/lib/tessel_exports.h"

namespace host {

namespace {

using platform::WindowHandle;

// The number 1 in a char, not the digit '1'. Exports that are to have the flag off pass a literal
// 0 instead.
constexpr char kDisplayFlag = 1;
constexpr int kMode = 0;
// Handed to the exports that take a notify id, together with the host as owner.
constexpr int kNotifyId = 7;
// The height given to the file list panels, whether they take a rectangle or loose numbers.
constexpr int kPanelHeight = 160;
constexpr const char* kListName = "ZTHostFileList";
constexpr const char* kDialogName = "zthost";
constexpr const char* kRegisterFiles = "Register files (*.txt *.set)|*.txt;*.set|All Files (*.*)|*.*||";

// Gives the exports here one caption and one filter. On false `out` is unchanged, and the invokers
// return false in turn without calling their export.
bool askFile(HostWindow& host, std::string& out)
{
    return askPath(host, platform::FileDialogMode::Open, "Register function file", out, kRegisterFiles);
}

// The rectangle of the host window's right neighbour, as wide as the host: by the frame the window
// manager gave the host, not the toolkit's, which may be the client alone (fluxbox tells it so at times).
TesselRect besideHost(HostWindow& host)
{
    // A host frame at (100, 50), 800 by 600, has right() 899, so the result is {909, 50, 1709,
    // 650}: a gap of 10, then the same width and height. `right` and `bottom` are left + width and
    // top + height, one past the last pixel.
    const QRect frame = platform::outerFrame(host);
    return {frame.right() + 10, frame.top(), frame.right() + 10 + frame.width(), frame.top() + frame.height()};
}

// Puts the export's signature at the place of the call. The cast is unchecked: parameter order,
// char against int, and std::string against const char* must all match the library, or the call
// goes wrong only when it runs.
template <typename Fn>
Fn as(void* address)
{
    return reinterpret_cast<Fn>(address);
}

// The handle is narrowed to int for the log, so the text is for reading, not for turning back into
// a handle. Zero shows as "0 (0x0)".
void logHandle(HostWindow& host, const std::string& name, WindowHandle handle)
{
    host.addStatus(name + " = " + withHex(int(handle)));
}

// Exports on a file with (parent, file, flag, mode[, x, y]) and no result.
ExportInvoker fileAt(const std::string& name, bool withPosition)
{
    // Captures by value, because the invoker sits in the export table long after the arguments of
    // fileAt() are gone.
    return [name, withPosition](HostWindow& host, void* address) {
        std::string file;
        if (!askFile(host, file))
            return false;
        const TesselRect r = besideHost(host);
        // The two forms differ by the trailing x and y, the top left corner of the place beside
        // the host. Passing them to an export without these parameters would be a call through the
        // wrong type.
        if (withPosition)
            as<void (*)(WindowHandle, std::string, char, int, int, int)>(address)(host.messageHandle(), file,
                                                                                kDisplayFlag, kMode, r.left, r.top);
        else
            as<void (*)(WindowHandle, std::string, char, int)>(address)(host.messageHandle(), file, kDisplayFlag,
                                                                        kMode);
        // There is no result to show, so the log records the file instead.
        host.addStatus(name + "(\"" + file + "\")");
        return true;
    };
}

// Exports with (parent, owner, file[, name], flag, mode, x, y, notifyId) giving the dialog.
ExportInvoker ownedAt(const std::string& name, bool named)
{
    // `named` tells the two signatures apart: the longer one takes kDialogName between the file
    // and the flag.
    return [name, named](HostWindow& host, void* address) {
        std::string file;
        if (!askFile(host, file))
            return false;
        const WindowHandle self = host.messageHandle();
        const TesselRect r = besideHost(host);
        // The host goes in twice, first as parent and then as owner. The dialogs opened this way
        // need no frame, unlike those that go through openInChildFrame().
        const WindowHandle dialog =
            named ? as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, std::string, char, int, int, int,
                                        int)>(address)(self, self, file, kDialogName, kDisplayFlag, kMode, r.left,
                                                       r.top, kNotifyId)
                  : as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, char, int, int, int, int)>(address)(
                        self, self, file, kDisplayFlag, kMode, r.left, r.top, kNotifyId);
        logHandle(host, name, dialog);
        return true;
    };
}

// A file list panel always becomes a child of its parent: it gets a frame of its own under the host
// window, its docking window, whose size is the rectangle the panel is given: the panel is as wide
// as the host, and a function list it opens reaches up by the rectangle's height.
WindowHandle openPanel(HostWindow& host, const std::string& name,
                       const std::function<WindowHandle(WindowHandle frame, const TesselRect& docking)>& open)
{
    // The rectangle starts at 0, 0 and carries only the size: a host frame of 800 by 600 gives {0,
    // 0, 800, 600}, wherever the host is on the screen.
    const QSize hostFrame = platform::outerFrame(host).size();
    const TesselRect docking{0, 0, hostFrame.width(), hostFrame.height()};
    // The lambda borrows `open` and `docking` by reference, which holds because openInChildFrame()
    // runs it before returning.
    return openInChildFrame(host, QString::fromStdString(name), FramePlace::UnderHost,
                            [&](WindowHandle frame) { return open(frame, docking); });
}

// The file list panel exports that take a rectangle pointer and a height.
ExportInvoker panelInRect(const std::string& name)
{
    // Serves two exports with the same signature. The frame is the parent while the host stays the
    // owner, so the notices go to the host and not to the frame.
    return [name](HostWindow& host, void* address) {
        const WindowHandle self = host.messageHandle();
        const auto open = [&](WindowHandle frame, const TesselRect& docking) {
            // `&docking` points at a local of openPanel(), so it is good only during this call.
            return as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, const TesselRect*, int, int)>(address)(
                frame, self, kListName, &docking, kPanelHeight, kNotifyId);
        };
        logHandle(host, name, openPanel(host, name, open));
        return true;
    };
}

}  // namespace

// Entries appear in the menu in the order they are added. Those that share a signature use the
// factories above; the rest spell out their own call.
std::vector<KnownExport> tesselExports()
{
    const std::string lib = "libtessel.so";
    std::vector<KnownExport> entries;
    // Takes the file alone: neither a parent, an owner nor a position is passed.
    entries.push_back({lib, "ZTRegFuncCtl", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           as<void (*)(std::string)>(address)(file);
                           host.addStatus("ZTRegFuncCtl(\"" + file + "\")");
                           return true;
                       }});
    entries.push_back({lib, "ZTRegFuncCtl2", fileAt("ZTRegFuncCtl2", false)});
    entries.push_back({lib, "ZTRegFuncCtl3", fileAt("ZTRegFuncCtl3", true)});
    entries.push_back({lib, "ZTRegFuncCtl4", ownedAt("ZTRegFuncCtl4", false)});
    entries.push_back({lib, "ZTRegFuncCtl4a", ownedAt("ZTRegFuncCtl4a", true)});
    // Like the ownedAt() exports, but takes the whole rectangle by pointer where they take x and
    // y. `r` is a local, so the pointer is good only until this invoker returns.
    entries.push_back({lib, "ZTRegFuncCtl5", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           const WindowHandle self = host.messageHandle();
                           const TesselRect r = besideHost(host);
                           logHandle(host, "ZTRegFuncCtl5",
                                     as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, char, int,
                                                         const TesselRect*, int)>(address)(
                                         self, self, file, kDisplayFlag, kMode, &r, kNotifyId));
                           return true;
                       }});
    // The file is asked for before the frame is made, so a cancel creates no frame at all.
    entries.push_back({lib, "ZTRegFuncCtl_N", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           const WindowHandle self = host.messageHandle();
                           // Runs inside openInChildFrame(), while `file` and `self` still exist.
                           // The new frame is the parent, the host remains the owner.
                           const auto open = [&](WindowHandle frame) {
                               return as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, char, int, int)>(
                                   address)(frame, self, file, kDisplayFlag, kMode, kNotifyId);
                           };
                           logHandle(host, "ZTRegFuncCtl_N",
                                     openInChildFrame(host, "ZTRegFuncCtl_N", FramePlace::BesideHost, open));
                           return true;
                       }});
    // Passes no parent, only the host as owner, and the flag is 0 here rather than kDisplayFlag.
    entries.push_back({lib, "ZTRegFuncCtlEx", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           logHandle(host, "ZTRegFuncCtlEx",
                                     as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, char)>(address)(
                                         0, host.messageHandle(), file, 0));
                           return true;
                       }});
    entries.push_back({lib, "ZTRegFunc2Ctl3", fileAt("ZTRegFunc2Ctl3", true)});
    entries.push_back({lib, "ZTRegFunc2Ctl4", ownedAt("ZTRegFunc2Ctl4", false)});
    entries.push_back({lib, "ZTRegFunc2Ctl4a", ownedAt("ZTRegFunc2Ctl4a", true)});
    entries.push_back({lib, "ZTRegFunc3Ctl3", fileAt("ZTRegFunc3Ctl3", true)});
    // Takes the path as a const char*, not a std::string like its neighbours. The characters
    // belong to `file` and are gone once this invoker returns. It gets a position but neither
    // parent nor owner.
    entries.push_back({lib, "ZTRegFunc3Ctl3a", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           const TesselRect r = besideHost(host);
                           as<void (*)(const char*, char, int, int, int)>(address)(file.c_str(), kDisplayFlag, kMode,
                                                                                   r.left, r.top);
                           host.addStatus("ZTRegFunc3Ctl3a(\"" + file + "\")");
                           return true;
                       }});
    entries.push_back({lib, "ZTRegFunc3Ctl4", ownedAt("ZTRegFunc3Ctl4", false)});
    entries.push_back({lib, "ZTRegFunc3Ctl4a", ownedAt("ZTRegFunc3Ctl4a", true)});
    // Reads a folder instead of a file; askPath() ends it in '/', so "/data/bars" arrives as
    // "/data/bars/". The flag is 0 and there is no notify id in this signature.
    entries.push_back({lib, "ZTRegFunc4Ctl_N", [](HostWindow& host, void* address) {
                           std::string folder;
                           if (!askPath(host, platform::FileDialogMode::Folder, "Folder of bar files", folder))
                               return false;
                           const WindowHandle self = host.messageHandle();
                           const auto open = [&](WindowHandle frame) {
                               return as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, char, int)>(
                                   address)(frame, self, folder, 0, kMode);
                           };
                           logHandle(host, "ZTRegFunc4Ctl_N",
                                     openInChildFrame(host, "ZTRegFunc4Ctl_N", FramePlace::BesideHost, open));
                           return true;
                       }});
    entries.push_back({lib, "ZTRegDBCtl", [](HostWindow& host, void* address) {
                           as<void (*)()>(address)();
                           host.addStatus("ZTRegDBCtl()");
                           return true;
                       }});
    // This one returns a handle to log; ZTRegDBCtlMLD1 takes the same argument but returns
    // nothing, so only its call is logged.
    entries.push_back({lib, "ZTRegDBCtlMLD", [](HostWindow& host, void* address) {
                           logHandle(host, "ZTRegDBCtlMLD", as<WindowHandle (*)(int)>(address)(0));
                           return true;
                       }});
    entries.push_back({lib, "ZTRegDBCtlMLD1", [](HostWindow& host, void* address) {
                           as<void (*)(int)>(address)(0);
                           host.addStatus("ZTRegDBCtlMLD1(0)");
                           return true;
                       }});
    entries.push_back({lib, "NWFileList", panelInRect("NWFileList")});
    // Takes loose numbers where its two siblings take a rectangle pointer. As the docking
    // rectangle starts at 0, `docking.right` is the host's width: an 800 wide host gives 0, 0,
    // 800, 160.
    entries.push_back({lib, "NWFileList1", [](HostWindow& host, void* address) {
                           const WindowHandle self = host.messageHandle();
                           const auto open = [&](WindowHandle frame, const TesselRect& docking) {
                               return as<WindowHandle (*)(WindowHandle, WindowHandle, std::string, int, int, int, int,
                                                          int, int)>(address)(frame, self, kListName, 0, 0,
                                                                              docking.right, kPanelHeight, 0,
                                                                              kNotifyId);
                           };
                           logHandle(host, "NWFileList1", openPanel(host, "NWFileList1", open));
                           return true;
                       }});
    entries.push_back({lib, "NWFileList2", panelInRect("NWFileList2")});
    // The path goes by value and nothing comes back, so the log can show what was sent but not
    // whether the library accepted it.
    entries.push_back({lib, "SetFileListName", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           as<void (*)(std::string)>(address)(file);
                           host.addStatus("SetFileListName(\"" + file + "\")");
                           return true;
                       }});
    // The export runs while the text is being put together, so the log entry appears only after it
    // has returned.
    entries.push_back({lib, "ChekRegTableType", [](HostWindow& host, void* address) {
                           std::string file;
                           if (!askFile(host, file))
                               return false;
                           host.addStatus("ChekRegTableType(\"" + file + "\") = " +
                                          withHex(as<int (*)(std::string)>(address)(file)));
                           return true;
                       }});
    return entries;
}

}  // namespace host
