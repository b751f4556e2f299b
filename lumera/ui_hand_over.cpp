// Synchronous hand-overs to the UI thread that a stop cuts short.
#include "lumera/ui_hand_over.h"

#include <chrono>
#include <vector>

namespace lumera {

namespace {
constexpr unsigned kMsgRunHandOver = platform::WM_USER + 0x101;
// As the platform's own cross-thread send: a UI thread that never pumps cannot hang the driver.
constexpr auto kHandOverLimit = std::chrono::seconds(5);
} // namespace

struct UiHandOver::Ticket {
    enum class State { Waiting, Running, Done, Cancelled };
    platform::WindowHandle target;
    unsigned msg;
    platform::WParam wParam;
    platform::LParam lParam;
    bool report;
    platform::LParam result = 0;
    State state = State::Waiting;
    bool awaited = true; // the capture context still waits; otherwise delivery removes the ticket
};

UiHandOver::UiHandOver()
    : owner_(std::this_thread::get_id())
{
    self_ = platform::registerTarget(this, false);
}

UiHandOver::~UiHandOver()
{
    stop();
    platform::unregisterTarget(self_);
    // Reports whose turn has not come are delivered now: nothing would deliver them later.
    std::vector<std::shared_ptr<Ticket>> pending;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, ticket] : tickets_)
            if (ticket->state == Ticket::State::Waiting)
                pending.push_back(ticket);
        tickets_.clear();
    }
    if (std::this_thread::get_id() == owner_)
        for (const auto& ticket : pending)
            platform::sendMessage(ticket->target, ticket->msg, ticket->wParam, ticket->lParam);
}

void UiHandOver::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (auto& [id, ticket] : tickets_)
            if (ticket->state == Ticket::State::Waiting && !ticket->report)
                ticket->state = Ticket::State::Cancelled;
    }
    changed_.notify_all();
}

void UiHandOver::resume()
{
    std::lock_guard lock(mutex_);
    stopped_ = false;
}

bool UiHandOver::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

platform::LParam UiHandOver::send(
    platform::WindowHandle target, unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    return handOver(target, msg, wParam, lParam, false);
}

platform::LParam UiHandOver::report(
    platform::WindowHandle target, unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    return handOver(target, msg, wParam, lParam, true);
}

platform::LParam UiHandOver::handOver(
    platform::WindowHandle target, unsigned msg, platform::WParam wParam, platform::LParam lParam, bool report)
{
    if (std::this_thread::get_id() == owner_)
        return stopped() && !report ? 0 : platform::sendMessage(target, msg, wParam, lParam);

    auto ticket = std::make_shared<Ticket>(Ticket { target, msg, wParam, lParam, report });
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ && !report)
            return 0;
        id = nextTicket_++;
        tickets_.emplace(id, ticket);
    }
    if (!platform::postMessage(self_, kMsgRunHandOver, 0, static_cast<platform::LParam>(id))) {
        std::lock_guard lock(mutex_);
        tickets_.erase(id);
        return 0;
    }
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + kHandOverLimit;
    // A stop ends the wait even while the UI thread runs the handler: the stopping thread may be
    // inside that very handler, about to wait for the driver.
    const auto settled = [&] {
        return stopped_ || ticket->state == Ticket::State::Done || ticket->state == Ticket::State::Cancelled;
    };
    if (!changed_.wait_until(lock, deadline, settled) && ticket->state == Ticket::State::Waiting) {
        if (!report)
            ticket->state = Ticket::State::Cancelled; // never delivered late
    } else {
        // A message being handled is waited for to its end (or the stop): its handler may use what
        // the capture context hands over.
        changed_.wait(lock, settled);
    }
    if (ticket->state == Ticket::State::Done || ticket->state == Ticket::State::Cancelled)
        tickets_.erase(id);
    else
        ticket->awaited = false; // a report on its way: delivered without a waiter
    return ticket->state == Ticket::State::Done ? ticket->result : 0;
}

platform::LParam UiHandOver::handleMessage(unsigned msg, platform::WParam, platform::LParam lParam)
{
    if (msg != kMsgRunHandOver)
        return 0;
    std::shared_ptr<Ticket> ticket;
    {
        std::lock_guard lock(mutex_);
        const auto it = tickets_.find(static_cast<std::uint64_t>(lParam));
        if (it == tickets_.end() || it->second->state != Ticket::State::Waiting)
            return 0;
        ticket = it->second;
        ticket->state = Ticket::State::Running;
    }
    const platform::LParam result = platform::sendMessage(ticket->target, ticket->msg, ticket->wParam, ticket->lParam);
    {
        std::lock_guard lock(mutex_);
        ticket->result = result;
        ticket->state = Ticket::State::Done;
        if (!ticket->awaited)
            tickets_.erase(static_cast<std::uint64_t>(lParam));
    }
    changed_.notify_all();
    return 0;
}

} // namespace lumera
