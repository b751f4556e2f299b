// OpenTabrin's work: a register table goes to the register control's table dialog, a panel script
// opens a script panel, which the library keeps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/core/messages.h"

class QWidget;

namespace tabrin {

class CZTMachineDlg;
class PanelBus;

// ZTRegFuncCtlEx of the register control library: existing dialog, host, file, display flag.
using RegFuncCtlExFn = platform::WindowHandle (*)(platform::WindowHandle, platform::WindowHandle, std::string, char);

class TabrinOpener {
public:
    // findTableDialog gives the register control's export, or null with the text of what is missing.
    using FindTableDialog = std::function<RegFuncCtlExFn(std::string& missing)>;
    // The bus is borrowed; nullptr: the register bus gate.
    explicit TabrinOpener(FindTableDialog findTableDialog, PanelBus* bus = nullptr);
    ~TabrinOpener();

    // The window opened for the file, or 0 when nothing was opened. A panel opens hidden.
    platform::WindowHandle OpenTabrin(platform::WindowHandle previous, platform::WindowHandle parent,
                                      const std::string& path);
    // The panel behind a handle this opener returned; nullptr for any other window.
    CZTMachineDlg* panel(platform::WindowHandle handle) const;

private:
    FindTableDialog findTableDialog_;
    PanelBus* bus_;
    // Panels live until the opener ends (a closed or replaced panel may still be running a script) or
    // until the window they were opened on deletes them with its children.
    std::vector<QPointer<CZTMachineDlg>> panels_;
};

// ZTRegFuncCtlEx from libtessel.so beside this library, loaded on first use.
RegFuncCtlExFn findRegFuncCtlEx(std::string& missing);

}  // namespace tabrin
