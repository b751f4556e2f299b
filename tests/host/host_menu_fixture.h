// The host as a user starts it to open the libraries' windows from its menu: in a folder of its own
// holding a copy of the sample files (the register databases where the register control looks, the
// viewer's start-up files), at the host's font, with file dialogs and message boxes recorded.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QSet>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include "host/host_window.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

class QWidget;

namespace zt::test {

// One export called from the host's menu: the files its dialogs are answered with, and the number
// for the host's input box (OpenAnalyTool's tool).
struct MenuCall {
    std::string exportName;
    QStringList answers;
    int number = -1;
};

// The windows a user opens, by name, each through the calls that open it with the sample files in
// `samples`; every export of the host's menu is called once on its own (with no answers when the
// table has none).
std::map<std::string, std::vector<MenuCall>> windowTable(const std::filesystem::path& samples);
// The names of the table's windows, as test parameters.
std::vector<std::string> windowNames(const std::filesystem::path& samples);

class HostMenuTest : public testing::Test {
protected:
    // On the offscreen platform, the process has one screen of `screen` pixels.
    explicit HostMenuTest(QSize screen = kTestScreen);
    // The user closes what was opened before the host ends; the viewer goes through its export.
    ~HostMenuTest() override;

    // Calls the export from the host's menu; the viewer is waited for until its live preview shows.
    bool open(const std::string& exportName);
    // Makes the calls of the table's window `name`. A modal window is given to `whileModal` while it
    // runs, then closed; the host's number box is answered with the call's number. False (and a
    // failure) when a call could not be made.
    bool openWindow(const std::string& name, const std::function<void(QWidget& modal)>& whileModal);
    // Closes what was opened, as a user does before the host ends; the viewer through its export.
    void closeOpened();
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
