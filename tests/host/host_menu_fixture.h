// The host as a user starts it to open the libraries' windows from its menu: in a folder of its own
// holding a copy of the sample files (the register databases where the register control looks),
// at the host's font, with file dialogs and message boxes recorded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QSet>

#include <gtest/gtest.h>

#include "host/host_window.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

class QWidget;

namespace zt::test {

class HostMenuTest : public testing::Test {
protected:
    HostMenuTest();
    // The user closes what was opened before the host ends; the viewer goes through its export.
    ~HostMenuTest() override;

    // Calls the export from the host's menu.
    bool open(const std::string& exportName);
    // Whether the window was there before the test opened anything.
    bool existedBefore(QWidget* top) const { return before_.contains(top); }

    TestEnv env;
    const std::filesystem::path samples;  // the copy of the sample files

private:
    std::filesystem::path previousFolder_;

protected:
    MessageBoxRecorder boxes;
    FileDialogRecorder files;
    std::unique_ptr<host::HostWindow> window;

private:
    QSet<QWidget*> before_;
    bool viewerOpened_ = false;
};

}  // namespace zt::test
