// Installs the Qt side of the platform layer in a process with a user interface.
#pragma once

#include <QString>

#include "platform/core/export.h"

namespace platform {

// Called once on the UI thread after the QApplication exists (later calls do nothing): message
// boxes become Qt message boxes shown on the UI thread, a pump processes pending Qt events,
// messages queued for the UI thread are delivered by its event loop, and broadcasts from other
// processes are read as they arrive, and Enter and Esc act alike in every dialog (dialog_keys.h).
// Everything is undone when the QApplication ends.
PLATFORM_API void installQtPlatform();

// The text a box shows: a run without a space too long to wrap (a path with a long file name) gets
// zero-width break opportunities after each '/' and within long parts, so that it wraps at the box's
// width instead of widening the box past the screen or being cut at its edge.
PLATFORM_API QString breakableText(const QString& text);

}  // namespace platform
