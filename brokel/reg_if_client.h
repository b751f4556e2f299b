// A client's connection to the register broker, with the IRegIF methods as calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "brokel/reg_if_protocol.h"

namespace brokel {

enum class ConnectResult {
    Connected,
    Unavailable,  // nobody answered, and starting the broker did not help
    NotABroker,   // something answered that does not speak the protocol
};

// Every call waits a bounded time; a broken or silent connection gives Status::Disconnected and
// stays broken. Calls may come from several threads: they are serialised.
class RegIfClient {
public:
    static constexpr int CallTimeoutMs = 3000;
    static constexpr int StartWaitMs = 5000;

    // Connects to the instance's broker. When nobody listens and `program` is not empty, starts it
    // and keeps trying for up to `startWaitMs`.
    static std::unique_ptr<RegIfClient> connect(const std::filesystem::path& program, ConnectResult* result,
                                                int startWaitMs = StartWaitMs);

    // false once the broker has gone away.
    bool alive();

    Status ReadVCamReg(int cam, int id, int addr, int* data, int mask);
    Status WriteVCamReg(int cam, int id, int addr, int data, int mask);
    Status VCamConnect(int* id);
    Status ZTCamConnect(int* id);
    Status ZTCamDisconnect(int id, int* rt);
    Status GetNumofCam(int* num);
    Status GetCamAttribute(int cam, int* attribute);
    Status CamScan(int* result);
    Status CamRelease(int cam, int* result);
    Status ReadZTReg(int rbusId, int addr, int* data, int cam, int al, int dl);
    Status WriteZTReg(int rbusId, int addr, int data, int cam, int al, int dl);
    // Ends the broker; the answer is the broken connection.
    Status Terminate(int option, int* rt);

private:
    explicit RegIfClient(Fd fd) : fd_(std::move(fd)) {}
    Status call(Method method, std::initializer_list<std::int32_t> arguments, int* out = nullptr);

    std::mutex mutex_;
    Fd fd_;
};

}  // namespace brokel
