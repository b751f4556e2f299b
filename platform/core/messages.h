// Window handles, posted and sent messages, registered message ids and their broadcast.
#pragma once

#include <cstdint>

#include <string>

#include "platform/core/export.h"

namespace platform {

// An opaque integer naming a live message target of this process; 0 names none.
using WindowHandle = std::uintptr_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_TIMER = 0x0113;

// Anything that receives messages: a window of platform/qt, or a plain receiver in headless code
// and tests. Messages are delivered on the thread that registered the target.
class PLATFORM_API MessageTarget {
public:
    virtual ~MessageTarget();
    virtual LParam handleMessage(unsigned msg, WParam wParam, LParam lParam) = 0;
};

// Registers a target owned by the calling thread. Top-level targets also receive broadcasts. Handles are
// never reused and rise with each registration: of two live targets, the lower handle was made first.
PLATFORM_API WindowHandle registerTarget(MessageTarget* target, bool topLevel = true);
// After this returns, no message is being or will be delivered to the target.
PLATFORM_API void unregisterTarget(WindowHandle handle);
PLATFORM_API bool isWindow(WindowHandle handle);
// The live target behind a handle, for its owner thread only (nullptr from any other thread).
PLATFORM_API MessageTarget* targetFromHandle(WindowHandle handle);

// Thread-safe; queues the message for the target's thread. false when the handle is dead or the
// thread already has 10000 messages waiting.
PLATFORM_API bool postMessage(WindowHandle handle, unsigned msg, WParam wParam, LParam lParam);
// On the target's thread: calls it directly. From another thread: queues it and waits for the
// answer while that thread is alive (0 when the handle is or becomes dead).
PLATFORM_API LParam sendMessage(WindowHandle handle, unsigned msg, WParam wParam, LParam lParam);

// An id in 0xC000..0xFFFF, the same in every process of the instance for the same name
// (names compare case-insensitively), distinct for distinct names.
PLATFORM_API unsigned registerWindowMessage(const std::string& name);

// Posts to every top-level target of every process of the instance (this one included).
// Never blocks on a full or dead receiver.
PLATFORM_API void broadcastMessage(unsigned msg, WParam wParam, LParam lParam);

// Delivers what is queued for the calling thread (posted messages, sends from other threads, and
// broadcasts received from other processes). Returns the number delivered.
PLATFORM_API int dispatchPendingMessages();

// How queued messages reach a thread with an event loop: platform/qt installs a waker that makes
// the UI thread call dispatchPendingMessages(). Without one, the owner thread drains its queue
// from pumpWaitingMessages() or dispatchPendingMessages().
// The waker is called from the posting thread, at most once until the next dispatch.
using QueueWaker = void (*)();
PLATFORM_API void setQueueWaker(QueueWaker waker);

// Blocks the calling thread until something may be waiting for it (a queued message or a datagram
// on the broadcast socket) or the timeout passes (-1: no timeout). true when woken early.
PLATFORM_API bool waitForMessages(int timeoutMs);

// The process's broadcast socket (created on demand; -1 without a usable runtime folder). An event
// loop watches it for reading and then calls dispatchPendingMessages(). It follows the instance: a
// top-level target registered after ZT_INSTANCE changed binds it anew in that instance's folder,
// under the same descriptor.
PLATFORM_API int broadcastSocket();

}  // namespace platform
