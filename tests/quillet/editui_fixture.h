// Helpers for the editing widgets' tests: a private instance, the Qt application, an owner window
// that records the notices it gets, and a folder for files.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"

namespace quillet::test {

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() : boxesAfterApp_((zt::test::qtApp(), 0)) { owner.show(); }

    std::string writeFile(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path p = env.root() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string path(const std::string& name) const { return (env.root() / name).string(); }

    // The pane commands the owner received, in order.
    std::vector<platform::WParam> paneCommands() const
    {
        std::vector<platform::WParam> codes;
        for (const auto& n : owner.notices)
            if (n.msg == platform::WM_USER)
                codes.push_back(n.wParam);
        return codes;
    }

    zt::test::TestEnv env;

private:
    int boxesAfterApp_;

protected:
    zt::test::MessageBoxRecorder boxes;
    zt::test::OwnerWindow owner;
};

}  // namespace quillet::test
