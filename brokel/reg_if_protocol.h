// The register broker's wire protocol: one binary request and response per IRegIF method over a
// Unix stream socket in the instance's runtime folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace brokel {

// The methods, numbered by their dispatch ids.
enum class Method : std::uint8_t {
    ReadVCamReg = 1,
    WriteVCamReg = 2,
    VCamConnect = 3,
    ZTCamConnect = 4,
    ZTCamDisconnect = 5,
    GetNumofCam = 6,
    GetCamAttribute = 7,
    CamScan = 8,
    CamRelease = 9,
    ReadZTReg = 10,
    WriteZTReg = 11,
    Terminate = 12,
};

// Outcome of a call. The broker answers Ok where the interface returns success; it refuses an
// argument out of range (no access happens) and a malformed request.
enum class Status : std::uint8_t {
    Ok = 0,
    InvalidArgument = 1,
    BadRequest = 2,
    Disconnected = 0xFF,  // client side only: no answer came
};

// Number of int32 arguments sent and out-values answered per method; nullopt for an unknown method.
struct Shape {
    std::uint8_t inputs;
    std::uint8_t outputs;
};
std::optional<Shape> shapeOf(std::uint8_t method);

// The argument a client starts the broker with: it serves, detached from the client's streams.
inline constexpr char EmbeddingSwitch[] = "-Embedding";

// Connection set-up: the client sends the hello, the broker answers with the same eight bytes.
inline constexpr std::uint8_t Hello[8] = {'Z', 'T', 'R', 'B', 1, 0, 0, 0};

// Request: method, argument count, two zero bytes, then the arguments (int32 little-endian).
// Response: method, status, a bit per out-value that the call wrote, out-value count, out-values.
inline constexpr std::size_t HeaderSize = 4;
inline constexpr std::size_t MaxArguments = 6;
inline constexpr std::size_t MaxRequestSize = HeaderSize + 255 * 4;

std::vector<std::uint8_t> encodeRequest(Method method, std::span<const std::int32_t> arguments);

struct Response {
    Method method{};
    Status status = Status::Ok;
    std::uint8_t written = 0;  // bit i: outputs[i] was written by the call
    std::int32_t outputs[2] = {0, 0};
    std::uint8_t outputCount = 0;
};
std::vector<std::uint8_t> encodeResponse(const Response& response);

void putInt32(std::uint8_t* to, std::int32_t value);
std::int32_t getInt32(const std::uint8_t* from);

// Where the broker listens and the lock that keeps a second broker from starting; empty paths when
// the runtime folder cannot be used.
std::filesystem::path socketPath();
std::filesystem::path lockPath();

// The user id of the peer of a connected Unix socket; nullopt when it cannot be had.
std::optional<unsigned> peerUid(int fd);
// true when the peer runs as the same user as this process.
bool peerIsSameUser(int fd);

// An owned descriptor, closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

}  // namespace brokel
