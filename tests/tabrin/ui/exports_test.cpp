// libtabrin.so's export and the host calling it: a sample panel opened from zthost's menu works the
// simulated sensor, and a register table goes to libtessel.so's table dialog beside the library.
#include <string>

#include <QListWidget>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "platform/qt/message_window.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/recording_target.h"
#include "tests/tabrin/ui/panel_window_fixture.h"

// C linkage keeps the parameter types out of the symbol name, so this hand-written signature must
// match the export: a mismatch would still link and go wrong only at the call. The arguments are
// the previous window, the host's window and the file to open.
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
    // A missing file gives 0 without a message box, so the return value is all the caller has to
    // go by.
    EXPECT_EQ(OpenTabrin(0, 0, (folder / "missing.zts").string()), 0u);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(ExportTest, HostOpensASamplePanelThatDrivesTheSensor)
{
    // Set before the panel opens, so that a slider at 16 shows the panel has read the sensor.
    setReg(0x350A, 16);
    const host::LibrarySet libraries(platform::programDir());
    ASSERT_TRUE(libraries.loaded("libtabrin.so")) << libraries.problem("libtabrin.so");
    host::HostWindow host(libraries);
    // callExport() is given no file name: the path comes from a file dialog, which the recorder
    // answers, so the answer has to be in place before the call.
    zt::test::FileDialogRecorder files;
    files.answer(QString::fromStdString(samplePanel("sim_sensor_tuning.zts")));
    ASSERT_TRUE(host.callExport("OpenTabrin"));
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_TRUE(files.requests()[0].directory.endsWith("/panels"));

    QWidget* panel = nullptr;
    // callExport() hands no window handle back, so the panel is looked up by object name among the
    // top-level windows. Requiring it to be visible also checks that the host has shown it.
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
    // The size of a page step is left open; what counts is that the register follows the slider.
    EXPECT_GT(slider->value(), 16);
    EXPECT_EQ(reg(0x350A), slider->value());
    auto* lines = panel->findChild<QListWidget*>();
    ASSERT_NE(lines, nullptr);
    // Item 0 was written before the key press and so still says 16. Only its first 8 characters
    // are compared, as this test does not set the exposure that follows them.
    EXPECT_EQ(lines->item(0)->text().left(8), "gain 16,");
}

// Double-clicks a chapter of the table dialog's tree, which sends it to the sensor.
void sendChapter(QWidget* dialog, int row)
{
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    auto* tree = dialog->findChild<QTreeWidget*>("1039");
    ASSERT_NE(tree, nullptr);
    ASSERT_LT(row, tree->topLevelItemCount());
    QTreeWidgetItem* item = tree->topLevelItem(row);
    tree->setCurrentItem(item);
    // visualItemRect() is in viewport coordinates, so the clicks go to the viewport and not to the
    // tree.
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(ExportTest, RegisterTableOpensTheTableDialogWhoseChaptersReachTheSensor)
{
    setReg(0x350A, 1);
    zt::test::RecordingTarget host;
    const platform::WindowHandle hostHandle = platform::registerTarget(&host);
    // An "@@" line starts a chapter, which becomes a row of the tree. The numbers below it are
    // device, register and value in hexadecimal, so row 0 writes 0x11 to 0x350A and row 1 writes
    // 0x33.
    const std::string table = writePanel("gain.txt", "@@ Gain low\n42 350A 11\n@@ Gain high\n42 350A 33\n");
    const std::string ranges = writePanel("ranges.txt", "@@ Exposure 16 32\n42 3502 20\n");

    const platform::WindowHandle dialog = OpenTabrin(0, hostHandle, table);
    ASSERT_NE(dialog, 0u);
    QWidget* window = platform::widgetFromHandle(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "1007");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes.texts().empty());
    sendChapter(window, 1);
    EXPECT_EQ(reg(0x350A), 0x33);
    sendChapter(window, 0);
    EXPECT_EQ(reg(0x350A), 0x11);

    // Handed back as "previous", the same dialog shows the next table.
    EXPECT_EQ(OpenTabrin(dialog, hostHandle, ranges), dialog);
    // One chapter and not three: the second table replaces the first instead of being added to it.
    EXPECT_EQ(window->findChild<QTreeWidget*>("1039")->topLevelItemCount(), 1);
    sendChapter(window, 0);
    EXPECT_EQ(reg(0x3502), 0x20);

    // Closing tells its owner, the host.
    platform::sendMessage(dialog, platform::WM_CLOSE, 0, 0);
    QCoreApplication::processEvents();
    // processEvents() can leave deletions made with deleteLater() pending, so they are flushed by
    // hand before the handle is checked below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(host.count(), 1u);
    EXPECT_EQ(host.received()[0].msg, 0x40Fu);
    EXPECT_EQ(host.received()[0].wParam, 153u);

    // The host hands the closed dialog back: a new one opens for the table.
    ASSERT_FALSE(platform::isWindow(dialog));
    const platform::WindowHandle reopened = OpenTabrin(dialog, hostHandle, table);
    ASSERT_NE(reopened, 0u);
    ASSERT_NE(platform::widgetFromHandle(reopened), nullptr);
    // The register still holds 0x11 from the first dialog, so 0x33 has to come from the reopened
    // one.
    sendChapter(platform::widgetFromHandle(reopened), 1);
    EXPECT_EQ(reg(0x350A), 0x33);
    // The handle must go before the local target it refers to is destroyed.
    platform::unregisterTarget(hostHandle);
}

TEST_F(ExportTest, PanelHandedBackForATableMakesWayForANewTableDialog)
{
    const platform::WindowHandle panel = OpenTabrin(0, 0, samplePanel("sim_sensor_view.zts"));
    ASSERT_NE(panel, 0u);
    // A panel opens hidden, so without this the visibility check below would pass even if nothing
    // had closed it.
    platform::widgetFromHandle(panel)->show();
    const std::string table = writePanel("gain.txt", "@@ Gain\n42 350A 44\n");
    const platform::WindowHandle dialog = OpenTabrin(panel, 0, table);
    ASSERT_NE(dialog, 0u);
    EXPECT_NE(dialog, panel);
    EXPECT_FALSE(platform::widgetFromHandle(panel)->isVisible());
    QWidget* window = platform::widgetFromHandle(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "1007");
    sendChapter(window, 0);
    EXPECT_EQ(reg(0x350A), 0x44);
}

}  // namespace
}  // namespace tabrin::test
