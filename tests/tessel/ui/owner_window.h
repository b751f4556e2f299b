// A dialog stand-in for control tests: a message window that records the notices its controls send.
#pragma once

#include <vector>

#include <QWidget>

#include "platform/qt/message_window.h"

namespace zt::test {

class OwnerWindow : public QWidget, public platform::MessageWindow {
public:
    struct Notice {
        unsigned msg;
        platform::WParam wParam;
        platform::LParam lParam;
        bool operator==(const Notice&) const = default;
    };

    OwnerWindow() : MessageWindow(this) { resize(400, 300); }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        notices.push_back({msg, wParam, lParam});
        return 0;
    }

    // Delivers what was posted so far.
    std::vector<Notice> delivered()
    {
        platform::dispatchPendingMessages();
        return notices;
    }

    std::vector<Notice> notices;
};

}  // namespace zt::test
