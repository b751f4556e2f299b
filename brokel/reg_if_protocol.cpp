// The register broker's wire protocol.
#include "brokel/reg_if_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/instance.h"

namespace brokel {

// Holds what both ends of the broker connection must agree on: the argument and out-value counts
// per method, the byte layout of messages, the paths they meet at and the check of who is
// connected. Both encoders build a four-byte header followed by int32 values written with
// putInt32, and getInt32 turns such bytes back into numbers. Fd keeps a descriptor under one
// owner, and its moves go through release() and reset().
std::optional<Shape> shapeOf(std::uint8_t method)
{
    // Method has a fixed underlying type, so the cast is valid for any byte; a number without a
    // case, such as 0 or 13, leaves the switch and gives nullopt.
    switch (Method(method)) {
    case Method::ReadVCamReg: return Shape{4, 1};      // Cam, ID, Addr, Mask -> Data
    case Method::WriteVCamReg: return Shape{5, 0};     // Cam, ID, Addr, Data, Mask
    case Method::VCamConnect: return Shape{0, 1};      // -> ID
    case Method::ZTCamConnect: return Shape{0, 1};     // -> ID
    case Method::ZTCamDisconnect: return Shape{1, 1};  // ID -> rt
    case Method::GetNumofCam: return Shape{0, 1};      // -> Num
    case Method::GetCamAttribute: return Shape{1, 1};  // Cam -> Attribute
    case Method::CamScan: return Shape{0, 1};          // -> result
    case Method::CamRelease: return Shape{1, 1};       // Cam -> result
    case Method::ReadZTReg: return Shape{5, 1};        // RBUSID, Addr, Cam, AL, DL -> Data
    case Method::WriteZTReg: return Shape{6, 0};       // RBUSID, Addr, Data, Cam, AL, DL
    case Method::Terminate: return Shape{1, 1};        // Option -> rt (never answered)
    }
    return std::nullopt;
}

void putInt32(std::uint8_t* to, std::int32_t value)
{
    // The bit pattern is split by shifts, so the result does not depend on the machine's byte
    // order: -2 is 0xFFFFFFFE and goes out as FE FF FF FF.
    const auto v = std::uint32_t(value);
    to[0] = std::uint8_t(v);
    to[1] = std::uint8_t(v >> 8);
    to[2] = std::uint8_t(v >> 16);
    to[3] = std::uint8_t(v >> 24);
}

std::int32_t getInt32(const std::uint8_t* from)
{
    return std::int32_t(std::uint32_t(from[0]) | std::uint32_t(from[1]) << 8 | std::uint32_t(from[2]) << 16 |
                        std::uint32_t(from[3]) << 24);
}

std::vector<std::uint8_t> encodeRequest(Method method, std::span<const std::int32_t> arguments)
{
    // The vector starts zeroed, which leaves header bytes 2 and 3 at zero. Two arguments take 4 +
    // 4 * 2 = 12 bytes.
    std::vector<std::uint8_t> bytes(HeaderSize + 4 * arguments.size());
    bytes[0] = std::uint8_t(method);
    // The count has a single byte, so at most 255 arguments can be described.
    bytes[1] = std::uint8_t(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
        putInt32(&bytes[HeaderSize + 4 * i], arguments[i]);
    return bytes;
}

std::vector<std::uint8_t> encodeResponse(const Response& response)
{
    // outputCount must not exceed 2, the size of Response::outputs, because the loop reads that
    // many. Values the call did not write are sent too; the written bits tell them apart.
    std::vector<std::uint8_t> bytes(HeaderSize + 4 * response.outputCount);
    bytes[0] = std::uint8_t(response.method);
    bytes[1] = std::uint8_t(response.status);
    bytes[2] = response.written;
    bytes[3] = response.outputCount;
    for (std::size_t i = 0; i < response.outputCount; ++i)
        putInt32(&bytes[HeaderSize + 4 * i], response.outputs[i]);
    return bytes;
}

std::filesystem::path socketPath()
{
    // An empty folder is handed on as it is: joined with the name it would become a relative path
    // in the current directory.
    const auto dir = platform::runtimeDir();
    return dir.empty() ? dir : dir / "brokel.sock";
}

std::filesystem::path lockPath()
{
    const auto dir = platform::runtimeDir();
    return dir.empty() ? dir : dir / "brokel.lock";
}

std::optional<unsigned> peerUid(int fd)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // getsockopt stores the size it filled in back into length, so a short answer is refused like
    // a failed call.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return std::nullopt;
    return unsigned(cred.uid);
}

bool peerIsSameUser(int fd)
{
    const auto uid = peerUid(fd);
    // A peer whose id cannot be had counts as another user.
    return uid && *uid == unsigned(::getuid());
}

Fd& Fd::operator=(Fd&& other) noexcept
{
    // other gives up its descriptor first, then reset() closes the one held here and takes over.
    // other is left with -1, so its destructor closes nothing.
    if (this != &other)
        reset(other.release());
    return *this;
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

}  // namespace brokel
