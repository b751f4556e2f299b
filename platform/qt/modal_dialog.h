// Running a dialog modally the way the original platform does.
#pragma once

#include "platform/core/export.h"

class QDialog;

namespace platform {

// Runs the dialog until it closes (QDialog::exec) and gives its result. While it runs only its owner
// is blocked: the window of its parent, or for a dialog without a parent the window that was active
// at the call (none when none was). The windows the dialog opens, owned by it or by nobody, take
// input while it runs, as do the other windows of the process.
PLATFORM_API int runModal(QDialog& dialog);

}  // namespace platform
