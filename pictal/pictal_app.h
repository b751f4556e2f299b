// The library's dialogs: the exports create them, the library owns them until they are closed.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/messages.h"

class QWidget;

namespace pictal {

// Takes a created dialog, shows it and gives its window handle; 0 for none. Nobody keeps the handle
// to show the dialog again (a new call of the export makes a new one), so once the dialog is closed,
// and the `companions` it owns (a preview window) are hidden too, the library destroys it: a closed
// dialog runs no timer and holds no buffer, and its handle fails the handle check from then on.
platform::WindowHandle adoptDialog(std::unique_ptr<QWidget> dialog, platform::WindowHandle handle,
                                   std::vector<QWidget*> companions = {});
// Whether the exports may create windows: only on the thread of a running QApplication.
bool onUiThread();

}  // namespace pictal
