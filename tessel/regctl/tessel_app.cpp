// The library's windows: the exports create them and the library owns them until the process ends.
#include "tessel/regctl/tessel_app.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace tessel {

namespace {

// Closing a window only hides it; the list is never destroyed, so no widget outlives the
// application object through a static destructor.
std::vector<std::unique_ptr<QWidget>>& ownedWindows()
{
    static auto* windows = new std::vector<std::unique_ptr<QWidget>>;
    return *windows;
}

}  // namespace

platform::WindowHandle adoptWindow(std::unique_ptr<QWidget> window, platform::WindowHandle handle)
{
    if (!window || handle == 0)
        return 0;
    ownedWindows().push_back(std::move(window));
    return handle;
}

bool destroyWindow(QWidget* window)
{
    auto& windows = ownedWindows();
    const auto it = std::find_if(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; });
    if (it == windows.end())
        return false;
    windows.erase(it);
    return true;
}

bool onUiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

}  // namespace tessel
