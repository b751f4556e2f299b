// The message box and the message pump hooks.
#include "platform/core/ui_hooks.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/messages.h"

namespace platform {

namespace {

// Routes message boxes and message pumping to replaceable hooks, falling back to standard error
// output or to dispatching pending messages. One mutex guards both hooks. A hook is copied under
// it and the copy runs after unlocking, so a hook may itself install hooks or show a box without
// deadlocking.
std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

MessageBoxHook& messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

PumpHook& pumpHook()
{
    static PumpHook hook;
    return hook;
}

int defaultMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // The low four bits select the buttons, so icon flags do not disturb the test: MB_YESNO |
    // MB_ICONWARNING is 0x34, which masks to 0x4 and answers IDYES.
    const unsigned buttons = type & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

}  // namespace

int messageBox(const std::string& text, const std::string& caption, unsigned type)
{
    MessageBoxHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = messageBoxHook();
    }
    return hook ? hook(text, caption, type) : defaultMessageBox(text, caption, type);
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(messageBoxHook(), std::move(hook));
}

void pumpWaitingMessages()
{
    PumpHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = pumpHook();
    }
    if (hook) {
        hook();
        return;
    }
    dispatchPendingMessages();
    sleepMs(1);
}

PumpHook setPumpHook(PumpHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(pumpHook(), std::move(hook));
}

}  // namespace platform
