// The virtual camera opened from the host program on the simulated sensor: the property frame of
// its class objects switches the sensor mode.
#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/settings.h"
#include "plinth/plinth.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Only a dialog that is on screen counts, so one that is already closed but not yet deleted is
// passed over. The pointer is borrowed, and null means no such frame is showing.
QDialog* propertyFrame()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == "ZT Ozar Camera Properties" && d->isVisible())
            return d;
    return nullptr;
}

// The search starts at the first row and stops at the first hit. The whole text has to match, so a
// line that merely contains the wanted words does not count.
bool listHas(const host::HostWindow& window, const QString& line)
{
    const QAbstractItemModel& lines = *window.statusList()->model();
    return !lines.match(lines.index(0, 0), Qt::DisplayRole, line, 1, Qt::MatchExactly).isEmpty();
}

TEST(VisperaInHost, PropertyFrameSwitchesTheSensorMode)
{
    // Locals go in reverse order: the window before the library set it was built on, and the test
    // environment last of all.
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    zt::test::qtApp();
    const fs::path db = env.root() / "ztdb";
    fs::create_directories(db);
    fs::copy_file(fs::path(ZT_SOURCE_DIR) / "data" / "ZTDB" / "SimSensor.ztd", db / "SimSensor.ztd");
    platform::RegistryKey key("Software\\Velkaro App\\ZTDB");
    key.setString("ZTDB Dir", db.string());
    key.setString("Misc Dir", (env.root() / "work").string());

    // The link resolves to the running test binary, so the libraries are looked up beside it
    // whatever the current directory is.
    const host::LibrarySet libraries(fs::read_symlink("/proc/self/exe").parent_path());
    ASSERT_TRUE(libraries.loaded("libvispera.so")) << libraries.problem("libvispera.so");
    host::HostWindow window(libraries);
    ASSERT_TRUE(window.callExport("DllGetClassObject"));
    EXPECT_TRUE(listHas(window, "ZT Ozar Camera Property page opened"));
    QDialog* frame = propertyFrame();
    ASSERT_NE(frame, nullptr);
    auto* combo = frame->findChild<QComboBox*>("201");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    QPushButton* apply = frame->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    EXPECT_FALSE(apply->isEnabled());

    // Two steps down lead from the first entry to the third, whose format value 2 is read back
    // from 0x4300 below.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(apply->isEnabled()) << "the page told its frame it is dirty";
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());
    // 0x40 is the low byte of the new width: 320 is 0x140.
    EXPECT_EQ(ReadRBUS(0x43, 0x3809), 0x40);
    EXPECT_EQ(ReadRBUS(0x43, 0x4300), 0x02);

    QTest::keyClick(combo, Qt::Key_Up);  // mode 2, taken by OK
    QTest::mouseClick(frame->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(ReadRBUS(0x43, 0x4300), 0x01);
    // An object given to deleteLater goes only when its DeferredDelete event is delivered. No
    // event loop runs in this test, so the events are delivered by hand, before the library is
    // asked whether objects are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(propertyFrame(), nullptr);
    ASSERT_TRUE(window.callExport("DllCanUnloadNow"));
    EXPECT_TRUE(listHas(window, "DllCanUnloadNow() = 0 (0x0)")) << "the frame gave its objects back";
}

}  // namespace
