// The exports of liblumera.so in the host: the all-format viewer with its live preview, and the
// engine's buffers and callbacks.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include <QInputDialog>

#include "host/exports/library_exports.h"
#include "host/host_window.h"
#include "platform/qt/message_window.h"
#include "platform/qt/window_frame.h"

namespace host {

namespace {

using Handle = platform::WindowHandle;
// Passed by value through a cast function pointer, so the field order and the 32-bit widths must
// match what the library reads; the compiler cannot check it. `right` and `bottom` are edges, not
// sizes.
struct Rect {
    std::int32_t left, top, right, bottom;
};

std::string pointerText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Atomic, so the engine may count on a thread of its own while the host reads the total for its
// log. Both callback exports below feed this one counter and nothing resets it.
std::atomic<unsigned> processedFrames{ 0 };
void countProcessed(std::uint8_t*, std::uint32_t, std::uint32_t)
{
    ++processedFrames;
}

// The host's capture buffer, lent to the engine.
std::uint8_t hostCaptureBuffer[2048 * 1536 * 3];

} // namespace

std::vector<KnownExport> lumeraExports()
{
    const std::string lib = "liblumera.so";
    // Wraps exports of the form `Handle f()`. Only the pointer to the name is captured, so callers
    // must pass a string literal or other text that outlives the table. The log shows the handle
    // narrowed to int.
    const auto handleResult = [](const char* name) -> ExportInvoker {
        return [name](HostWindow& host, void* address) {
            host.addStatus(std::string(name) + " = " + withHex(static_cast<int>(reinterpret_cast<Handle (*)()>(address)())));
            return true;
        };
    };
    // The same for exports that return a buffer: the address is logged, and the bytes behind it
    // are not read.
    const auto pointerResult = [](const char* name) -> ExportInvoker {
        return [name](HostWindow& host, void* address) {
            host.addStatus(std::string(name) + " = " + pointerText(reinterpret_cast<std::uint8_t* (*)()>(address)()));
            return true;
        };
    };
    std::vector<KnownExport> entries;
    // The strings go by value through a cast pointer, so host and library must be built with the
    // same std::string layout. Where no viewer opens, the zero is logged and the result is still
    // true, because the export was called.
    entries.push_back({ lib, "ZTAllFormatView", [](HostWindow& host, void* address) {
        using Fn = Handle (*)(Handle, int, std::string, std::string, std::string, std::string, std::string);
        const Handle viewer = reinterpret_cast<Fn>(address)(host.messageHandle(), 0, "NULL", "NULL", "NULL", "NULL", "");
        host.addStatus("ZTAllFormatView = " + withHex(static_cast<int>(viewer)));
        if (viewer) {
            // The preview goes right of the host window and the viewer dialog, so it covers neither;
            // in fit mode it then sizes itself to the image. By the frames the window manager gave them:
            // the toolkit's may be the client alone (fluxbox tells it so at times).
            const QRect frame = platform::outerFrame(host);
            // QRect::right() is the last pixel inside, left + width - 1. A host frame at x 100,
            // 800 wide, ends at 899, so the preview starts at 909. With a visible viewer ending at
            // 1300 it starts at 1310 instead, and its rectangle runs to 1950.
            int left = frame.right() + 10;
            // The handle may have no widget behind it, and a hidden dialog has no place to keep
            // clear of; in both cases the host's edge alone decides.
            if (QWidget* dialog = platform::widgetFromHandle(viewer); dialog && dialog->isVisible())
                left = std::max(left, platform::outerFrame(*dialog).right() + 10);
            const Rect place { left, frame.top(), left + 640, frame.top() + 480 };
            // `address` belongs to ZTAllFormatView, so the second export is looked up by name. If
            // it is not found, the preview stays where the library put it.
            if (void* move = host.libraries().resolve("liblumera.so", "MoveZTPreview"))
                reinterpret_cast<void (*)(Rect)>(move)(place);
        }
        return true;
    } });
    entries.push_back({ lib, "CloseAllFormat", callWithoutArguments("CloseAllFormat") });
    entries.push_back({ lib, "AllFormatImgCapure", [](HostWindow& host, void* address) {
        reinterpret_cast<void (*)()>(address)();
        host.addStatus("AllFormatImgCapure()");
        return true;
    } });
    entries.push_back({ lib, "GetCapturedName", [](HostWindow& host, void* address) {
        // The string is the host's own and the export fills it through the pointer, so it has to
        // be a real std::string, not a character buffer.
        std::string name;
        reinterpret_cast<void (*)(std::string*)>(address)(&name);
        host.addStatus("GetCapturedName = \"" + name + "\"");
        return true;
    } });
    entries.push_back({ lib, "SetMainAppWnd", [](HostWindow& host, void* address) {
        reinterpret_cast<void (*)(Handle)>(address)(host.messageHandle());
        host.addStatus("SetMainAppWnd(host)");
        return true;
    } });
    entries.push_back({ lib, "GetMainAppWnd", handleResult("GetMainAppWnd") });
    entries.push_back({ lib, "SetZTPreviewParent", [](HostWindow& host, void* address) {
        reinterpret_cast<void (*)(Handle)>(address)(0);
        host.addStatus("SetZTPreviewParent(desktop)");
        return true;
    } });
    entries.push_back({ lib, "MoveZTPreview", [](HostWindow& host, void* address) {
        // Reckons from the host's frame alone; unlike the placing after ZTAllFormatView, an open
        // viewer dialog is not taken into account.
        const QRect frame = platform::outerFrame(host);
        reinterpret_cast<void (*)(Rect)>(address)(
            { frame.right() + 10, frame.top(), frame.right() + 10 + 640, frame.top() + 480 });
        host.addStatus("MoveZTPreview(beside the host)");
        return true;
    } });
    entries.push_back({ lib, "SetPreviewPos", [](HostWindow& host, void* address) {
        reinterpret_cast<void (*)(int, int)>(address)(0, 0);
        host.addStatus("SetPreviewPos(0, 0)");
        return true;
    } });
    entries.push_back({ lib, "GetpZView", handleResult("GetpZView") });
    entries.push_back({ lib, "GetpZViewCtrl", handleResult("GetpZViewCtrl") });
    entries.push_back({ lib, "OpenAnalyTool", [](HostWindow& host, void* address) {
        bool ok = false;
        // Starts at 2 and accepts 0 to 4. On cancel getInt() still returns a number, the starting
        // 2, so only `ok` tells a cancel from a choice.
        const int tool = QInputDialog::getInt(&host, "OpenAnalyTool",
            "0 wave, 1 vector, 2 histogram, 3 optical, 4 lost bit", 2, 0, 4, 1, &ok);
        if (!ok)
            return false;
        const Handle window = reinterpret_cast<Handle (*)(int)>(address)(tool);
        host.addStatus("OpenAnalyTool(" + std::to_string(tool) + ") = " + withHex(static_cast<int>(window)));
        return true;
    } });
    entries.push_back({ lib, "GetZTCBuf", pointerResult("GetZTCBuf") });
    entries.push_back({ lib, "SetZTCBuf", [](HostWindow& host, void* address) {
        // The buffer has static storage, so the pointer stays good after this call for as long as
        // the engine keeps it. It holds 2048 * 1536 * 3 = 9437184 bytes.
        const int result = reinterpret_cast<int (*)(std::uint8_t*)>(address)(hostCaptureBuffer);
        host.addStatus("SetZTCBuf(host buffer) = " + withHex(result));
        return true;
    } });
    // The loop variable points at literals, so the name each invoker keeps is still valid once the
    // loop is over.
    for (const char* name : { "GetZTDBuf", "GetZTSBuf", "GetZTMBuf", "GetZTHBuf" })
        entries.push_back({ lib, name, pointerResult(name) });
    entries.push_back({ lib, "SetCBFuncRaw", [](HostWindow& host, void* address) {
        // A raw callback takes every frame away from the preview: the host removes it.
        const int result = reinterpret_cast<int (*)(void*)>(address)(nullptr);
        host.addStatus("SetCBFuncRaw(none) = " + withHex(result));
        return true;
    } });
    for (const char* name : { "SetCBFuncProcessed", "SetCBFuncFinal" })
        entries.push_back({ lib, name, [name](HostWindow& host, void* address) {
            using Callback = void (*)(std::uint8_t*, std::uint32_t, std::uint32_t);
            // Both exports get the same function, so with both installed the total mixes their
            // calls. The number logged is the count at the moment of registering; running the
            // entry again shows how far it has moved.
            const int result = reinterpret_cast<int (*)(Callback)>(address)(countProcessed);
            host.addStatus(std::string(name) + "(frame counter) = " + withHex(result) + ", "
                + std::to_string(processedFrames.load()) + " frames counted so far");
            return true;
        } });
    return entries;
}

} // namespace host
