// The engine's process-wide state behind the exports: the viewer, the host window, the host's
// buffer and callbacks, the folders and the name of the last still.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "lumera/capture_engine.h"
#include "platform/core/messages.h"

namespace lumera {

class AllFormatViewerDlg;

struct EngineGlobals {
    // The viewer's close sequence uses the folders below: it goes before any of them.
    ~EngineGlobals();

    // Owned here; null until ZTAllFormatView succeeded and again after CloseAllFormat.
    std::unique_ptr<AllFormatViewerDlg> viewer;
    platform::WindowHandle hostWindow = 0;
    std::atomic<std::uint8_t*> hostCaptureBuffer{ nullptr };
    std::atomic<RawFrameCallback> rawCallback{ nullptr };
    std::atomic<ProcessedFrameCallback> processedCallback{ nullptr };
    bool previewShown = false;
    bool driverStarted = false;
    std::mutex nameMutex;
    std::string capturedName; // written by the still capture
    std::string toolFolder;
    std::string registerFolder;
    std::string dumpFolder;
    std::string fifthString;
};

// Lives for the process (the library's application object stands for nothing more).
EngineGlobals& engineGlobals();

} // namespace lumera
