// The library's windows: the exports create them and the library owns them until the process ends.
#pragma once

#include <memory>

#include "platform/core/messages.h"

class QWidget;

namespace tessel {

// Keeps a created window (shown or not) and gives its handle; 0 for none.
platform::WindowHandle adoptWindow(std::unique_ptr<QWidget> window, platform::WindowHandle handle);
// Destroys an adopted window now; false when it is not one of the library's.
bool destroyWindow(QWidget* window);
// Whether the exports may create windows: only on the thread of a running QApplication.
bool onUiThread();

}  // namespace tessel
