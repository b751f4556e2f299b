// A client's connection to the register broker.
#include "brokel/reg_if_client.h"

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "brokel/socket_io.h"
#include "platform/core/clock.h"
#include "platform/core/process.h"

namespace brokel {

namespace {

// Only NobodyListens lets connect() start a broker and try again; NotABroker ends the attempt,
// since something else holds the path.
enum class Attempt { Connected, NobodyListens, NotABroker };

// Connects and exchanges the hello, so success means that a broker answered and not just that a
// socket exists. The descriptor is handed out only on Connected; on the other results the caller's
// stays untouched.
Attempt tryConnect(const std::filesystem::path& path, Fd& out)
{
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return Attempt::NobodyListens;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path)
        return Attempt::NobodyListens;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    // A server that stopped taking connections fills its backlog; without a limit the connect would
    // wait for it forever.
    const timeval limit{RegIfClient::CallTimeoutMs / 1000, (RegIfClient::CallTimeoutMs % 1000) * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Attempt::NobodyListens;
    // The folder is private to the user; the check keeps anyone else's socket from posing as ours.
    if (!peerIsSameUser(fd.get()))
        return Attempt::NotABroker;
    if (!sendAll(fd.get(), Hello, sizeof Hello, RegIfClient::CallTimeoutMs))
        return Attempt::NobodyListens;
    std::uint8_t answer[sizeof Hello];
    const IoResult r = receiveAll(fd.get(), answer, sizeof answer, RegIfClient::CallTimeoutMs);
    if (r == IoResult::Closed)
        return Attempt::NobodyListens;  // a broker that is just closing down
    // A wrong answer and one that does not come in time end up here alike; only a closed
    // connection, handled above, is worth another try.
    if (r != IoResult::Done || std::memcmp(answer, Hello, sizeof Hello) != 0)
        return Attempt::NotABroker;
    out = std::move(fd);
    return Attempt::Connected;
}

bool isProgram(const std::filesystem::path& program)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
}

}  // namespace

// Tries the socket first and starts the program only when nobody listens. An empty program path
// means connecting to a running broker or not at all. The outcome is preset to Unavailable, so the
// early returns need not set it.
std::unique_ptr<RegIfClient> RegIfClient::connect(const std::filesystem::path& program, ConnectResult* result,
                                                  int startWaitMs)
{
    ConnectResult ignored;
    ConnectResult& outcome = result ? *result : ignored;
    outcome = ConnectResult::Unavailable;
    const auto path = socketPath();
    if (path.empty())
        return nullptr;

    Fd fd;
    Attempt attempt = tryConnect(path, fd);
    if (attempt == Attempt::NobodyListens && !program.empty() && isProgram(program) &&
        platform::startProgram({program.string(), EmbeddingSwitch})) {
        // The unsigned difference keeps the wait right across a wrap of the tick counter. The
        // limit is checked between attempts, so an attempt already under way may run past it.
        const std::uint32_t start = platform::tickCount();
        while (attempt == Attempt::NobodyListens && int(platform::tickCount() - start) < startWaitMs) {
            // A started broker listens within tens of milliseconds while the viewer's start waits
            // for it: short pauses end that wait as soon as it is up.
            platform::sleepMs(1);
            attempt = tryConnect(path, fd);
        }
    }
    if (attempt == Attempt::NotABroker)
        outcome = ConnectResult::NotABroker;
    if (attempt != Attempt::Connected)
        return nullptr;
    outcome = ConnectResult::Connected;
    return std::unique_ptr<RegIfClient>(new RegIfClient(std::move(fd)));
}

bool RegIfClient::alive()
{
    std::lock_guard lock(mutex_);
    if (!fd_.valid())
        return false;
    // The broker never speaks first: anything readable is the end of the connection.
    pollfd p{fd_.get(), POLLIN, 0};
    // A poll error counts as the end too, since -1 is not 0. Closing the descriptor here makes
    // later calls return Disconnected at once.
    if (::poll(&p, 1, 0) != 0) {
        fd_.reset();
        return false;
    }
    return true;
}

// Sends one request and waits for its answer with the mutex held throughout, so calls from several
// threads cannot take each other's answers. Any failed exchange closes the connection: a late
// answer left in the stream would otherwise be read as the reply to the next request.
Status RegIfClient::call(Method method, std::initializer_list<std::int32_t> arguments, int* out)
{
    std::lock_guard lock(mutex_);
    if (!fd_.valid())
        return Status::Disconnected;
    const auto request = encodeRequest(method, {arguments.begin(), arguments.size()});
    if (!sendAll(fd_.get(), request.data(), request.size(), CallTimeoutMs)) {
        fd_.reset();
        return Status::Disconnected;
    }
    std::uint8_t header[HeaderSize];
    const auto shape = shapeOf(std::uint8_t(method));
    // The answer must repeat the method and carry either that method's full number of outputs or
    // none. Anything else means the two sides are out of step.
    if (receiveAll(fd_.get(), header, sizeof header, CallTimeoutMs) != IoResult::Done ||
        header[0] != std::uint8_t(method) || !shape || (header[3] != shape->outputs && header[3] != 0)) {
        fd_.reset();
        return Status::Disconnected;
    }
    std::uint8_t values[4 * 2] = {};
    // The count is checked before the read because the array holds two values; a count of 2 reads
    // 8 bytes, and 0 reads none.
    if (header[3] > 2 || receiveAll(fd_.get(), values, 4u * header[3], CallTimeoutMs) != IoResult::Done) {
        fd_.reset();
        return Status::Disconnected;
    }
    // Bit 0 of the third header byte tells whether the first value was written. Without it the
    // caller's variable keeps its content, as the interface promises.
    if (out && header[3] >= 1 && (header[2] & 1))
        *out = getInt32(values);
    return Status(header[1]);
}

// The out-value is not part of the request: the mask follows the address directly, and the pointer
// goes to call() separately.
Status RegIfClient::ReadVCamReg(int cam, int id, int addr, int* data, int mask)
{
    return call(Method::ReadVCamReg, {cam, id, addr, mask}, data);
}

// No out pointer is passed, so the returned status is all the caller learns.
Status RegIfClient::WriteVCamReg(int cam, int id, int addr, int data, int mask)
{
    return call(Method::WriteVCamReg, {cam, id, addr, data, mask});
}

Status RegIfClient::VCamConnect(int* id)
{
    return call(Method::VCamConnect, {}, id);
}

Status RegIfClient::ZTCamConnect(int* id)
{
    return call(Method::ZTCamConnect, {}, id);
}

Status RegIfClient::ZTCamDisconnect(int id, int* rt)
{
    return call(Method::ZTCamDisconnect, {id}, rt);
}

Status RegIfClient::GetNumofCam(int* num)
{
    return call(Method::GetNumofCam, {}, num);
}

Status RegIfClient::GetCamAttribute(int cam, int* attribute)
{
    return call(Method::GetCamAttribute, {cam}, attribute);
}

Status RegIfClient::CamScan(int* result)
{
    return call(Method::CamScan, {}, result);
}

Status RegIfClient::CamRelease(int cam, int* result)
{
    return call(Method::CamRelease, {cam}, result);
}

// The argument order is the wire order and must match what the service expects; compared with the
// write below, only the data value is left out.
Status RegIfClient::ReadZTReg(int rbusId, int addr, int* data, int cam, int al, int dl)
{
    return call(Method::ReadZTReg, {rbusId, addr, cam, al, dl}, data);
}

Status RegIfClient::WriteZTReg(int rbusId, int addr, int data, int cam, int al, int dl)
{
    return call(Method::WriteZTReg, {rbusId, addr, data, cam, al, dl});
}

// A broker that carries this out exits before answering, so the usual result is Disconnected with
// rt unchanged, and this connection is closed afterwards.
Status RegIfClient::Terminate(int option, int* rt)
{
    return call(Method::Terminate, {option}, rt);
}

}  // namespace brokel
