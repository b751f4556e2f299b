// The message box and the message pump, as hooks a UI installs.
#pragma once

#include <functional>
#include <string>

#include "platform/core/export.h"

namespace platform {

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Shows a message the system's way. Default (headless): writes "caption: text" to standard error
// and answers IDOK (IDYES for a yes/no box).
PLATFORM_API int messageBox(const std::string& text, const std::string& caption = {}, unsigned type = MB_OK);
// Installs a hook (nullptr restores the default); returns the previous one.
PLATFORM_API MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

// Keeps the UI alive during long inline work: delivers waiting messages of the calling thread.
// Default (headless): dispatchPendingMessages() then sleeps one millisecond.
PLATFORM_API void pumpWaitingMessages();
using PumpHook = std::function<void()>;
PLATFORM_API PumpHook setPumpHook(PumpHook hook);

}  // namespace platform
