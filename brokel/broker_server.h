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
    // A connection that has not finished its hello by then is dropped: a client greets at once.
    static constexpr int GreetingTimeoutMs = 2000;
    // Answers a client has not taken yet wait in its queue; beyond this it is dropped, so that one
    // client that never reads can neither stall the broker nor grow it without bound.
    static constexpr std::size_t MaxQueuedBytes = 64 * 1024;
    // Clients served at once, fewer when the descriptor limit is lower (some are kept for the
    // broker's own files); further clients wait in the listen queue.
    static constexpr std::size_t MaxClients = 1024;
    // How long the broker stops accepting after accept failed for want of descriptors or memory.
    static constexpr int AcceptBackoffMs = 100;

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
    // Each false when the client is to be dropped.
    bool readFrom(Client& client);
    bool handleRequests(Client& client);
    bool queue(Client& client, const std::uint8_t* data, std::size_t size);
    bool flush(Client& client);
    void dropClient(std::size_t index);
    [[noreturn]] void terminate();
    void shutdown();

    RegIfService service_;
    std::unique_ptr<Window> window_;
    unsigned vcamMessage_ = 0;
    Fd lock_;
    Fd listener_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::size_t clientCap_ = MaxClients;
    std::uint32_t acceptPausedUntil_ = 0;  // 0: accepting
    std::uint32_t lastRelease_ = 0;
    bool quit_ = false;
};

}  // namespace brokel
