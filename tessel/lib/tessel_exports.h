// The exports of libtessel.so: the register control dialog, the function dialogs, the register file
// list panel, the file-list name and the register table classification.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/export.h"
#include "platform/core/messages.h"

// A rectangle passed by pointer: left, top, right, bottom.
struct TesselRect {
    std::int32_t left, top, right, bottom;
};

using platform::WindowHandle;

// Function list dialog.
ZT_EXPORT void ZTRegFuncCtl(std::string file);
ZT_EXPORT void ZTRegFuncCtl2(WindowHandle parent, std::string file, char displayFlag, int mode);
ZT_EXPORT void ZTRegFuncCtl3(WindowHandle parent, std::string file, char displayFlag, int mode, int x, int y);
ZT_EXPORT WindowHandle ZTRegFuncCtl4(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag,
                                     int mode, int x, int y, int notifyId);
ZT_EXPORT WindowHandle ZTRegFuncCtl4a(WindowHandle parent, WindowHandle owner, std::string file, std::string name,
                                      char displayFlag, int mode, int x, int y, int notifyId);
ZT_EXPORT WindowHandle ZTRegFuncCtl5(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag,
                                     int mode, const TesselRect* rect, int notifyId);
ZT_EXPORT WindowHandle ZTRegFuncCtl_N(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag,
                                      int mode, int notifyId);
// Function tree dialog in table mode; with an existing dialog, re-targets it.
ZT_EXPORT WindowHandle ZTRegFuncCtlEx(WindowHandle existing, WindowHandle host, std::string file, char displayFlag);

// Function slider dialog.
ZT_EXPORT void ZTRegFunc2Ctl3(WindowHandle parent, std::string file, char displayFlag, int mode, int x, int y);
ZT_EXPORT WindowHandle ZTRegFunc2Ctl4(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag,
                                      int mode, int x, int y, int notifyId);
ZT_EXPORT WindowHandle ZTRegFunc2Ctl4a(WindowHandle parent, WindowHandle owner, std::string file, std::string name,
                                       char displayFlag, int mode, int x, int y, int notifyId);

// Function tree dialog.
ZT_EXPORT void ZTRegFunc3Ctl3(WindowHandle parent, std::string file, char displayFlag, int mode, int x, int y);
ZT_EXPORT void ZTRegFunc3Ctl3a(const char* file, char displayFlag, int mode, int x, int y);
ZT_EXPORT WindowHandle ZTRegFunc3Ctl4(WindowHandle parent, WindowHandle owner, std::string file, char displayFlag,
                                      int mode, int x, int y, int notifyId);
ZT_EXPORT WindowHandle ZTRegFunc3Ctl4a(WindowHandle parent, WindowHandle owner, std::string file, std::string name,
                                       char displayFlag, int mode, int x, int y, int notifyId);

// Function bars dialog on a folder of bar files.
ZT_EXPORT WindowHandle ZTRegFunc4Ctl_N(WindowHandle parent, WindowHandle owner, std::string folder, char unused,
                                       int mode);

// Register control dialog: modal, modeless, and opened and closed at once.
ZT_EXPORT void ZTRegDBCtl();
ZT_EXPORT WindowHandle ZTRegDBCtlMLD(int hostValue);
ZT_EXPORT void ZTRegDBCtlMLD1(int hostValue);

// Register file list panel.
ZT_EXPORT WindowHandle NWFileList(WindowHandle parent, WindowHandle owner, std::string listName,
                                  const TesselRect* rect, int height, int notifyId);
ZT_EXPORT WindowHandle NWFileList1(WindowHandle parent, WindowHandle owner, std::string listName, int x, int y, int w,
                                   int h, int extra, int notifyId);
ZT_EXPORT WindowHandle NWFileList2(WindowHandle parent, WindowHandle owner, std::string listName,
                                   const TesselRect* rect, int height, int notifyId);
ZT_EXPORT void SetFileListName(std::string path);

// -1 unopened, 0 no head, 1 function table, 2 slider table, 3 range table.
ZT_EXPORT int ChekRegTableType(std::string path);
