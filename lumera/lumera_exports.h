// The exports of liblumera.so: the all-format viewer and the engine's buffers and callbacks.
#pragma once

#include <cstdint>
#include <string>

#include "lumera/capture_engine.h"
#include "platform/core/export.h"
#include "platform/core/messages.h"

// A rectangle by value: left, top, right, bottom.
struct ZTRect {
    std::int32_t left, top, right, bottom;
};

// Returns 0 off the UI thread or when the viewer does not start. While a viewer is open, its
// handle comes back and the new arguments are ignored. A folder given as "NULL" keeps its earlier
// value.
ZT_EXPORT platform::WindowHandle ZTAllFormatView(platform::WindowHandle host, int mode, std::string toolFolder,
    std::string registerFolder, std::string dumpFolder, std::string unused, std::string fifth);
ZT_EXPORT int CloseAllFormat();
ZT_EXPORT void AllFormatImgCapure();
ZT_EXPORT void GetCapturedName(std::string* name);
ZT_EXPORT void SetMainAppWnd(platform::WindowHandle host);
ZT_EXPORT platform::WindowHandle GetMainAppWnd();
ZT_EXPORT void SetZTPreviewParent(platform::WindowHandle parent);
// Right and bottom are exclusive: left 0 and right 640 cover columns 0 to 639.
ZT_EXPORT void MoveZTPreview(ZTRect rect);
ZT_EXPORT void SetPreviewPos(int x, int y);
ZT_EXPORT platform::WindowHandle GetpZView();
ZT_EXPORT platform::WindowHandle GetpZViewCtrl();
// Takes 0 to 4, in the order wave, vector, histogram, optical analysis, lost bit check; other
// numbers return 0.
ZT_EXPORT platform::WindowHandle OpenAnalyTool(int tool);
ZT_EXPORT std::uint8_t* GetZTCBuf();
ZT_EXPORT int SetZTCBuf(std::uint8_t* buffer);
ZT_EXPORT std::uint8_t* GetZTDBuf();
ZT_EXPORT std::uint8_t* GetZTSBuf();
ZT_EXPORT std::uint8_t* GetZTMBuf();
// Points inside the histogram buffer: at byte 32768 when the histogram source is 2, otherwise at
// byte 8192.
ZT_EXPORT std::uint8_t* GetZTHBuf();
ZT_EXPORT int SetCBFuncRaw(lumera::RawFrameCallback callback);
ZT_EXPORT int SetCBFuncProcessed(lumera::ProcessedFrameCallback callback);
// Shares one slot with SetCBFuncProcessed, so the later call of the two replaces the earlier
// callback.
ZT_EXPORT int SetCBFuncFinal(lumera::ProcessedFrameCallback callback);
