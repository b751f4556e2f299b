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

// Every dialog is a top-level window; one given an owner stays above the owner's window, the others are
// windows of their own. No exception leaves.
template <typename Create>
WindowHandle open(Create create, WindowHandle owner = 0)
{
    if (!pictal::onUiThread())
        return 0;
    try {
        auto dialog = create();
        if (!dialog)
            return 0;
        if (owner != 0)
            platform::setWindowOwner(*dialog, owner);
        const WindowHandle handle = dialog->messageHandle();
        std::vector<QWidget*> companions = companionsOf(*dialog);
        return pictal::adoptDialog(std::move(dialog), handle, std::move(companions));
    } catch (...) {
        return 0;
    }
}

}  // namespace

ZT_EXPORT WindowHandle ZT5230AntiShake(WindowHandle, std::string first, std::string folder)
{
    return open([&] { return CAntiShakeDlg::CreateModeless2(first, folder); });
}

ZT_EXPORT WindowHandle ZT4120AWBCtl(WindowHandle, std::string cfgPath)
{
    return open([&] { return CAwbCtlDlg::CreateModeless(cfgPath); });
}

ZT_EXPORT WindowHandle ZT4120GamCtl(WindowHandle, std::string cfgPath)
{
    return open([&] { return CGammaDlg::CreateModeless(cfgPath); });
}

ZT_EXPORT WindowHandle ZT4120GamCtl2(WindowHandle, std::string cfgPath, std::string folder)
{
    return open([&] { return CGammaDlg::CreateModeless2(cfgPath, folder); });
}

ZT_EXPORT WindowHandle ZT4120LENSCtl(WindowHandle, std::string cfgPath, std::string folder)
{
    return open([&] { return CLensCtlDlg::CreateModeless2(cfgPath, folder); });
}

ZT_EXPORT WindowHandle ZT4120MTXCtl(WindowHandle, std::string cfgPath, std::string folder)
{
    return open([&] { return CColorMatrixDlg::CreateModeless2(cfgPath, folder); });
}

ZT_EXPORT WindowHandle ZT4120RegChkCtl(WindowHandle, std::string first, std::string second)
{
    return open([&] { return CRegCheckDlg::CreateModeless2(first, second); });
}

// The small window control dialog stays above the window whose handle opened it.
ZT_EXPORT WindowHandle ZT4120WndCtl(WindowHandle parent, int)
{
    return open([] { return CWindowCtlDlg::CreateModeless(1520); }, parent);
}

ZT_EXPORT WindowHandle ZT4120WndCtl2(WindowHandle parent, std::string regFile, std::string second)
{
    return open([&] { return CWindowCtlDlg::CreateModeless2(regFile, second); }, parent);
}

ZT_EXPORT WindowHandle ZTTest(WindowHandle)
{
    return open([] { return CColorMatrixDlg::CreateTest(); });
}

ZT_EXPORT WindowHandle ZTTest1(WindowHandle)
{
    return open([] { return CColorMatrixDlg::CreateTest(); });
}

ZT_EXPORT WindowHandle ZTTest2(WindowHandle)
{
    return open([] { return CColorMatrixDlg::CreateTest(); });
}
