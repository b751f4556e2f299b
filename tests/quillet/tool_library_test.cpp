// libquillet.so as a host loads it: the exports open the tool window, show it again with another
// file, and the close notice reaches the host window.
#include <memory>
#include <string>

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/core/process.h"
#include "platform/qt/message_window.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"

namespace {

using platform::WindowHandle;
using Open = WindowHandle (*)(WindowHandle, WindowHandle, std::string, int);
using OpenEx = WindowHandle (*)(WindowHandle, WindowHandle, std::string, int, int);

// As in the host, the library stays loaded to the end of the process: its windows live as long.
const platform::Module* loadLibrary()
{
    static const std::unique_ptr<platform::Module>* kept =
        new std::unique_ptr<platform::Module>(platform::Module::load(zt::test::builtFile("libquillet.so")));
    return kept->get();
}

class QuilletLibrary : public zt::test::BrokerTest {};

TEST_F(QuilletLibrary, ExportsOpenShowAgainAndNotifyTheHost)
{
    zt::test::qtApp();
    zt::test::MessageBoxRecorder boxes;
    const platform::Module* library = loadLibrary();
    ASSERT_NE(library, nullptr) << platform::lastModuleError();
    const auto open = library->function<Open>("ZTDSTessel");
    const auto openEx = library->function<OpenEx>("ZTDSTesselEx");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(openEx, nullptr);
    EXPECT_EQ(library->symbol("_ZN7quillet14OpenScriptToolEmmRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"),
              nullptr)
        << "only the exports are visible";

    zt::test::RecordingTarget hostTarget;
    const WindowHandle host = platform::registerTarget(&hostTarget);
    const WindowHandle tool = open(0, host, "NULL", 1);
    ASSERT_NE(tool, 0u);
    QWidget* window = platform::widgetFromHandle(tool);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "ZTScript [Ver 1.1.2]");

    const std::string script = std::string(ZT_SOURCE_DIR) + "/data/scripts/sim_sensor.ztt";
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(openEx(tool, host, script, 3, 1), tool);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "ZTScript[V1.2.4] - " + script);
    window->close();

    platform::dispatchPendingMessages();
    QApplication::processEvents();
    int notices = 0;
    for (const auto& m : hostTarget.received())
        notices += m.msg == 0x40F && m.wParam == 153 && m.lParam == 0;
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(boxes.texts().empty());
    platform::unregisterTarget(host);
}

TEST_F(QuilletLibrary, NoWindowWithoutAnApplicationThread)
{
    // The application an earlier test made lives to the end of the process.
    zt::test::inFreshProcess([] {
        const platform::Module* library = loadLibrary();
        ASSERT_NE(library, nullptr) << platform::lastModuleError();
        EXPECT_EQ(library->function<Open>("ZTDSTessel")(0, 0, "NULL", 1), 0u);
    });
}

}  // namespace
