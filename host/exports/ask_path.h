// The file or folder an export asks the user for before it opens its dialog.
#pragma once

#include <string>

#include "platform/qt/file_dialog.h"

namespace host {

class HostWindow;

// Shows the file dialog over the host; false when the user cancels. A chosen folder ends in '/', as
// the libraries join file names to it. `filter` uses the libraries' "Name|pattern|...||" form.
bool askPath(HostWindow& host, platform::FileDialogMode mode, const char* caption, std::string& out,
             const char* filter = nullptr);

}  // namespace host
