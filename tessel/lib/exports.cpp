// The exports of the register control dialog, the file-list name and the table classification.
#include "tessel/lib/tessel_exports.h"

#include <memory>

#include "platform/qt/modal_dialog.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tessel/funcdlg/reg_file_list_dlg.h"
#include "tessel/regcontrol/reg_table_type.h"
#include "tessel/regctl/reg_ctrl_dlg.h"
#include "tessel/regctl/sample_dialog.h"
#include "tessel/regctl/tessel_app.h"

namespace {

// A new register control dialog after its initialisation (identification and loading included).
std::unique_ptr<tessel::CRegCtrlDlg> makeRegCtrlDlg(bool modal)
{
    // A sample opens in a function list dialog of its own, top-level and owned by the caller.
    tessel::setSampleDialogOpener([](const std::string& path, platform::WindowHandle owner) {
        if (CFuncCtrlDlg* dialog = CFuncCtrlDlg::CreateOwned(owner, path, 1))
            dialog->show();
    });
    auto dialog = std::make_unique<tessel::CRegCtrlDlg>(modal);
    dialog->OnInitDialog();
    return dialog;
}

}  // namespace

void ZTRegDBCtl()
{
    if (!tessel::onUiThread())
        return;
    try {
        const auto dialog = makeRegCtrlDlg(true);
        platform::runModal(*dialog);
    } catch (...) {
    }
}

WindowHandle ZTRegDBCtlMLD(int)
{
    if (!tessel::onUiThread())
        return 0;
    try {
        auto dialog = makeRegCtrlDlg(false);
        dialog->show();
        const WindowHandle handle = dialog->messageHandle();
        return tessel::adoptWindow(std::move(dialog), handle);
    } catch (...) {
        return 0;
    }
}

void ZTRegDBCtlMLD1(int)
{
    if (!tessel::onUiThread())
        return;
    try {
        const auto dialog = makeRegCtrlDlg(false);
        dialog->show();
        dialog->close();
    } catch (...) {
    }
}

void SetFileListName(std::string path)
{
    tessel::funcdlg::setFileListName(path);
}

int ChekRegTableType(std::string path)
{
    try {
        return tessel::ChekRegTableType(path);
    } catch (...) {
        return tessel::kRegTableUnopened;
    }
}
