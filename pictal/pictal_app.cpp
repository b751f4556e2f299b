// The library's dialogs: the exports create them, the library owns them until the process ends.
#include "pictal/pictal_app.h"

#include <vector>

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace pictal {

namespace {

// Closing a dialog only hides it: every dialog lives to the end of the process (never freed, so that
// no widget outlives the application object it belongs to).
std::vector<std::unique_ptr<QWidget>>& ownedDialogs()
{
    static auto* dialogs = new std::vector<std::unique_ptr<QWidget>>;
    return *dialogs;
}

}  // namespace

platform::WindowHandle adoptDialog(std::unique_ptr<QWidget> dialog, platform::WindowHandle handle)
{
    if (!dialog || handle == 0)
        return 0;
    dialog->show();
    ownedDialogs().push_back(std::move(dialog));
    return handle;
}

bool onUiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

}  // namespace pictal
