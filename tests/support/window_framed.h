// Waiting for a window that is being shown to be framed by the window system.
#pragma once

#include <chrono>

class QWidget;

namespace zt::test {

// Waits until the window is shown on the screen and framed: exposed, with its decoration, and what
// waited for that decoration done (its placement by outer frame, its fit within the screen).
// Returns whether that happened within `timeout`.
bool waitFramed(QWidget& window, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace zt::test
