// Records message boxes instead of showing them.
#include "tests/support/message_box_recorder.h"

namespace zt::test {

// Whatever shows a box through the platform's hook gets the preset answer at once, while the box
// lands in a list that the test reads back as copies, possibly from another thread.
MessageBoxRecorder::MessageBoxRecorder()
{
    previous_ = platform::setMessageBoxHook([this](const std::string& text, const std::string& caption, unsigned type) {
        std::lock_guard lock(mutex_);
        boxes_.push_back(Box{text, caption, type});
        return answer_;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    // The installed hook holds a pointer to this recorder, so nested recorders must end in reverse
    // order of their making.
    platform::setMessageBoxHook(std::move(previous_));
}

void MessageBoxRecorder::setAnswer(int answer)
{
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::boxes() const
{
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> MessageBoxRecorder::texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Box& box : boxes_)
        texts.push_back(box.text);
    return texts;
}

void MessageBoxRecorder::clear()
{
    std::lock_guard lock(mutex_);
    // Only the boxes go; an answer set earlier stays in force.
    boxes_.clear();
}

}  // namespace zt::test
