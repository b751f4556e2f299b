// How the library's exports create, place and show the function dialogs and file list panels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/messages.h"

class QWidget;

namespace tessel::funcdlg {

// A rectangle as the exports take it by pointer: four 32-bit ints.
struct WinRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Whether windows may be made: only on the thread of a running QApplication.
bool onUiThread();

using platform::WindowHandle;

// Each returns the dialog's window handle (0 when no dialog could be made). `name` is given only by
// the exports that carry one. See the export table of the library for what each does.
WindowHandle openFuncCtl(const std::string& file);
WindowHandle openFuncCtl2(WindowHandle parent, const std::string& file, int flag, int mode);
WindowHandle openFuncCtl4(WindowHandle parent, WindowHandle owner, const std::string& file, const std::string* name,
                          int flag, int mode, int x, int y, int notifyId);
WindowHandle openFuncCtl5(WindowHandle parent, WindowHandle owner, const std::string& file, int flag, int mode,
                          const WinRect* rect, int notifyId);
WindowHandle openFuncCtlN(WindowHandle parent, WindowHandle owner, const std::string& file, int flag, int mode,
                          int notifyId);

WindowHandle openSliderCtl3(WindowHandle parent, const std::string& file, int flag, int mode, int x, int y);
WindowHandle openSliderCtl4(WindowHandle parent, WindowHandle owner, const std::string& file, const std::string* name,
                            int flag, int mode, int x, int y, int notifyId);

WindowHandle openTreeCtl3(WindowHandle parent, const std::string& file, int flag, int mode, int x, int y);
WindowHandle openTreeCtl3a(const std::string& file, int flag, int mode, int x, int y);
WindowHandle openTreeCtl4(WindowHandle parent, WindowHandle owner, const std::string& file, const std::string* name,
                          int flag, int mode, int x, int y, int notifyId);
// An existing tree dialog is pointed at the file; without one a new one in table layout is made.
WindowHandle openTreeEx(WindowHandle existing, WindowHandle host, const std::string& file, int flag);

// The bars dialog, always a child of its parent.
WindowHandle openBars(WindowHandle parent, WindowHandle owner, const std::string& folder, int mode);

// The file list panels: NWFileList moves to (left, bottom) with width right and the height;
// NWFileList1 keeps (x, y, w, h) and moves to x, y with width w and height h + extra; NWFileList2
// does not move.
WindowHandle openFileList(WindowHandle parent, WindowHandle owner, const std::string& listName, const WinRect* rect,
                          int height, int notifyId);
WindowHandle openFileList1(WindowHandle parent, WindowHandle owner, const std::string& listName, int x, int y, int w,
                           int h, int extra, int notifyId);
WindowHandle openFileList2(WindowHandle parent, WindowHandle owner, const std::string& listName, const WinRect* rect,
                           int height, int notifyId);

}  // namespace tessel::funcdlg
