// The exports that open the function dialogs and the register file list panels (built into
// libtessel.so only).
#include <string>

#include "tessel/funcdlg/func_dlg_openers.h"
#include "tessel/lib/tessel_exports.h"

using namespace tessel::funcdlg;

namespace {

// Gives the openers an optional rectangle. A null input stays null, so an opener can tell "no
// rectangle" from a rectangle of zeros. Otherwise the four edges are copied into `out` and its
// address is returned, so the result is valid only as long as the caller's `out` is.
const WinRect* asRect(const TesselRect* rect, WinRect& out)
{
    if (!rect)
        return nullptr;
    out = {rect->left, rect->top, rect->right, rect->bottom};
    return &out;
}

}  // namespace

void ZTRegFuncCtl(std::string file)
{
    openFuncCtl(file);
}

void ZTRegFuncCtl2(WindowHandle parent, std::string file, char displayFlag, int mode)
{
    openFuncCtl2(parent, file, displayFlag, mode);
}

// Goes through the tree export ZTRegFunc3Ctl3 to openTreeCtl3, not to a function list opener as
// its neighbours do, so a change to that export changes this one too.
void ZTRegFuncCtl3(WindowHandle parent, std::string file, char displayFlag, int mode, int x, int y)
{
    ZTRegFunc3Ctl3(parent, std::move(file), displayFlag, mode, x, y);
}

// Passes a null name, which is the one difference from ZTRegFuncCtl4a; both end in openFuncCtl4.
WindowHandle ZTRegFuncCtl4(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag, int mode,
                           int x, int y, int notifyId)
{
    return openFuncCtl4(parent, owner, file, nullptr, displayFlag, mode, x, y, notifyId);
}

// Hands over the address of its own by-value copy of the name. That copy dies when this call
// returns, so the pointer is good only while the opener runs.
WindowHandle ZTRegFuncCtl4a(WindowHandle parent, WindowHandle owner, std::string file, std::string name,
                            char displayFlag, int mode, int x, int y, int notifyId)
{
    return openFuncCtl4(parent, owner, file, &name, displayFlag, mode, x, y, notifyId);
}

WindowHandle ZTRegFuncCtl5(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag, int mode,
                           const TesselRect* rect, int notifyId)
{
    // The storage for the converted rectangle has to be declared out here: asRect returns a
    // pointer into it, and it must outlive the opener's call.
    WinRect r;
    return openFuncCtl5(parent, owner, file, displayFlag, mode, asRect(rect, r), notifyId);
}

WindowHandle ZTRegFuncCtl_N(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag, int mode,
                            int notifyId)
{
    return openFuncCtlN(parent, owner, file, displayFlag, mode, notifyId);
}

WindowHandle ZTRegFuncCtlEx(WindowHandle existing, WindowHandle host, std::string file, char displayFlag)
{
    return openTreeEx(existing, host, file, displayFlag);
}

void ZTRegFunc2Ctl3(WindowHandle parent, std::string file, char displayFlag, int mode, int x, int y)
{
    openSliderCtl3(parent, file, displayFlag, mode, x, y);
}

// Same pairing as the function list exports: a null name here, the address of the name in
// ZTRegFunc2Ctl4a.
WindowHandle ZTRegFunc2Ctl4(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag, int mode,
                            int x, int y, int notifyId)
{
    return openSliderCtl4(parent, owner, file, nullptr, displayFlag, mode, x, y, notifyId);
}

WindowHandle ZTRegFunc2Ctl4a(WindowHandle parent, WindowHandle owner, std::string file, std::string name,
                             char displayFlag, int mode, int x, int y, int notifyId)
{
    return openSliderCtl4(parent, owner, file, &name, displayFlag, mode, x, y, notifyId);
}

void ZTRegFunc3Ctl3(WindowHandle parent, std::string file, char displayFlag, int mode, int x, int y)
{
    openTreeCtl3(parent, file, displayFlag, mode, x, y);
}

void ZTRegFunc3Ctl3a(const char* file, char displayFlag, int mode, int x, int y)
{
    // Building a std::string from a null pointer is undefined, so a null file is turned into an
    // empty path first.
    openTreeCtl3a(file ? file : "", displayFlag, mode, x, y);
}

WindowHandle ZTRegFunc3Ctl4(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag, int mode,
                            int x, int y, int notifyId)
{
    return openTreeCtl4(parent, owner, file, nullptr, displayFlag, mode, x, y, notifyId);
}

WindowHandle ZTRegFunc3Ctl4a(WindowHandle parent, WindowHandle owner, std::string file, std::string name,
                             char displayFlag, int mode, int x, int y, int notifyId)
{
    return openTreeCtl4(parent, owner, file, &name, displayFlag, mode, x, y, notifyId);
}

// The display flag is part of the signature but has no name and goes nowhere: openBars gets only
// the windows, the folder and the mode.
WindowHandle ZTRegFunc4Ctl_N(WindowHandle parent, WindowHandle owner, std::string folder, char, int mode)
{
    return openBars(parent, owner, folder, mode);
}

WindowHandle NWFileList(WindowHandle parent, WindowHandle owner, std::string listName, const TesselRect* rect,
                        int height, int notifyId)
{
    WinRect r;
    return openFileList(parent, owner, listName, asRect(rect, r), height, notifyId);
}

WindowHandle NWFileList1(WindowHandle parent, WindowHandle owner, std::string listName, int x, int y, int w, int h,
                         int extra, int notifyId)
{
    return openFileList1(parent, owner, listName, x, y, w, h, extra, notifyId);
}

// Differs from NWFileList only in the opener it reaches; the rectangle may be null in both.
WindowHandle NWFileList2(WindowHandle parent, WindowHandle owner, std::string listName, const TesselRect* rect,
                         int height, int notifyId)
{
    WinRect r;
    return openFileList2(parent, owner, listName, asRect(rect, r), height, notifyId);
}
