// The host's record of the notifications it receives.
#include "host/notification_log.h"

#include <cstdio>

namespace host {

// Turns window messages into text lines and keeps a bounded log of them. addNotification() formats
// a message with describe(), cuts a fold key from that text and hands both to add(), which either
// recounts a recent line or appends a new one. entries_ and lines_ run in parallel by index, so
// both must grow and shrink together.
NotificationLog::NotificationLog()
{
    for (const char* name : {"ZT Display", "ZT RBUS", "ZT VCam"})
        if (const unsigned id = platform::registerWindowMessage(name))
            registered_[id] = name;
}

bool NotificationLog::isNotification(unsigned msg) const
{
    return (msg >= platform::WM_USER && msg < 0x8000) || registered_.count(msg) != 0;
}

std::string NotificationLog::describe(unsigned msg, platform::WParam wParam, platform::LParam lParam) const
{
    std::string name;
    if (const auto it = registered_.find(msg); it != registered_.end()) {
        name = it->second;
    } else if (msg >= platform::WM_USER && msg < 0x8000) {
        name = "WM_USER+" + std::to_string(msg - platform::WM_USER);
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", msg);
        name = text;
    }
    // wParam and lParam are 32-bit values on the wire of the system; show them as such.
    const auto w = static_cast<std::uint32_t>(wParam);
    const auto l = static_cast<std::uint32_t>(lParam);
    char values[96];
    std::snprintf(values, sizeof values, " wParam=%u (0x%X) lParam=%d (0x%X)", w, w, static_cast<std::int32_t>(l), l);
    return name + values;
}

NotificationLog::Change NotificationLog::add(std::string line, std::string foldKey)
{
    if (foldKey.empty())
        foldKey = line;
    Change change;
    // The comparison keeps the unsigned subtraction from wrapping on a short log; with 10 entries,
    // indexes 9 down to 6 are searched.
    const std::size_t first = entries_.size() > kFoldWindow ? entries_.size() - kFoldWindow : 0;
    for (std::size_t i = entries_.size(); i-- > first;) {
        if (entries_[i].key == foldKey) {
            const std::size_t count = ++entries_[i].count;
            // The text is rebuilt from the new line, so a third repeat ends in " (x3)" and
            // suffixes never pile up.
            lines_[i] = std::move(line) + " (x" + std::to_string(count) + ")";
            change.folded = true;
            change.index = i;
            return change;
        }
    }
    lines_.push_back(std::move(line));
    entries_.push_back({std::move(foldKey)});
    if (entries_.size() > kMaxLines) {
        entries_.pop_front();
        lines_.pop_front();
        change.droppedOldest = true;
    }
    // Taken after the drop, which shifts the indexes down by one: a full log reports 1999.
    change.index = entries_.size() - 1;
    return change;
}

NotificationLog::Change NotificationLog::addNotification(unsigned msg, platform::WParam wParam,
                                                         platform::LParam lParam)
{
    std::string line = describe(msg, wParam, lParam);
    // Leaves, for example, "WM_USER+5 wParam=1 (0x1)" as the key.
    std::string key = line.substr(0, line.rfind(" lParam="));
    return add(std::move(line), std::move(key));
}

}  // namespace host
