// How the register control dialog opens a function dialog on a sample file.
#include "tessel/regctl/sample_dialog.h"

#include "platform/core/ui_hooks.h"

namespace tessel {

namespace {

SampleDialogOpener& opener()
{
    static SampleDialogOpener value;
    return value;
}

}  // namespace

void setSampleDialogOpener(SampleDialogOpener value)
{
    opener() = std::move(value);
}

void OpenSampleDialog(const std::string& path, platform::WindowHandle owner)
{
    if (opener())
        opener()(path, owner);
    else
        platform::messageBox("No Sample Available");
}

}  // namespace tessel
