// The broker process's server loop.
#include "brokel/broker_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"

namespace brokel {

namespace {

// The close request that outside tools broadcast with "ZT VCam".
constexpr platform::WParam CloseWParam = 2457;
constexpr platform::LParam CloseLParam = 2;
// Descriptors kept for the broker's own use when the client cap follows the descriptor limit.
constexpr rlim_t ReservedFds = 32;

// At file scope because the queue waker is a plain function without a server pointer, so a process
// can have one serving broker at a time; -1 means there is no event descriptor.
int wakeFd = -1;

// Adds 1 to the eventfd counter, which makes it readable and ends the poll in serve(). Several
// wakes before the next read merge into one, which is enough because the loop then dispatches what
// is pending.
void wakeLoop()
{
    const std::uint64_t one = 1;
    if (wakeFd >= 0)
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

// Leaves 32 descriptors free but grants at least one client. With most at 1024, a limit of 1024
// gives 992, a limit of 4096 gives 1024, and a limit of 33 or less gives 1.
std::size_t clientCap(std::size_t most)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return limit.rlim_cur > ReservedFds + 1 ? std::min<std::size_t>(most, limit.rlim_cur - ReservedFds) : 1;
}

// The unsigned difference survives the tick counter's wrap: since 0xFFFFFFF0 and now 0x10 give 32
// ms. The signed cast matters too, because start times are stored with "| 1" and can lie 1 ms
// ahead of now; that gives -1, not a huge age.
bool elapsed(std::uint32_t now, std::uint32_t since, int ms)
{
    return int(now - since) >= ms;
}

}  // namespace

struct BrokerServer::Client {
    Fd fd;
    std::vector<std::uint8_t> buffer;  // received, not yet handled
    std::vector<std::uint8_t> outbox;  // answers the client has not taken yet
    bool greeted = false;
    std::uint32_t waitingSince = 0;  // when the hello or an unfinished request began; 0: none
};

// The hidden window "RbusEvt": its only work is the close request.
class BrokerServer::Window final : public platform::MessageTarget {
public:
    explicit Window(BrokerServer& server) : server_(server) {}
    ~Window() override
    {
        if (handle_)
            platform::unregisterTarget(handle_);
    }

    bool create()
    {
        handle_ = platform::registerTarget(this, true);
        return handle_ != 0;
    }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        // The broadcast does not stop the loop itself; it posts WM_CLOSE to this window, and
        // handling that message sets the flag. Both routes thus end in the same branch, which
        // serve() notices after dispatching.
        if (msg == server_.vcamMessage_ && wParam == CloseWParam && lParam == CloseLParam)
            platform::postMessage(handle_, platform::WM_CLOSE, 0, 0);
        else if (msg == platform::WM_CLOSE)
            server_.quit_ = true;
        return 0;
    }

private:
    BrokerServer& server_;
    platform::WindowHandle handle_ = 0;
};

BrokerServer::BrokerServer() = default;

BrokerServer::~BrokerServer()
{
    // The waker goes before the descriptor is closed, so that a message posted in between cannot
    // write to a closed or reused number.
    platform::setQueueWaker(nullptr);
    if (wakeFd >= 0)
        ::close(wakeFd);
    wakeFd = -1;
}

bool BrokerServer::createWindow()
{
    vcamMessage_ = platform::registerWindowMessage("ZT VCam");
    window_ = std::make_unique<Window>(*this);
    if (!window_->create()) {
        window_.reset();
        return false;
    }
    return true;
}

void BrokerServer::openSlots()
{
    if (!service_.openSlot0())
        platform::messageBox("ERROR", "Error");
}

// Must run with the lock held, since it removes whatever socket lies at the path. The listener is
// handed to the member only after every step has worked, so a failure leaves listener_ as it was.
bool BrokerServer::listen()
{
    const auto path = socketPath();
    const auto lockFile = lockPath();
    if (path.empty() || lockFile.empty())
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused as well, because the copy below needs one more byte for the terminating
    // zero.
    if (path.string().size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);

    Fd socketFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd.valid())
        return false;
    // Only the holder of the lock may (re)place the socket, so a stale one is safe to remove.
    ::unlink(path.c_str());
    // The mask keeps group and others out from the moment bind creates the socket file; the chmod
    // alone would leave a short gap. The old mask is put back whether or not bind worked.
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(socketFd.get(), 64) != 0)
        return false;
    listener_ = std::move(socketFd);
    return true;
}

// Takes the instance lock, listens, then runs one thread's loop: time-outs, poll, window messages,
// client traffic, new connections. The lock comes before listen() because that call deletes the
// existing socket, which would cut off a broker still serving.
int BrokerServer::serve()
{
    const auto lockFile = lockPath();
    if (lockFile.empty())
        return 1;
    lock_ = Fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock_.valid())
        return 1;
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0)
        return 0;  // another broker serves this instance already
    if (!listen())
        return 1;

    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    platform::setQueueWaker(wakeLoop);
    // Starting the quiet period here gives the first client the full idle time to arrive.
    lastRelease_ = platform::tickCount();
    clientCap_ = clientCap(MaxClients);

    std::vector<pollfd> fds;
    while (!quit_) {
        const std::uint32_t now = platform::tickCount();
        int timeout = 250;
        if (clients_.empty()) {
            // Idle: end once no client has come for the whole quiet period since the last left.
            const int left = IdleTimeoutMs - int(now - lastRelease_);
            if (left <= 0)
                break;
            timeout = std::min(timeout, left);
        }
        // Backwards, because dropping index i shifts only the entries above it, which have been
        // visited already.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            const Client& c = *clients_[i];
            if (c.waitingSince && elapsed(now, c.waitingSince, c.greeted ? StalledRequestMs : GreetingTimeoutMs))
                dropClient(i);
        }
        // A listener left readable when accept cannot take the connection would wake the loop at
        // once, again and again: it is watched only while there is room and no back-off.
        if (acceptPausedUntil_ && int(acceptPausedUntil_ - now) <= 0)
            acceptPausedUntil_ = 0;
        const bool accepting = clients_.size() < clientCap_ && !acceptPausedUntil_;
        if (acceptPausedUntil_)
            timeout = std::min(timeout, std::max(1, int(acceptPausedUntil_ - now)));

        fds.clear();
        // The order is fixed: 0 is the listener, 1 the wake descriptor, 2 the broadcast socket,
        // and client i sits at 3 + i. The code after the poll relies on these positions. POLLOUT
        // is asked for only while answers are queued, as a writable socket would otherwise end
        // each poll at once.
        fds.push_back({listener_.get(), short(accepting ? POLLIN : 0), 0});
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({platform::broadcastSocket(), POLLIN, 0});
        for (const auto& c : clients_)
            fds.push_back({c->fd.get(), short(POLLIN | (c->outbox.empty() ? 0 : POLLOUT)), 0});
        const int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR)
            break;

        // Reading resets the counter to 0; left alone, it would keep the poll from sleeping. It
        // happens before dispatching, so a message posted during the dispatch raises the counter
        // again and is not missed.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const ssize_t r = ::read(wakeFd, &count, sizeof count);
        }
        platform::dispatchPendingMessages();
        if (quit_)
            break;

        // Clients first: their indexes in `fds` stay valid only until one is dropped or added.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            const short events = fds[3 + i].revents;
            bool keep = true;
            // Queued answers go out before more requests are read, which frees room under the
            // queue limit. A hang-up also goes through the read, so bytes that arrived before it
            // are still handled.
            if (events & POLLOUT)
                keep = flush(*clients_[i]);
            if (keep && (events & (POLLIN | POLLHUP | POLLERR)))
                keep = readFrom(*clients_[i]);
            if (!keep)
                dropClient(i);
        }
        if (fds[0].revents & POLLIN)
            accept();
    }
    shutdown();
    return 0;
}

// Takes waiting connections until none is left or the cap is reached. A connection that was
// aborted while queued is skipped; errors other than an empty queue start the back-off, which
// serve() ends.
void BrokerServer::accept()
{
    while (clients_.size() < clientCap_) {
        Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                acceptPausedUntil_ = (platform::tickCount() + AcceptBackoffMs) | 1;  // out of descriptors
            return;
        }
        if (!peerIsSameUser(fd.get()))
            continue;  // refused: dropped at once
        auto client = std::make_unique<Client>();
        client->fd = std::move(fd);
        // The low bit keeps the stamp from being 0, which would mean that no time-out is running;
        // the cost is at most 1 ms.
        client->waitingSince = platform::tickCount() | 1;
        clients_.push_back(std::move(client));
    }
}

bool BrokerServer::readFrom(Client& client)
{
    // One chunk per round: a client that keeps sending must not keep the others from their turn.
    std::uint8_t chunk[512];
    ssize_t n;
    do
        n = ::recv(client.fd.get(), chunk, sizeof chunk, 0);
    while (n < 0 && errno == EINTR);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    client.buffer.insert(client.buffer.end(), chunk, chunk + n);
    return handleRequests(client);
}

// Handles as many complete requests as the buffer holds and keeps the rest for the next read.
// Until the hello is complete nothing is answered, and the greeting time-out started in accept()
// goes on running.
bool BrokerServer::handleRequests(Client& client)
{
    auto& buffer = client.buffer;
    if (!client.greeted) {
        if (buffer.size() < sizeof Hello)
            return true;
        if (std::memcmp(buffer.data(), Hello, sizeof Hello) != 0)
            return false;
        buffer.erase(buffer.begin(), buffer.begin() + sizeof Hello);
        if (!queue(client, Hello, sizeof Hello))
            return false;
        client.greeted = true;
        client.waitingSince = 0;
    }
    std::size_t used = 0;
    while (buffer.size() - used >= HeaderSize) {
        const std::uint8_t* header = buffer.data() + used;
        // The second header byte is the argument count, each argument taking 4 bytes: a count of 3
        // needs HeaderSize + 12. One byte holds at most 255, which is why the array below cannot
        // overflow.
        const std::size_t size = HeaderSize + 4u * header[1];
        if (buffer.size() - used < size)
            break;
        std::int32_t arguments[255];
        for (std::size_t i = 0; i < header[1]; ++i)
            arguments[i] = getInt32(header + HeaderSize + 4 * i);
        const auto shape = shapeOf(header[0]);
        // A malformed request is answered with BadRequest and the connection goes on: its length
        // came from its own count byte, so the next header is still found in the right place.
        const bool wellFormed = header[2] == 0 && header[3] == 0 && shape && header[1] == shape->inputs;
        if (wellFormed && Method(header[0]) == Method::Terminate)
            terminate();
        Response response;
        response.method = Method(header[0]);
        response.status = Status::BadRequest;
        if (wellFormed)
            response = service_.handle(header[0], {arguments, header[1]});
        const auto bytes = encodeResponse(response);
        used += size;
        if (!queue(client, bytes.data(), bytes.size()))
            return false;
    }
    // Handled bytes are removed in one go after the loop, since the header pointers refer into
    // this buffer. The stall timer stops only when the buffer is empty; a client that sends a
    // request byte by byte does not restart it.
    buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
    if (buffer.empty())
        client.waitingSince = 0;
    else if (!client.waitingSince)
        client.waitingSince = platform::tickCount() | 1;
    return flush(client);
}

// Refuses the whole block rather than part of it, so the outbox holds only complete answers at its
// end. With 65530 bytes waiting, 12 more would pass 65536 and the client is dropped.
bool BrokerServer::queue(Client& client, const std::uint8_t* data, std::size_t size)
{
    if (client.outbox.size() + size > MaxQueuedBytes)
        return false;
    client.outbox.insert(client.outbox.end(), data, data + size);
    return true;
}

// Sends what the socket takes now and keeps the remainder, for which serve() then watches POLLOUT.
// MSG_NOSIGNAL turns a vanished reader into an error return; the SIGPIPE would otherwise end the
// broker for every client.
bool BrokerServer::flush(Client& client)
{
    auto& outbox = client.outbox;
    std::size_t sent = 0;
    while (sent < outbox.size()) {
        const ssize_t n = ::send(client.fd.get(), outbox.data() + sent, outbox.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;  // the rest goes when the client reads
        else
            return false;
    }
    outbox.erase(outbox.begin(), outbox.begin() + std::ptrdiff_t(sent));
    return true;
}

void BrokerServer::dropClient(std::size_t index)
{
    clients_.erase(clients_.begin() + std::ptrdiff_t(index));
    if (clients_.empty())
        lastRelease_ = platform::tickCount();
}

// Ends the process on the spot, without destructors, shutdown() or an answer to the caller, so the
// socket file has to be removed by hand first. The exit status seen by the parent is 255.
void BrokerServer::terminate()
{
    service_.Terminate(0, nullptr);
    if (const auto path = socketPath(); !path.empty())
        ::unlink(path.c_str());
    ::_exit(-1);
}

// The socket file goes while the lock is still held; after the release it could already belong to
// a new broker. The closing pause comes last, so it does not hold up a successor.
void BrokerServer::shutdown()
{
    // New clients must find nobody and start a fresh broker, not reach this one while it ends.
    if (const auto path = socketPath(); !path.empty() && listener_.valid())
        ::unlink(path.c_str());
    listener_.reset();
    clients_.clear();
    window_.reset();
    platform::setQueueWaker(nullptr);
    lock_.reset();
    platform::sleepMs(ExitPauseMs);
}

}  // namespace brokel
