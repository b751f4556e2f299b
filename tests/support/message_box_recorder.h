// Records message boxes instead of showing them, so that no test ever blocks on one.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/ui_hooks.h"

namespace zt::test {

// Installs itself as the message box hook for its lifetime and restores the previous hook after.
// Every box is recorded and answered with answer() (IDOK unless set).
class MessageBoxRecorder {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned type = 0;
    };

    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void setAnswer(int answer);
    std::vector<Box> boxes() const;
    std::vector<std::string> texts() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    int answer_ = platform::IDOK;
    platform::MessageBoxHook previous_;
};

}  // namespace zt::test
