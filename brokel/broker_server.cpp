// The broker process's server loop.
#include "brokel/broker_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "brokel/socket_io.h"
#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"

namespace brokel {

namespace {

// The close request that outside tools broadcast with "ZT VCam".
constexpr platform::WParam CloseWParam = 2457;
constexpr platform::LParam CloseLParam = 2;
constexpr int ResponseTimeoutMs = 200;

int wakeFd = -1;

void wakeLoop()
{
    const std::uint64_t one = 1;
    if (wakeFd >= 0)
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

}  // namespace

struct BrokerServer::Client {
    Fd fd;
    std::vector<std::uint8_t> buffer;
    bool greeted = false;
    std::uint32_t waitingSince = 0;  // when an unfinished request began; 0: none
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

bool BrokerServer::listen()
{
    const auto path = socketPath();
    const auto lockFile = lockPath();
    if (path.empty() || lockFile.empty())
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);

    Fd socketFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd.valid())
        return false;
    // Only the holder of the lock may (re)place the socket, so a stale one is safe to remove.
    ::unlink(path.c_str());
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(socketFd.get(), 64) != 0)
        return false;
    listener_ = std::move(socketFd);
    return true;
}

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
    lastRelease_ = platform::tickCount();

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
        for (std::size_t i = clients_.size(); i-- > 0;) {
            const Client& c = *clients_[i];
            if (c.waitingSince && int(now - c.waitingSince) >= StalledRequestMs)
                dropClient(i);
        }

        fds.clear();
        fds.push_back({listener_.get(), POLLIN, 0});
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({platform::broadcastSocket(), POLLIN, 0});
        for (const auto& c : clients_)
            fds.push_back({c->fd.get(), POLLIN, 0});
        const int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR)
            break;

        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const ssize_t r = ::read(wakeFd, &count, sizeof count);
        }
        platform::dispatchPendingMessages();
        if (quit_)
            break;

        // Clients first: their indexes in `fds` stay valid only until one is dropped or added.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            if (fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR))
                if (!readFrom(*clients_[i]))
                    dropClient(i);
        }
        if (fds[0].revents & POLLIN)
            accept();
    }
    shutdown();
    return 0;
}

void BrokerServer::accept()
{
    for (;;) {
        Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid())
            return;
        if (!peerIsSameUser(fd.get()))
            continue;  // refused: dropped at once
        auto client = std::make_unique<Client>();
        client->fd = std::move(fd);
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

bool BrokerServer::handleRequests(Client& client)
{
    auto& buffer = client.buffer;
    if (!client.greeted) {
        if (buffer.size() < sizeof Hello)
            return true;
        if (std::memcmp(buffer.data(), Hello, sizeof Hello) != 0)
            return false;
        buffer.erase(buffer.begin(), buffer.begin() + sizeof Hello);
        if (!sendAll(client.fd.get(), Hello, sizeof Hello, ResponseTimeoutMs))
            return false;
        client.greeted = true;
        client.waitingSince = 0;
    }
    std::size_t used = 0;
    while (buffer.size() - used >= HeaderSize) {
        const std::uint8_t* header = buffer.data() + used;
        const std::size_t size = HeaderSize + 4u * header[1];
        if (buffer.size() - used < size)
            break;
        std::int32_t arguments[255];
        for (std::size_t i = 0; i < header[1]; ++i)
            arguments[i] = getInt32(header + HeaderSize + 4 * i);
        const auto shape = shapeOf(header[0]);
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
        // A client that does not take its answers is dropped rather than waited for.
        if (!sendAll(client.fd.get(), bytes.data(), bytes.size(), ResponseTimeoutMs))
            return false;
    }
    buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
    if (buffer.empty())
        client.waitingSince = 0;
    else if (!client.waitingSince)
        client.waitingSince = platform::tickCount() | 1;
    return true;
}

void BrokerServer::dropClient(std::size_t index)
{
    clients_.erase(clients_.begin() + std::ptrdiff_t(index));
    if (clients_.empty())
        lastRelease_ = platform::tickCount();
}

void BrokerServer::terminate()
{
    service_.Terminate(0, nullptr);
    if (const auto path = socketPath(); !path.empty())
        ::unlink(path.c_str());
    ::_exit(-1);
}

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
