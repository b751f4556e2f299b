// How a control finds its id, its owner's window handle and loads its images by resource id.
#pragma once

#include <QImage>

#include "platform/core/messages.h"

class QWidget;

namespace tessel {

constexpr unsigned WM_COMMAND = 0x0111;

// The control id: the numeric objectName (0 when it has none).
int controlId(const QWidget* control);

// The nearest ancestor that is a message window (the dialog that owns the control); 0 when none.
platform::WindowHandle ownerHandle(const QWidget* control);

// Sends (or posts) to the owner; nothing happens without one.
platform::LParam sendToOwner(const QWidget* control, unsigned msg, platform::WParam wParam,
                             platform::LParam lParam);
void postToOwner(const QWidget* control, unsigned msg, platform::WParam wParam, platform::LParam lParam);

// The image the library's resources hold for an id (":/<library>/<id>.png"); null when none.
QImage resourceImage(int id);

}  // namespace tessel
