// The library's dialogs: the exports create them, the library owns them until the process ends.
#pragma once

#include <memory>

#include "platform/core/messages.h"

class QWidget;

namespace pictal {

// Takes a created dialog, shows it and gives its window handle; 0 for none.
platform::WindowHandle adoptDialog(std::unique_ptr<QWidget> dialog, platform::WindowHandle handle);
// Whether the exports may create windows: only on the thread of a running QApplication.
bool onUiThread();

}  // namespace pictal
