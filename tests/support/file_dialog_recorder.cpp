// Answers file dialogs in tests.
#include "tests/support/file_dialog_recorder.h"

namespace zt::test {

// Puts in a hook that keeps each dialog request and answers it from the front of a queue, or with
// an empty list when none waits; the destructor puts the previous hook back.
FileDialogRecorder::FileDialogRecorder()
{
    previous_ = platform::setFileDialogHook([this](const platform::FileDialogRequest& request) {
        requests_.push_back(request);
        if (answers_.empty())
            return QStringList{};
        QStringList paths = answers_.front();
        answers_.pop_front();
        return paths;
    });
}

FileDialogRecorder::~FileDialogRecorder()
{
    platform::setFileDialogHook(std::move(previous_));
}

}  // namespace zt::test
