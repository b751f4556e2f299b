// The exports of libpictal.so in the host: each asks for the files its dialog reads, then opens it.
#include <cstdint>
#include <string>

#include "host/exports/ask_path.h"
#include "host/exports/library_exports.h"
#include "host/host_window.h"
#include "platform/core/messages.h"
#include "platform/qt/file_dialog.h"

namespace host {

namespace {

using platform::WindowHandle;

// What an export takes after the parent window.
enum class Args { None, Cfg, CfgFolder, TwoFiles, FolderOnly, Range };

// `args` selects the function type that the untyped address is cast to. A wrong kind in the table
// below still compiles, but calls the export with the wrong arguments.
ExportInvoker opener(const std::string& name, Args args)
{
    return [name, args](HostWindow& host, void* address) {
        const WindowHandle parent = host.messageHandle();
        std::string first, second;
        WindowHandle dialog = 0;
        switch (args) {
        case Args::None:
            dialog = reinterpret_cast<WindowHandle (*)(WindowHandle)>(address)(parent);
            break;
        case Args::Range:
            dialog = reinterpret_cast<WindowHandle (*)(WindowHandle, int)>(address)(parent, 1280);
            break;
        case Args::Cfg:
            // A cancel leaves before the export is called, so nothing is opened or logged.
            if (!askPath(host, platform::FileDialogMode::Open, "Control configuration file", first))
                return false;
            dialog = reinterpret_cast<WindowHandle (*)(WindowHandle, std::string)>(address)(parent, first);
            break;
        case Args::CfgFolder:
        case Args::TwoFiles:
        case Args::FolderOnly:
            // These three kinds share one signature, (parent, string, string), and differ in what
            // is asked: CfgFolder asks for both, TwoFiles for the first only, FolderOnly for the
            // second only. The one not asked for goes as an empty string.
            if (args != Args::FolderOnly &&
                !askPath(host, platform::FileDialogMode::Open,
                     args == Args::TwoFiles ? "Register file" : "Control configuration file", first))
                return false;
            // Cancelling here drops the call even when the first file was already chosen.
            if (args != Args::TwoFiles && !askPath(host, platform::FileDialogMode::Folder, "Folder of its files", second))
                return false;
            dialog = reinterpret_cast<WindowHandle (*)(WindowHandle, std::string, std::string)>(address)(
                parent, first, second);
            break;
        }
        // A zero handle is logged as "0 (0x0)" and still counts as called.
        host.addStatus(name + " = " + withHex(int(dialog)));
        return true;
    };
}

}  // namespace

std::vector<KnownExport> pictalExports()
{
    const std::string lib = "libpictal.so";
    // The order here is the menu order. A new export needs only a row, provided one of the kinds
    // matches its signature exactly.
    const std::pair<const char*, Args> table[] = {
        {"ZT5230AntiShake", Args::FolderOnly}, {"ZT4120AWBCtl", Args::Cfg},     {"ZT4120GamCtl", Args::Cfg},
        {"ZT4120GamCtl2", Args::CfgFolder},    {"ZT4120LENSCtl", Args::CfgFolder}, {"ZT4120MTXCtl", Args::CfgFolder},
        {"ZT4120RegChkCtl", Args::TwoFiles},   {"ZT4120WndCtl", Args::Range},    {"ZT4120WndCtl2", Args::TwoFiles},
        {"ZTTest", Args::None},                {"ZTTest1", Args::None},          {"ZTTest2", Args::None},
    };
    std::vector<KnownExport> entries;
    for (const auto& [name, args] : table)
        entries.push_back({lib, name, opener(name, args)});
    return entries;
}

}  // namespace host
