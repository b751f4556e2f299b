// libtabrin.so's export and the host calling it: a sample panel opened from zthost's menu works the
// simulated sensor.
#include <string>

#include <QListWidget>
#include <QSlider>
#include <QTest>

#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "platform/qt/message_window.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/tabrin/ui/panel_window_fixture.h"

extern "C" platform::WindowHandle OpenTabrin(platform::WindowHandle, platform::WindowHandle, std::string);

namespace tabrin::test {
namespace {

using ExportTest = PanelWindowTest;

TEST_F(ExportTest, OpensAHiddenPanelOrNothing)
{
    const platform::WindowHandle panel = OpenTabrin(0, 0, samplePanel("sim_sensor_view.zts"));
    ASSERT_NE(panel, 0u);
    QWidget* window = platform::widgetFromHandle(panel);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(OpenTabrin(0, 0, (folder / "missing.zts").string()), 0u);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(ExportTest, HostOpensASamplePanelThatDrivesTheSensor)
{
    setReg(0x350A, 16);
    const host::LibrarySet libraries(platform::programDir());
    ASSERT_TRUE(libraries.loaded("libtabrin.so")) << libraries.problem("libtabrin.so");
    host::HostWindow host(libraries);
    zt::test::FileDialogRecorder files;
    files.answer(QString::fromStdString(samplePanel("sim_sensor_tuning.zts")));
    ASSERT_TRUE(host.callExport("OpenTabrin"));
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_TRUE(files.requests()[0].directory.endsWith("/panels"));

    QWidget* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "102" && w->isVisible())
            panel = w;
    }
    ASSERT_NE(panel, nullptr);
    auto* slider = panel->findChild<QSlider*>("1552");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 16);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_GT(slider->value(), 16);
    EXPECT_EQ(reg(0x350A), slider->value());
    auto* lines = panel->findChild<QListWidget*>();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->item(0)->text().left(8), "gain 16,");
}

}  // namespace
}  // namespace tabrin::test
