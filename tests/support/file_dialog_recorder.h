// Answers file dialogs in tests: queued answers in order, every request kept for checks.
#pragma once

#include <deque>
#include <vector>

#include <QStringList>

#include "platform/qt/file_dialog.h"

namespace zt::test {

// Installs itself for its lifetime. With no answer queued a dialog is cancelled.
class FileDialogRecorder {
public:
    FileDialogRecorder();
    ~FileDialogRecorder();
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    void answer(const QString& path) { answers_.push_back({path}); }
    void answerMany(const QStringList& paths) { answers_.push_back(paths); }
    void cancel() { answers_.push_back({}); }

    const std::vector<platform::FileDialogRequest>& requests() const { return requests_; }

private:
    std::deque<QStringList> answers_;
    std::vector<platform::FileDialogRequest> requests_;
    platform::FileDialogHook previous_;
};

}  // namespace zt::test
