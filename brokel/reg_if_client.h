// A client's connection to the register broker, with the IRegIF methods as calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "brokel/reg_if.h"

namespace brokel {

enum class ConnectResult {
    Connected,
    Unavailable,  // nobody answered, and starting the broker did not help
    NotABroker,   // something answered that does not speak the protocol
};

// Every call waits a bounded time; a broken or silent connection gives Status::Disconnected and
// stays broken. Calls may come from several threads: they are serialised.
class RegIfClient final : public IRegIF {
public:
    static constexpr int CallTimeoutMs = 3000;
    static constexpr int StartWaitMs = 5000;

    // Connects to the instance's broker. When nobody listens and `program` is not empty, starts it
    // (with EmbeddingSwitch) and keeps trying for up to `startWaitMs`.
    static std::unique_ptr<RegIfClient> connect(const std::filesystem::path& program, ConnectResult* result,
                                                int startWaitMs = StartWaitMs);

    // false once the broker has gone away.
    bool alive();

    Status ReadVCamReg(int cam, int id, int addr, int* data, int mask) override;
    Status WriteVCamReg(int cam, int id, int addr, int data, int mask) override;
    Status VCamConnect(int* id) override;
    Status ZTCamConnect(int* id) override;
    Status ZTCamDisconnect(int id, int* rt) override;
    Status GetNumofCam(int* num) override;
    Status GetCamAttribute(int cam, int* attribute) override;
    Status CamScan(int* result) override;
    Status CamRelease(int cam, int* result) override;
    Status ReadZTReg(int rbusId, int addr, int* data, int cam, int al, int dl) override;
    Status WriteZTReg(int rbusId, int addr, int data, int cam, int al, int dl) override;
    // Ends the broker; the answer is the broken connection.
    Status Terminate(int option, int* rt) override;

private:
    explicit RegIfClient(Fd fd) : fd_(std::move(fd)) {}
    Status call(Method method, std::initializer_list<std::int32_t> arguments, int* out = nullptr);

    std::mutex mutex_;
    Fd fd_;
};

}  // namespace brokel
