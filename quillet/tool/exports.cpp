// The library's exports: open the script tool window, or show it again with another file.
#include <string>

#include "platform/core/export.h"
#include "platform/core/messages.h"
#include "quillet/tool/quillet_app.h"

using platform::WindowHandle;

ZT_EXPORT WindowHandle ZTDSTessel(WindowHandle existing, WindowHandle host, std::string file, int option)
{
    try {
        return quillet::OpenScriptTool(existing, host, file, option);
    } catch (...) {
        return 0;
    }
}

ZT_EXPORT WindowHandle ZTDSTesselEx(WindowHandle existing, WindowHandle host, std::string file, int extra, int option)
{
    quillet::SetExtraValue(extra);
    return ZTDSTessel(existing, host, std::move(file), option);
}
