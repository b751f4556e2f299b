// A message target for tests: records what it receives, on which thread, and answers wParam + lParam.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/messages.h"

namespace zt::test {

// Messages are kept in order of arrival with the thread that delivered them, and one mutex lets a
// test read the list while another thread still delivers.
class RecordingTarget : public platform::MessageTarget {
public:
    struct Message {
        unsigned msg;
        platform::WParam wParam;
        platform::LParam lParam;
        std::thread::id thread;
    };

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        std::lock_guard lock(mutex_);
        received_.push_back({msg, wParam, lParam, std::this_thread::get_id()});
        // A wParam of 2 and an lParam of 3 answer 5, which shows a sender that its own arguments
        // arrived.
        return static_cast<platform::LParam>(wParam) + lParam;
    }

    std::vector<Message> received() const
    {
        std::lock_guard lock(mutex_);
        // Copied before the lock is released, so later messages leave it unchanged.
        return received_;
    }

    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return received_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Message> received_;
};

}  // namespace zt::test
