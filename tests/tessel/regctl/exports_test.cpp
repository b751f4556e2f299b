// The library's exports as the host and the other libraries call them.
#include "tessel/lib/tessel_exports.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include "platform/qt/message_window.h"
#include "tests/support/opened_windows.h"
#include "tests/support/recording_target.h"
#include "tests/support/wait.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/regctl/regctl_fixture.h"

namespace {

// Calls the library's exported functions and checks the windows, files and messages that result.
// Window handles are turned back into widgets, and controls are found by their numeric object
// names. Menus and the modal dialog run their own event loops, so each test queues a zero timer
// before the call that blocks; the timer acts as the user and closes what was opened so that the
// call returns.
class TesselExportsTest : public zt::test::RegCtlTest {};

TEST_F(TesselExportsTest, ModelessRegisterControlShowsTheIdentifiedSensor)
{
    const WindowHandle a = ZTRegDBCtlMLD(0);
    const WindowHandle b = ZTRegDBCtlMLD(0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    QWidget* dialog = platform::widgetFromHandle(a);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "SimSensor");
    // Owner 0 gives a dialog without a parent, so nothing else closes or deletes it.
    EXPECT_EQ(dialog->parentWidget(), nullptr);
}

TEST_F(TesselExportsTest, ASampleOpensInAFunctionListDialogOwnedByTheRegisterControl)
{
    QWidget* dialog = platform::widgetFromHandle(ZTRegDBCtlMLD(0));
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeWidget*>("1008");
    ASSERT_NE(tree, nullptr);
    const auto found = tree->findItems("Output Size", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->scrollToItem(found.front());
    QString chosen;
    // Must be queued before the signal is emitted, because the menu runs inside the emit and the
    // timer fires there.
    QTimer::singleShot(0, [&chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT leaves only this lambda. The test itself stops at the check of chosen,
        // which then stays empty.
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == "Sample -QVGA") {
                chosen = action->text();
                action->trigger();
            }
        // Ends the menu even when no entry matched; otherwise the emit would not return.
        menu->close();
    });
    emit tree->customContextMenuRequested(tree->visualItemRect(found.front()).center());
    ASSERT_EQ(chosen, "Sample -QVGA");
    QWidget* sample = nullptr;
    // The sample has a parent but is a window of its own, so it is looked up among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "1000")
            sample = w;
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->windowTitle(), "SimSensorQVGA v1.0.6");
    // Both checks are needed: an embedded child would also have the dialog as its parent, but
    // would not be a window.
    EXPECT_TRUE(sample->isWindow());
    EXPECT_EQ(sample->parentWidget(), dialog) << "a top-level window owned by the register control";
    // Top Focus makes a dialog without a parent no child: used twice, it leaves the owner as it was.
    auto* functions = sample->findChild<QWidget*>("1005");
    ASSERT_NE(functions, nullptr);
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                if (action->text() == "Top Focus")
                    action->trigger();
            menu->close();
        });
        emit functions->customContextMenuRequested(QPoint(5, 5));
    }
    EXPECT_TRUE(sample->isWindow());
    EXPECT_EQ(sample->parentWidget(), dialog);
    // The work file is named after the database and the sample, SimSensor and QVGA, and holds the
    // sample's register lines.
    EXPECT_EQ(zt::test::readText(appFolder / "ZTWorking" / "FuncEx" / "SimSensorQVGA"),
              "42 3808 01\n42 3809 40\n42 380a 00\n42 380b f0\n99 320 240\n");

    // Closing the modeless register control only hides it: the sample window stays.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(sample->isVisible());
}

TEST_F(TesselExportsTest, ModalRegisterControlRunsUntilClosed)
{
    QString title;
    QTimer::singleShot(0, [&title] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        // The title is copied while the dialog is open, since the dialog may be gone once
        // ZTRegDBCtl returns.
        title = modal->windowTitle();
        modal->close();
    });
    ZTRegDBCtl();
    EXPECT_EQ(title, "SimSensor");
}

TEST_F(TesselExportsTest, OpenedAndClosedAtOnceLeavesOnlyTheCloseBroadcast)
{
    // Windows an earlier test of the process left open are not this call's.
    const zt::test::OpenedWindowsCloser windows;
    zt::test::RecordingTarget target;
    // The target is registered before the call so that it cannot miss the broadcast.
    const WindowHandle handle = platform::registerTarget(&target);
    ZTRegDBCtlMLD1(0);
    // The result of the wait is not used: if nothing arrives, the count of 0 fails the ASSERT
    // below.
    zt::test::pumpUntil([&] { return target.count() != 0; });
    // Unregistered before any check can leave the test, so no handle to the local target remains.
    platform::unregisterTarget(handle);
    ASSERT_EQ(target.count(), 1u);
    EXPECT_EQ(target.received()[0].wParam, 153u);
    EXPECT_EQ(target.received()[0].lParam, 153);
    for (const QPointer<QWidget>& w : windows.opened())
        ADD_FAILURE() << "left showing: " << w->windowTitle().toStdString();
}

TEST_F(TesselExportsTest, ClassifiesRegisterTables)
{
    // The export returns plain numbers: 0 for no head, 1 for functions, 2 for a slider, 3 for
    // ranges. In the third case the slider mark wins over a range head; in the last, two range
    // heads outnumber one plain head.
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {"42 3808 02\n", 0},
        {"@@ VGA\n42 3808 02\n@@ QVGA\n42 3808 01\n", 1},
        {";SL gain\n@@Gain 1 255\n", 2},
        {"@@Gain 1 255\n42 350a 10\n@@Exposure 1 4095\n@@Plain\n", 3},
    };
    for (const auto& c : cases) {
        const auto path = env.root() / "table.txt";
        zt::test::writeText(path, c.text);
        EXPECT_EQ(ChekRegTableType(path.string()), c.type) << c.text;
    }
    EXPECT_EQ(ChekRegTableType((env.root() / "missing.txt").string()), -1);
}

}  // namespace
