// Synchronous hand-overs from the capture context to the UI thread, which a stop always cuts short.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/messages.h"

namespace lumera {

// The capture context waits until a notice or request was handled on the UI thread, so that the
// host's old buffer pointers stay valid until it has seen notice 112, and a sent frame notice or
// capture request has been dealt with. A UI thread that stops the driver first calls stop(): every
// waiting hand-over returns at once, so the driver's stop never waits on the thread that called it.
// A request cut short that way is never delivered and no new one starts; a report of something
// already done (report()) is still delivered, in order, once the UI thread gets to it.
class UiHandOver : public platform::MessageTarget {
public:
    // Registered on the calling thread, which is the UI thread of the hand-overs.
    UiHandOver();
    ~UiHandOver() override;
    UiHandOver(const UiHandOver&) = delete;
    UiHandOver& operator=(const UiHandOver&) = delete;

    // Has `target` handle the message on the UI thread and gives its answer. On the UI thread
    // itself the message is sent directly. 0 without delivery once stopped, or when the UI thread
    // has not taken the message within the send limit.
    platform::LParam send(platform::WindowHandle target, unsigned msg, platform::WParam wParam,
        platform::LParam lParam);
    // As send(), but neither a stop nor the send limit loses the message: the capture context only
    // stops waiting for it.
    platform::LParam report(platform::WindowHandle target, unsigned msg, platform::WParam wParam,
        platform::LParam lParam);
    void stop();
    void resume();
    bool stopped() const;

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

private:
    struct Ticket;

    platform::LParam handOver(platform::WindowHandle target, unsigned msg, platform::WParam wParam,
        platform::LParam lParam, bool report);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, std::shared_ptr<Ticket>> tickets_;
    std::uint64_t nextTicket_ = 1;
    bool stopped_ = false;
    std::thread::id owner_;
    platform::WindowHandle self_ = 0;
};

} // namespace lumera
