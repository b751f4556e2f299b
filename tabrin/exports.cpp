// The library's one export: opens a register table or a script panel for the host.
#include <string>

#include <QApplication>
#include <QThread>

#include "platform/core/export.h"
#include "platform/core/messages.h"
#include "tabrin/tabrin_opener.h"

using platform::WindowHandle;

// Runs on the host's UI thread only; no exception leaves.
ZT_EXPORT WindowHandle OpenTabrin(WindowHandle previous, WindowHandle parent, std::string path)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return 0;
    try {
        // Kept to the end of the process: the host holds the panels' handles.
        static auto* opener = new tabrin::TabrinOpener(tabrin::findRegFuncCtlEx);
        return opener->OpenTabrin(previous, parent, path);
    } catch (...) {
        return 0;
    }
}
