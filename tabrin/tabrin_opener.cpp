// OpenTabrin's work.
#include "tabrin/tabrin_opener.h"

#include <memory>

#include "platform/core/instance.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/message_window.h"
#include "tabrin/panel/reg_table_type.h"
#include "tabrin/zt_machine_dlg.h"

namespace tabrin {

// Opens the window that fits a file and keeps track of the script panels. OpenTabrin takes the
// kind from GetRegTableType: function and range tables go to the function that findTableDialog_
// supplies, and a panel script becomes a CZTMachineDlg recorded in panels_. The previous window is
// closed, forgotten or handed on before the new one opens. The list holds QPointers, which turn
// null when Qt deletes a panel elsewhere, so the destructor and panel() can walk it without
// meeting a dead panel.
TabrinOpener::TabrinOpener(FindTableDialog findTableDialog, PanelBus* bus)
    : findTableDialog_(std::move(findTableDialog)), bus_(bus)
{
}

TabrinOpener::~TabrinOpener()
{
    for (const QPointer<CZTMachineDlg>& p : panels_)
        delete p.data();
}

CZTMachineDlg* TabrinOpener::panel(platform::WindowHandle handle) const
{
    if (handle == 0)
        return nullptr;
    for (const QPointer<CZTMachineDlg>& p : panels_) {
        if (p && p->messageHandle() == handle)
            return p.data();
    }
    return nullptr;
}

platform::WindowHandle TabrinOpener::OpenTabrin(platform::WindowHandle previous, platform::WindowHandle parent,
                                                const std::string& path)
{
    const int kind = GetRegTableType(path);
    if (kind == FunctionTable || kind == RangeTable) {
        std::string missing;
        const RegFuncCtlExFn tableDialog = findTableDialog_ ? findTableDialog_(missing) : nullptr;
        if (!tableDialog) {
            platform::messageBox(missing);
            // Returns before the previous window is touched, so it stays open when the table
            // dialog can't be had.
            return 0;
        }
        // A panel is no table dialog: it is closed and a new table dialog opens in its place.
        if (panel(previous)) {
            platform::sendMessage(previous, platform::WM_CLOSE, 0, 0);
            previous = 0;
        }
        // A table dialog the user closed is gone; the host still holds its handle. A new one opens.
        if (previous && !platform::isWindow(previous))
            previous = 0;
        return tableDialog(previous, parent, path, 0);
    }
    if (kind != PanelScriptTable)
        return 0;
    if (previous)
        platform::sendMessage(previous, platform::WM_CLOSE, 0, 0);
    auto dialog = std::make_unique<CZTMachineDlg>(platform::widgetFromHandle(parent), bus_);
    dialog->Create(path);
    const platform::WindowHandle handle = dialog->messageHandle();
    // Drops the entries of panels deleted elsewhere, so the list does not grow with every file
    // opened.
    std::erase_if(panels_, [](const QPointer<CZTMachineDlg>& p) { return p.isNull(); });
    panels_.emplace_back(dialog.release());
    return handle;
}

RegFuncCtlExFn findRegFuncCtlEx(std::string& missing)
{
    static const char* const library = "libtessel.so";
    // The static keeps the library loaded, so the function pointer handed out stays valid. It is
    // set up once, so a failed load is remembered too.
    static const std::unique_ptr<platform::Module> module
        = platform::Module::load(platform::moduleDirOf(reinterpret_cast<const void*>(&findRegFuncCtlEx)) / library);
    if (!module) {
        missing = std::string("Can't find '") + library + "' file";
        return nullptr;
    }
    const auto fn = module->function<RegFuncCtlExFn>("ZTRegFuncCtlEx");
    if (!fn)
        missing = std::string("Can't find 'ZTRegFuncCtlEx' in '") + library + "'";
    return fn;
}

}  // namespace tabrin
