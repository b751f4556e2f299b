// Waits of a test, with their limits measured on the steady clock rather than in loop turns: a turn
// ends early whenever a message arrives, so counting turns cuts a wait short while frames stream in.
#pragma once

#include <chrono>
#include <functional>

namespace zt::test {

// A time limit on the steady clock, for a loop that does its own work each turn.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit) : end_(std::chrono::steady_clock::now() + limit) {}

    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    // What is left, rounded up to whole milliseconds; zero once passed.
    std::chrono::milliseconds left() const;

private:
    std::chrono::steady_clock::time_point end_;
};

// Keeps the calling thread's platform messages (and, in a Qt process, its Qt events) flowing until
// `done` holds or `timeout` has passed. Returns whether `done` holds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Keeps them flowing for `duration`.
void pumpFor(std::chrono::milliseconds duration);
// Keeps them flowing until every platform message posted or broadcast to the calling thread before
// the call has been delivered: a thread's messages arrive in the order they were queued. Returns
// whether that happened within `timeout`.
bool pumpUntilPostedDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace zt::test
