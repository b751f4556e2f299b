// The host's record of the notifications it receives, as text lines.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "platform/core/messages.h"

namespace host {

// Names the registered broadcasts it listens for and describes any message as one line. Keeps the
// newest lines only: a running preview notifies every frame.
class NotificationLog {
public:
    static constexpr std::size_t kMaxLines = 2000;

    NotificationLog();

    // True for the messages the host shows: WM_USER codes and the registered broadcasts.
    bool isNotification(unsigned msg) const;
    std::string describe(unsigned msg, platform::WParam wParam, platform::LParam lParam) const;
    // Adds a line; returns true when the oldest line was dropped to make room.
    bool add(std::string line);
    const std::deque<std::string>& lines() const { return lines_; }

private:
    std::map<unsigned, std::string> registered_;
    std::deque<std::string> lines_;
};

}  // namespace host
