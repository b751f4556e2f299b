// The library's state: the host window of the latest export call, the current dialog, the extra
// value, and the list of the tool windows the library made (a handle is trusted only when listed).
#pragma once

#include <string>

#include "platform/core/messages.h"

namespace quillet {

class CScriptToolDlg;

// Target of the close notice.
platform::WindowHandle libraryHostWindow();

// What ZTDSTessel does: opens the file in the existing dialog, or makes a new one, shows it and
// returns its handle. 0 without a running QApplication on this thread, and for an existing handle
// that is not a live dialog of this library (which is then not touched).
platform::WindowHandle OpenScriptTool(platform::WindowHandle existing, platform::WindowHandle host,
                                      const std::string& file, int option);
void SetExtraValue(int value);

// The library's dialog behind a handle; nullptr when the handle names none.
CScriptToolDlg* FindScriptTool(platform::WindowHandle handle);

}  // namespace quillet
