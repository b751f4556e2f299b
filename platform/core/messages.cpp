// Message targets with thread-owned queues, registered message ids and their broadcast.
#include "platform/core/messages.h"

#include "platform/core/ascii_case.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/instance.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// A cross-thread send gives up after this long, so a target thread that never pumps (or is itself
// waiting on the sender) cannot hang the sender for good.
constexpr auto kSendTimeout = std::chrono::seconds(5);
constexpr auto kSendPoll = std::chrono::milliseconds(2);

// Posted messages a thread may have waiting, as on the platform we stand in for: a thread that
// never pumps must not grow without bound from broadcasts it does not read.
constexpr std::size_t kMaxQueued = 10000;

constexpr unsigned kFirstRegisteredId = 0xC000;
constexpr unsigned kLastRegisteredId = 0xFFFF;
constexpr std::size_t kMaxMessageNameLength = 255;

constexpr std::uint32_t kPacketMagic = 0x5A54424D;  // "ZTBM"
const char* const kSocketPrefix = "bc-";
const char* const kMessageTableFile = "messages";

struct Packet {
    std::uint32_t magic;
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t lParam;
};

struct SendState {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    bool taken = false;  // the owner thread took it for delivery: an answer is coming
    LParam result = 0;

    void complete(LParam value)
    {
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            result = value;
        }
        done_cv.notify_all();
    }
};

struct Item {
    WindowHandle handle = 0;
    unsigned msg = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::shared_ptr<SendState> send;
};

struct ThreadQueue {
    std::thread::id owner = std::this_thread::get_id();
    std::deque<Item> items;
    bool alive = true;
    bool wakePending = false;
    UniqueFd event{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
};

struct Entry {
    MessageTarget* target = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    bool topLevel = true;
    int delivering = 0;
};

struct State {
    std::mutex mutex;
    std::condition_variable idle;  // a delivery finished
    std::map<WindowHandle, std::shared_ptr<Entry>> targets;
    WindowHandle nextHandle = 0x10;
    QueueWaker waker = nullptr;
    std::shared_ptr<ThreadQueue> wakerQueue;

    UniqueFd receiveSocket;
    std::string receivePath;
    pid_t receiveOwner = 0;
    UniqueFd sendSocket;

    std::map<std::string, unsigned> messageIds;  // runtime folder + lower-case name -> id
};

// Never destroyed: thread exits and atexit handlers may still reach it during shutdown.
State& state()
{
    static State* s = new State;
    return *s;
}

void retireQueue(const std::shared_ptr<ThreadQueue>& queue);

// The calling thread's queue; its targets die with the thread.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            retireQueue(queue);
    }
};
thread_local QueueHolder tlsQueue;

std::shared_ptr<ThreadQueue> currentQueue(bool create)
{
    if (!tlsQueue.queue && create)
        tlsQueue.queue = std::make_shared<ThreadQueue>();
    return tlsQueue.queue;
}

bool aliveLocked(const State& s, WindowHandle handle)
{
    const auto it = s.targets.find(handle);
    return it != s.targets.end() && it->second->queue->alive;
}

// Queues an item (state mutex held); false when the queue is full (sends always go in). `waker` is
// set to the waker to call once the mutex is released.
bool enqueueLocked(State& s, const std::shared_ptr<ThreadQueue>& queue, Item item, QueueWaker& waker)
{
    waker = nullptr;
    if (!item.send && queue->items.size() >= kMaxQueued)
        return false;
    queue->items.push_back(std::move(item));
    if (queue->event.valid()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(queue->event.get(), &one, sizeof one);
    }
    if (s.waker && queue == s.wakerQueue && !queue->wakePending) {
        queue->wakePending = true;
        waker = s.waker;
    }
    return true;
}

// A broadcast is posted to each top-level target there is when it is sent: one made later, before
// its thread drains the queue, must not receive it.
std::vector<QueueWaker> fanOutLocked(State& s, unsigned msg, WParam wParam, LParam lParam)
{
    std::vector<QueueWaker> wakers;
    for (const auto& [handle, entry] : s.targets) {
        if (!entry->topLevel || !entry->queue->alive)
            continue;
        QueueWaker waker = nullptr;
        if (enqueueLocked(s, entry->queue, Item{handle, msg, wParam, lParam, nullptr}, waker) && waker)
            wakers.push_back(waker);
    }
    return wakers;
}

void callWakers(const std::vector<QueueWaker>& wakers)
{
    for (QueueWaker waker : wakers)
        waker();
}

void retireQueue(const std::shared_ptr<ThreadQueue>& queue)
{
    State& s = state();
    std::deque<Item> dropped;
    {
        std::lock_guard lock(s.mutex);
        queue->alive = false;
        for (auto it = s.targets.begin(); it != s.targets.end();)
            it = it->second->queue == queue ? s.targets.erase(it) : std::next(it);
        if (s.wakerQueue == queue) {
            s.wakerQueue.reset();
            s.waker = nullptr;
        }
        dropped.swap(queue->items);
    }
    for (Item& item : dropped)
        if (item.send)
            item.send->complete(0);
    s.idle.notify_all();
}

// Calls the target on its own thread; 0 when it died meanwhile.
LParam deliverTo(WindowHandle handle, unsigned msg, WParam wParam, LParam lParam)
{
    State& s = state();
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.targets.find(handle);
        if (it == s.targets.end() || !it->second->queue->alive ||
            it->second->queue->owner != std::this_thread::get_id())
            return 0;
        entry = it->second;
        ++entry->delivering;
    }
    struct Done {
        State& s;
        Entry& entry;
        ~Done()
        {
            {
                std::lock_guard lock(s.mutex);
                --entry.delivering;
            }
            s.idle.notify_all();
        }
    } done{s, *entry};
    return entry->target->handleMessage(msg, wParam, lParam);
}

void deliverItem(const Item& item)
{
    const LParam result = deliverTo(item.handle, item.msg, item.wParam, item.lParam);
    if (item.send)
        item.send->complete(result);
}

// Delivers up to as many messages as were queued for the thread when the call began, oldest first
// and one at a time, so a handler that pumps again keeps the order. With onlySent, only sends (a
// thread waiting for its own send must still answer sends to it, or two threads sending to each
// other would wait for ever).
int drainQueue(const std::shared_ptr<ThreadQueue>& queue, bool onlySent)
{
    State& s = state();
    std::size_t budget = 0;
    {
        std::lock_guard lock(s.mutex);
        if (!onlySent) {
            queue->wakePending = false;
            std::uint64_t counter = 0;
            [[maybe_unused]] const auto read = ::read(queue->event.get(), &counter, sizeof counter);
        }
        budget = queue->items.size();
    }
    int delivered = 0;
    bool rearmed = false;
    for (; budget > 0; --budget) {
        Item item;
        QueueWaker waker = nullptr;
        {
            std::lock_guard lock(s.mutex);
            const auto it = onlySent ? std::find_if(queue->items.begin(), queue->items.end(),
                                                    [](const Item& queued) { return queued.send != nullptr; })
                                     : queue->items.begin();
            if (it == queue->items.end())
                break;
            item = std::move(*it);
            queue->items.erase(it);
            // The wake-up of what is still queued was taken above. A handler may run a loop of its own
            // (a modal box) that dispatches only when woken: wake it, or what waits behind this
            // message (a hand-over another thread is blocked on) waits until something new comes.
            if (!onlySent && !rearmed && !queue->items.empty()) {
                rearmed = true;
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(queue->event.get(), &one, sizeof one);
                if (s.waker && queue == s.wakerQueue && !queue->wakePending) {
                    queue->wakePending = true;
                    waker = s.waker;
                }
            }
        }
        if (waker)
            waker();
        if (item.send) {
            std::lock_guard lock(item.send->mutex);
            item.send->taken = true;
        }
        deliverItem(item);
        ++delivered;
    }
    return delivered;
}

sockaddr_un socketAddress(const std::string& path, bool& ok)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ok = path.size() < sizeof address.sun_path;
    if (ok)
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

void removeReceiveSocket()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A forked child that exits normally must not take its parent's socket with it.
    if (!s.receivePath.empty() && s.receiveOwner == ::getpid())
        ::unlink(s.receivePath.c_str());
}

// The process's broadcast socket, bound as "bc-<pid>" in the instance's runtime folder (state mutex
// held). A process that switches instances (a test between its cases) must be reached in the new
// folder: the socket is then bound anew there, under the descriptor an event loop may be watching.
int ensureReceiveSocketLocked(State& s)
{
    const fs::path dir = runtimeDir();
    if (dir.empty() || (s.receiveSocket.valid() && fs::path(s.receivePath).parent_path() == dir))
        return s.receiveSocket.get();
    const std::string path = (dir / (kSocketPrefix + std::to_string(::getpid()))).string();
    bool ok = false;
    const sockaddr_un address = socketAddress(path, ok);
    if (!ok)
        return s.receiveSocket.get();
    UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return s.receiveSocket.get();
    ::unlink(path.c_str());  // left by an earlier process with the same id
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return s.receiveSocket.get();
    ::chmod(path.c_str(), 0600);
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        std::atexit(removeReceiveSocket);
    }
    if (s.receiveSocket.valid()) {
        if (::dup3(fd.get(), s.receiveSocket.get(), O_CLOEXEC) < 0) {
            ::unlink(path.c_str());
            return s.receiveSocket.get();
        }
        if (s.receiveOwner == ::getpid())
            ::unlink(s.receivePath.c_str());
    } else {
        s.receiveSocket = std::move(fd);
    }
    s.receivePath = path;
    s.receiveOwner = ::getpid();
    return s.receiveSocket.get();
}

// Moves datagrams that arrived from other processes into the queues of this process's threads.
void drainBroadcastSocket()
{
    State& s = state();
    int fd = -1;
    {
        std::lock_guard lock(s.mutex);
        fd = s.receiveSocket.get();
    }
    if (fd < 0)
        return;
    for (;;) {
        Packet packet{};
        const ssize_t received = ::recv(fd, &packet, sizeof packet, MSG_DONTWAIT | MSG_TRUNC);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (received != static_cast<ssize_t>(sizeof packet) || packet.magic != kPacketMagic)
            continue;  // not one of ours: dropped
        std::vector<QueueWaker> wakers;
        {
            std::lock_guard lock(s.mutex);
            wakers = fanOutLocked(s, packet.msg, static_cast<WParam>(packet.wParam),
                                  static_cast<LParam>(packet.lParam));
        }
        callWakers(wakers);
    }
}

bool isOwnSocketName(const std::string& name, pid_t& pid)
{
    const std::string prefix = kSocketPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size())
        return false;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 9)
        return false;
    pid = static_cast<pid_t>(std::stol(digits));
    return true;
}

void sendToOtherProcesses(const Packet& packet)
{
    State& s = state();
    const fs::path dir = runtimeDir();
    if (dir.empty())
        return;
    int sender = -1;
    {
        std::lock_guard lock(s.mutex);
        if (!s.sendSocket.valid())
            s.sendSocket.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sender = s.sendSocket.get();
    }
    if (sender < 0)
        return;
    const pid_t self = ::getpid();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        pid_t pid = 0;
        if (!isOwnSocketName(it->path().filename().string(), pid) || pid == self)
            continue;
        const std::string path = it->path().string();
        bool ok = false;
        const sockaddr_un address = socketAddress(path, ok);
        if (!ok)
            continue;
        ssize_t sent = -1;
        do {
            sent = ::sendto(sender, &packet, sizeof packet, MSG_DONTWAIT | MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (sent < 0 && errno == EINTR);
        // Nobody listens there any more: the process died without removing its socket.
        if (sent < 0 && (errno == ECONNREFUSED || errno == ENOTSOCK))
            ::unlink(path.c_str());
        // EAGAIN (a full receiver) drops the message for that receiver only.
    }
}

}  // namespace

MessageTarget::~MessageTarget() = default;

WindowHandle registerTarget(MessageTarget* target, bool topLevel)
{
    if (!target)
        return 0;
    State& s = state();
    auto entry = std::make_shared<Entry>();
    entry->target = target;
    entry->queue = currentQueue(true);
    entry->topLevel = topLevel;
    std::lock_guard lock(s.mutex);
    if (topLevel)
        ensureReceiveSocketLocked(s);
    const WindowHandle handle = s.nextHandle++;
    s.targets.emplace(handle, std::move(entry));
    return handle;
}

void unregisterTarget(WindowHandle handle)
{
    State& s = state();
    std::unique_lock lock(s.mutex);
    const auto it = s.targets.find(handle);
    if (it == s.targets.end())
        return;
    const std::shared_ptr<Entry> entry = it->second;
    s.targets.erase(it);
    // A target may drop itself from inside its own handler; from another thread, wait until the
    // owner has left the handler.
    if (entry->queue->owner != std::this_thread::get_id())
        s.idle.wait(lock, [&] { return entry->delivering == 0; });
}

bool isWindow(WindowHandle handle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return aliveLocked(s, handle);
}

MessageTarget* targetFromHandle(WindowHandle handle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.targets.find(handle);
    if (it == s.targets.end() || !it->second->queue->alive ||
        it->second->queue->owner != std::this_thread::get_id())
        return nullptr;
    return it->second->target;
}

bool postMessage(WindowHandle handle, unsigned msg, WParam wParam, LParam lParam)
{
    State& s = state();
    QueueWaker waker = nullptr;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.targets.find(handle);
        if (it == s.targets.end() || !it->second->queue->alive ||
            !enqueueLocked(s, it->second->queue, Item{handle, msg, wParam, lParam, nullptr}, waker))
            return false;
    }
    if (waker)
        waker();
    return true;
}

LParam sendMessage(WindowHandle handle, unsigned msg, WParam wParam, LParam lParam)
{
    State& s = state();
    auto send = std::make_shared<SendState>();
    QueueWaker waker = nullptr;
    {
        std::unique_lock lock(s.mutex);
        const auto it = s.targets.find(handle);
        if (it == s.targets.end() || !it->second->queue->alive)
            return 0;
        if (it->second->queue->owner == std::this_thread::get_id()) {
            lock.unlock();
            return deliverTo(handle, msg, wParam, lParam);
        }
        enqueueLocked(s, it->second->queue, Item{handle, msg, wParam, lParam, send}, waker);
    }
    if (waker)
        waker();

    const auto deadline = std::chrono::steady_clock::now() + kSendTimeout;
    const std::shared_ptr<ThreadQueue> own = currentQueue(false);
    for (;;) {
        {
            std::unique_lock lock(send->mutex);
            if (send->done_cv.wait_for(lock, kSendPoll, [&] { return send->done; }))
                return send->result;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        // A dead target answers nothing, unless its handler already runs (it may have dropped its
        // own target, as a window closing itself does) and is about to answer.
        if (!isWindow(handle)) {
            std::lock_guard lock(send->mutex);
            if (!send->taken)
                return 0;
        }
        if (own)
            drainQueue(own, true);
    }
}

unsigned registerWindowMessage(const std::string& name)
{
    if (name.empty() || name.size() > kMaxMessageNameLength ||
        name.find_first_of("\r\n") != std::string::npos)
        return 0;
    const fs::path dir = runtimeDir();
    if (dir.empty())
        return 0;
    const std::string wanted = lowerAscii(name);
    const std::string key = dir.string() + '\n' + wanted;
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (const auto it = s.messageIds.find(key); it != s.messageIds.end())
            return it->second;
    }
    // One table per instance, "<hex id> <name>" per line, extended under a lock so that every process
    // gets the same id for a name.
    UniqueFd fd(::open((dir / kMessageTableFile).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX) != 0)
        return 0;
    std::string table;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::pread(fd.get(), chunk, sizeof chunk, static_cast<off_t>(table.size()))) > 0)
        table.append(chunk, static_cast<std::size_t>(got));

    unsigned id = 0;
    unsigned highest = kFirstRegisteredId - 1;
    std::size_t lineStart = 0;
    while (lineStart < table.size()) {
        std::size_t lineEnd = table.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = table.size();
        const std::string line = table.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space == 0 || space > 4)
            continue;
        const std::string hex = line.substr(0, space);
        char* end = nullptr;
        const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
        if (!end || *end != '\0' || value < kFirstRegisteredId || value > kLastRegisteredId)
            continue;
        highest = std::max(highest, static_cast<unsigned>(value));
        if (lowerAscii(line.substr(space + 1)) == wanted) {
            id = static_cast<unsigned>(value);
            break;
        }
    }
    if (id == 0) {
        if (highest >= kLastRegisteredId)
            return 0;
        id = highest + 1;
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%04X ", id);
        // A torn last line (a writer died mid-line) must not swallow the new entry.
        std::string line = table.empty() || table.back() == '\n' ? "" : "\n";
        line += prefix;
        line += name;
        line += '\n';
        if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 0;
    }
    ::flock(fd.get(), LOCK_UN);
    std::lock_guard lock(s.mutex);
    s.messageIds[key] = id;
    return id;
}

void broadcastMessage(unsigned msg, WParam wParam, LParam lParam)
{
    State& s = state();
    std::vector<QueueWaker> wakers;
    {
        std::lock_guard lock(s.mutex);
        wakers = fanOutLocked(s, msg, wParam, lParam);
    }
    callWakers(wakers);
    sendToOtherProcesses(Packet{kPacketMagic, msg, static_cast<std::uint64_t>(wParam),
                                static_cast<std::int64_t>(lParam)});
}

int dispatchPendingMessages()
{
    drainBroadcastSocket();
    const std::shared_ptr<ThreadQueue> queue = currentQueue(false);
    return queue ? drainQueue(queue, false) : 0;
}

bool waitForMessages(int timeoutMs)
{
    State& s = state();
    const std::shared_ptr<ThreadQueue> queue = currentQueue(true);
    pollfd fds[2] = {{queue->event.get(), POLLIN, 0}, {-1, POLLIN, 0}};
    {
        std::lock_guard lock(s.mutex);
        if (!queue->items.empty())
            return true;
        // Nothing waits: the signal of items that a wait for a send already delivered is stale.
        std::uint64_t counter = 0;
        [[maybe_unused]] const auto read = ::read(queue->event.get(), &counter, sizeof counter);
        fds[1].fd = s.receiveSocket.get();
    }
    int ready = 0;
    do {
        ready = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void setQueueWaker(QueueWaker waker)
{
    State& s = state();
    const std::shared_ptr<ThreadQueue> queue = waker ? currentQueue(true) : nullptr;
    bool pending = false;
    {
        std::lock_guard lock(s.mutex);
        s.waker = waker;
        s.wakerQueue = queue;
        if (queue) {
            pending = !queue->items.empty();
            queue->wakePending = pending;
        }
    }
    if (pending)
        waker();
}

int broadcastSocket()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Event loops ask on every turn: the folder is checked when a window is registered, not here.
    return s.receiveSocket.valid() ? s.receiveSocket.get() : ensureReceiveSocketLocked(s);
}

}  // namespace platform
