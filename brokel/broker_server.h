// The broker process's server: the listening socket, its clients, the hidden window that takes
// the close request, and the idle shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brokel/reg_if_protocol.h"
#include "brokel/reg_if_service.h"
#include "platform/core/messages.h"

namespace brokel {

class BrokerServer {
public:
    static constexpr int IdleTimeoutMs = 5000;
    static constexpr int ExitPauseMs = 1000;
    // A client that stops in the middle of a request is dropped after this long.
    static constexpr int StalledRequestMs = 5000;

    BrokerServer();
    ~BrokerServer();
    BrokerServer(const BrokerServer&) = delete;
    BrokerServer& operator=(const BrokerServer&) = delete;

    // Registers "ZT VCam" and creates the hidden window; false when the window cannot be made.
    bool createWindow();
    // Opens slot 0's settings block; shows "ERROR" when it cannot be had and serves on.
    void openSlots();
    // Serves until the idle time-out or the close request; 0 when it served, 1 when it could not
    // listen, 0 as well when another broker already serves the instance.
    int serve();

    RegIfService& service() { return service_; }

private:
    struct Client;
    class Window;

    bool listen();
    void accept();
    // false when the client is to be dropped.
    bool readFrom(Client& client);
    bool handleRequests(Client& client);
    void dropClient(std::size_t index);
    [[noreturn]] void terminate();
    void shutdown();

    RegIfService service_;
    std::unique_ptr<Window> window_;
    unsigned vcamMessage_ = 0;
    Fd lock_;
    Fd listener_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::uint32_t lastRelease_ = 0;
    bool quit_ = false;
};

}  // namespace brokel
