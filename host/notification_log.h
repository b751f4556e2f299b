// The host's record of the notifications it receives, as text lines.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "platform/core/messages.h"

namespace host {

// Names the registered broadcasts it listens for and describes any message as one line. Keeps the
// newest lines only, and folds a line whose key repeats one of the last few into that line, counting:
// a running preview sends the same few notices every frame (only a frame number changes), which would
// scroll everything else away.
class NotificationLog {
public:
    static constexpr std::size_t kMaxLines = 2000;
    static constexpr std::size_t kFoldWindow = 4;

    // What add() did to lines(): a new last line (possibly dropping the oldest), or a new count on the
    // line at `index`.
    struct Change {
        bool folded = false;
        bool droppedOldest = false;
        std::size_t index = 0;
    };

    NotificationLog();

    // True for the messages the host shows: WM_USER codes and the registered broadcasts.
    bool isNotification(unsigned msg) const;
    std::string describe(unsigned msg, platform::WParam wParam, platform::LParam lParam) const;
    // `foldKey` empty: only the same text folds.
    Change add(std::string line, std::string foldKey = {});
    // A notice: the same message with the same wParam folds, showing the newest lParam.
    Change addNotification(unsigned msg, platform::WParam wParam, platform::LParam lParam);
    // The lines as shown: a folded line is the newest text followed by " (xN)".
    const std::deque<std::string>& lines() const { return lines_; }

private:
    struct Entry {
        std::string key;
        std::size_t count = 1;
    };

    std::map<unsigned, std::string> registered_;
    std::deque<Entry> entries_;
    std::deque<std::string> lines_;
};

}  // namespace host
