// The library's state and its list of tool windows.
#include "quillet/tool/quillet_app.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QThread>

#include "quillet/tool/script_tool_dlg.h"

// The generated images of the static library are linked in only when initialised by name.
static void initImageResources()
{
    Q_INIT_RESOURCE(quillet);
}

namespace quillet {

namespace {

struct LibraryState {
    platform::WindowHandle host = 0;
    CScriptToolDlg* current = nullptr;
    int extra = 0;
    // The library never destroys a tool window: each lives to the end of the process.
    std::vector<std::unique_ptr<CScriptToolDlg>> dialogs;
};

LibraryState& state()
{
    static auto* s = new LibraryState;
    return *s;
}

bool onUiThread()
{
    return qApp != nullptr && QThread::currentThread() == qApp->thread();
}

}  // namespace

platform::WindowHandle libraryHostWindow()
{
    return state().host;
}

void SetExtraValue(int value)
{
    state().extra = value;
}

CScriptToolDlg* FindScriptTool(platform::WindowHandle handle)
{
    if (handle == 0 || !platform::isWindow(handle))
        return nullptr;
    for (const auto& dialog : state().dialogs) {
        if (dialog->messageHandle() == handle)
            return dialog.get();
    }
    return nullptr;
}

platform::WindowHandle OpenScriptTool(platform::WindowHandle existing, platform::WindowHandle host,
                                      const std::string& file, int option)
{
    if (!onUiThread())
        return 0;
    static const bool images = (initImageResources(), true);
    (void)images;
    LibraryState& s = state();
    if (existing != 0) {
        CScriptToolDlg* dialog = FindScriptTool(existing);
        if (dialog == nullptr)
            return 0;
        s.host = host;
        s.current = dialog;
        // No file (the host's file dialog cancelled): the tool shows again as it was.
        if (!RecentFiles::IsEmptySlot(file))
            dialog->OpenFile(file);
    } else {
        s.host = host;
        auto dialog = std::make_unique<CScriptToolDlg>();
        s.current = dialog.get();
        s.dialogs.push_back(std::move(dialog));
        s.current->Create(file, option);
    }
    s.current->show();
    return s.current->messageHandle();
}

}  // namespace quillet
