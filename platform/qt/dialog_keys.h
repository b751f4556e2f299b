// Enter and Esc in every dialog of the process, set once for all of them.
#pragma once

#include "platform/core/export.h"

namespace platform {

// Called once per application by installQtPlatform. From then on in every dialog of the process:
// - no push button becomes the default by itself (Qt makes the first one the default of a dialog,
//   and any one that takes the focus): Enter in an edit clicks nothing unless the dialog named a
//   default button. The push button that has the focus is the one Enter clicks (as Space does),
//   even where the dialog named another default. Qt's own standard dialogs (message box, file
//   dialog, button boxes) keep their defaults.
// - Esc in a modeless dialog does what its close box does (its close handling runs; hiding it
//   behind that handling's back would leave its work running with no window to stop it); in a
//   modal dialog it still cancels. A dialog embedded in another window passes Esc to that window.
PLATFORM_API void installDialogKeys();

}  // namespace platform
