// The QApplication of a Qt test process.
#include "tests/support/qt_app.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <QApplication>

#include "platform/qt/qt_platform.h"

namespace zt::test {

namespace {

// The offscreen platform reads its screens from a file named in its options; the file is only needed
// while the application is made.
std::string offscreenWithScreen(QSize screen, std::string& file)
{
    char name[] = "/tmp/zt-screen-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return "offscreen";
    // Undecorated: as a window system without a window manager shows windows.
    const char* undecorated = std::getenv(kUndecoratedVariable);
    const std::string margins
        = undecorated && std::string(undecorated) == "1" ? "\"windowFrameMargins\":false," : "";
    const std::string json = "{" + margins
        + "\"screens\":[{\"name\":\"zt\",\"x\":0,\"y\":0,\"width\":" + std::to_string(screen.width())
        + ",\"height\":" + std::to_string(screen.height()) + ",\"logicalDpi\":96}]}";
    const bool written = ::write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
    ::close(fd);
    file = name;
    return written ? "offscreen:configfile=" + file : "offscreen";
}

}  // namespace

QApplication& qtApp(QSize screen)
{
    static int argc = 1;
    static char name[] = "zt-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [screen] {
        std::string file;
        const char* given = std::getenv("QT_QPA_PLATFORM");
        const std::string platform = given ? given : "offscreen";
        if (platform == "offscreen")
            ::setenv("QT_QPA_PLATFORM", offscreenWithScreen(screen, file).c_str(), 1);
        auto* created = new QApplication(argc, argv);
        // Programs the test starts get the platform as it was given.
        if (!file.empty()) {
            std::remove(file.c_str());
            ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        }
        platform::installQtPlatform();
        return created;
    }();
    return *app;
}

}  // namespace zt::test
