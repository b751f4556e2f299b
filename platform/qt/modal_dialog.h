// Running a dialog modally the way the original platform does.
#pragma once

#include "platform/core/export.h"

class QDialog;

namespace platform {

// Runs the dialog until it closes (QDialog::exec) and gives its result. It is modal to its owner: the
// window of its parent, or for a dialog without a parent the window active at the call (none when no
// window was active). While it runs the owner is blocked, with the other windows the owner owns; the
// windows the dialog opens, owned by it or by nobody, take input, as do all other windows.
PLATFORM_API int runModal(QDialog& dialog);

}  // namespace platform
