// The library's twelve exports: each creates a new modeless dialog, shows it and returns its handle.
#include <memory>
#include <string>
#include <vector>

#include "pictal/anti_shake_dlg.h"
#include "pictal/awb_ctl_dlg.h"
#include "pictal/cmat_dlg.h"
#include "pictal/gamma_dlg.h"
#include "pictal/lens_ctl_dlg.h"
#include "pictal/pictal_app.h"
#include "pictal/reg_check_dlg.h"
#include "pictal/window_ctl_dlg.h"
#include "platform/core/export.h"
#include "platform/core/messages.h"
#include "platform/qt/window_owner.h"

using platform::WindowHandle;

namespace {

// The windows a dialog owns beside itself that stay up after the dialog is closed.
std::vector<QWidget*> companionsOf(QWidget&)
{
    return {};
}

std::vector<QWidget*> companionsOf(CAntiShakeDlg& dialog)
{
    // The steadiest frame stays on show after the dialog is closed, until its window is closed too.
    return {&dialog.preview()};
}

// Every dialog is a top-level window, owned by the parent's window so that it stays above it. No
// exception leaves.
template <typename Create>
WindowHandle open(WindowHandle parent, Create create)
{
    if (!pictal::onUiThread())
        return 0;
    try {
        auto dialog = create();
        if (!dialog)
            return 0;
        platform::setWindowOwner(*dialog, parent);
        const WindowHandle handle = dialog->messageHandle();
        std::vector<QWidget*> companions = companionsOf(*dialog);
        return pictal::adoptDialog(std::move(dialog), handle, std::move(companions));
    } catch (...) {
        return 0;
    }
}

}  // namespace

ZT_EXPORT WindowHandle ZT5230AntiShake(WindowHandle parent, std::string first, std::string folder)
{
    return open(parent, [&] { return CAntiShakeDlg::CreateModeless2(first, folder); });
}

ZT_EXPORT WindowHandle ZT4120AWBCtl(WindowHandle parent, std::string cfgPath)
{
    return open(parent, [&] { return CAwbCtlDlg::CreateModeless(cfgPath); });
}

ZT_EXPORT WindowHandle ZT4120GamCtl(WindowHandle parent, std::string cfgPath)
{
    return open(parent, [&] { return CGammaDlg::CreateModeless(cfgPath); });
}

ZT_EXPORT WindowHandle ZT4120GamCtl2(WindowHandle parent, std::string cfgPath, std::string folder)
{
    return open(parent, [&] { return CGammaDlg::CreateModeless2(cfgPath, folder); });
}

ZT_EXPORT WindowHandle ZT4120LENSCtl(WindowHandle parent, std::string cfgPath, std::string folder)
{
    return open(parent, [&] { return CLensCtlDlg::CreateModeless2(cfgPath, folder); });
}

ZT_EXPORT WindowHandle ZT4120MTXCtl(WindowHandle parent, std::string cfgPath, std::string folder)
{
    return open(parent, [&] { return CColorMatrixDlg::CreateModeless2(cfgPath, folder); });
}

ZT_EXPORT WindowHandle ZT4120RegChkCtl(WindowHandle parent, std::string first, std::string second)
{
    return open(parent, [&] { return CRegCheckDlg::CreateModeless2(first, second); });
}

ZT_EXPORT WindowHandle ZT4120WndCtl(WindowHandle parent, int)
{
    return open(parent, [] { return CWindowCtlDlg::CreateModeless(1520); });
}

ZT_EXPORT WindowHandle ZT4120WndCtl2(WindowHandle parent, std::string regFile, std::string second)
{
    return open(parent, [&] { return CWindowCtlDlg::CreateModeless2(regFile, second); });
}

ZT_EXPORT WindowHandle ZTTest(WindowHandle parent)
{
    return open(parent, [] { return CColorMatrixDlg::CreateTest(); });
}

ZT_EXPORT WindowHandle ZTTest1(WindowHandle parent)
{
    return open(parent, [] { return CColorMatrixDlg::CreateTest(); });
}

ZT_EXPORT WindowHandle ZTTest2(WindowHandle parent)
{
    return open(parent, [] { return CColorMatrixDlg::CreateTest(); });
}
