/*
 * Asks the user for a file or folder and hands the path back as a std::string, leaving `out`
 * untouched on cancel.
 */
#include "host/exports/ask_path.h"

#include "host/host_window.h"

namespace host {

bool askPath(HostWindow& host, platform::FileDialogMode mode, const char* caption, std::string& out,
             const char* filter)
{
    platform::FileDialogRequest request;
    request.mode = mode;
    request.parent = &host;
    request.caption = caption;
    if (filter)
        request.filter = filter;
    const QString path = platform::chooseFile(request);
    if (path.isEmpty())
        return false;
    out = path.toStdString();
    // "/data/regs" becomes "/data/regs/"; a path already ending in '/' gets no second one.
    if (mode == platform::FileDialogMode::Folder && !out.ends_with('/'))
        out += '/';
    return true;
}

}  // namespace host
