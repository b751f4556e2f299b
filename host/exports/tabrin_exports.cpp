// The exports of libtabrin.so in the host: OpenTabrin with a register table or a panel script.
#include <string>

#include <QWidget>

#include "host/exports/library_exports.h"
#include "host/host_window.h"
#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/message_window.h"

namespace host {

namespace {

using platform::WindowHandle;

bool openTabrin(HostWindow& host, void* address)
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Open;
    request.parent = &host;
    request.caption = "Register table or panel script";
    // The sample panels are installed beside the libraries.
    request.directory = QString::fromStdString((platform::programDir() / "panels").string());
    request.filter = "Panel scripts (*.zts)|*.zts|Register tables (*.txt)|*.txt|All files (*.*)|*.*||";
    const QString path = platform::chooseFile(request);
    if (path.isEmpty())
        return false;
    // As the host application does: the window of the last call goes back as "previous".
    static WindowHandle previous = 0;
    using Fn = WindowHandle (*)(WindowHandle, WindowHandle, std::string);
    const WindowHandle opened = reinterpret_cast<Fn>(address)(previous, host.messageHandle(), path.toStdString());
    host.addStatus("OpenTabrin = " + withHex(static_cast<int>(opened)));
    if (opened) {
        previous = opened;
        // A panel opens hidden: the host shows it.
        if (QWidget* window = platform::widgetFromHandle(opened))
            window->show();
    }
    return true;
}

}  // namespace

std::vector<KnownExport> tabrinExports()
{
    return {{"libtabrin.so", "OpenTabrin", openTabrin}};
}

}  // namespace host
