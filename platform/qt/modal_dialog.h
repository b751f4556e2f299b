// Running a dialog modally the way the original platform does.
#pragma once

#include "platform/core/export.h"

class QDialog;

namespace platform {

// Runs the dialog until it closes (QDialog::exec) and gives its result. It is modal to its owner: the
// window of its parent, or for a dialog without a parent the window active at the call (none when no
// window was active). While it runs the owner alone is blocked: the windows the owner owns, those the
// dialog opens and all others take input, and owned windows stay above their owners all the same.
PLATFORM_API int runModal(QDialog& dialog);

}  // namespace platform
