// How the register control dialog opens a function dialog on a sample file: the function dialogs
// register their opener; without one the sample counts as unavailable.
#pragma once

#include <functional>
#include <string>

#include "platform/core/messages.h"

namespace tessel {

// Opens a function list dialog (top-level, with the owner) on the file with display flag 1.
using SampleDialogOpener = std::function<void(const std::string& path, platform::WindowHandle owner)>;

void setSampleDialogOpener(SampleDialogOpener opener);
void OpenSampleDialog(const std::string& path, platform::WindowHandle owner);

}  // namespace tessel
