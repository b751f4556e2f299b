// How the exports place the dialogs: modes, names, positions, owners and the file list rectangles.
#include <memory>

#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/message_window.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tessel/funcdlg/func_dlg_base.h"
#include "tessel/funcdlg/func_dlg_openers.h"
#include "tessel/funcdlg/reg_file_list_dlg.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/qt_app.h"

namespace {

using namespace tessel::funcdlg;

// The host's window: parent and owner of the dialogs.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    // QWidget is the first base and is therefore complete when this pointer is handed to
    // MessageWindow.
    HostWindow() : platform::MessageWindow(this) {}
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }
};

// Calls the opener functions as a host program would, with window handles in place of pointers,
// and checks the dialogs they leave behind. Each test turns the returned handle back into a widget
// and compares its parent, owner, notify id, name and geometry. The host window is built first,
// because its handle is an argument of nearly every opener.
class FuncOpenersTest : public zt::test::SensorTest {
protected:
    FuncOpenersTest() : SensorTest([] { zt::test::qtApp(); }), host(std::make_unique<HostWindow>()), hostHandle(host->messageHandle())
    {
        host->resize(800, 600);
        host->show();
    }

    // Gives null when the handle's widget is not a function dialog, so the tests check the result
    // before using it.
    static FuncDlgBase* dialog(WindowHandle handle) { return dynamic_cast<FuncDlgBase*>(platform::widgetFromHandle(handle)); }

    // Must stay declared before hostHandle: members are initialized in this order, and the handle
    // is taken from the finished host.
    std::unique_ptr<HostWindow> host;
    WindowHandle hostHandle;
};

TEST_F(FuncOpenersTest, ModeOneMakesAChildUnlessTheListDialogHasAName)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 1\n");
    const std::string name = "gain";
    struct Case {
        const char* what;
        WindowHandle handle;
        bool child;
    };
    // All six dialogs are opened while this array is filled and stay open together. The checks
    // after the loop pick entries 0, 2 and 5 by index, so a new case belongs at the end.
    const Case cases[] = {
        {"ZTRegFuncCtl4 mode 1", openFuncCtl4(hostHandle, hostHandle, file, nullptr, 0, 1, 10, 20, 3), true},
        {"ZTRegFuncCtl4 mode 0", openFuncCtl4(hostHandle, hostHandle, file, nullptr, 0, 0, 10, 20, 3), false},
        {"ZTRegFuncCtl4a mode 1", openFuncCtl4(hostHandle, hostHandle, file, &name, 0, 1, 10, 20, 3), false},
        {"ZTRegFunc2Ctl4a mode 1", openSliderCtl4(hostHandle, hostHandle, file, &name, 0, 1, 10, 20, 3), true},
        {"ZTRegFunc3Ctl4a mode 1", openTreeCtl4(hostHandle, hostHandle, file, &name, 0, 1, 10, 20, 3), true},
        {"ZTRegFuncCtl_N", openFuncCtlN(hostHandle, hostHandle, file, 0, 0, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FuncDlgBase* d = dialog(c.handle);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(!d->isWindow(), c.child);
        EXPECT_EQ(d->owner(), hostHandle);
        EXPECT_EQ(d->notifyId(), 3);
    }
    // For the named list dialog the flag and the window state differ: it is a window of its own,
    // yet the flag says it is not top level.
    EXPECT_FALSE(dialog(cases[2].handle)->isTopLevelFlag()) << "the flag stays as mode 1 set it";
    EXPECT_EQ(dialog(cases[2].handle)->name(), "gain");
    EXPECT_EQ(dialog(cases[0].handle)->pos(), QPoint(10, 20));
    EXPECT_FALSE(dialog(cases[5].handle)->isVisible()) << "ZTRegFuncCtl_N does not show";
}

TEST_F(FuncOpenersTest, HostCommandOneReturnsToTheHomePosition)
{
    const std::string file = writeFile("f.txt", "@@ A\n");
    FuncDlgBase* d = dialog(openSliderCtl4(hostHandle, hostHandle, file, nullptr, 0, 0, 30, 40, 0));
    ASSERT_NE(d, nullptr);
    d->move(200, 200);
    platform::sendMessage(d->messageHandle(), FuncDlgCommand, 1, 0);
    // The opener's x and y became the home position, so command type 1 undoes the move to (200,
    // 200).
    EXPECT_EQ(d->pos(), QPoint(30, 40));
}

TEST_F(FuncOpenersTest, TopLevelListDialogAndTreeInTableLayout)
{
    const std::string file = writeFile("f.txt", "@@ A\n");
    FuncDlgBase* top = dialog(openFuncCtl(file));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->name(), "No Name");
    EXPECT_TRUE(top->isWindow());
    EXPECT_TRUE(top->isVisible());

    // A tree handle of 0 asks for a new dialog; passing the returned handle back in reuses that
    // dialog.
    const WindowHandle tree = openTreeEx(0, hostHandle, file, 0);
    ASSERT_NE(dialog(tree), nullptr);
    EXPECT_EQ(dialog(tree)->owner(), hostHandle);
    const std::string other = writeFile("g.txt", "@@ X\n@@ Y\n");
    EXPECT_EQ(openTreeEx(tree, hostHandle, other, 0), tree) << "an open dialog is pointed at the new file";
    EXPECT_EQ(dialog(tree)->file(), other);
    // The host's handle is valid but belongs to another kind of window, so nothing is opened and 0
    // comes back.
    EXPECT_EQ(openTreeEx(hostHandle, hostHandle, other, 0), 0u) << "a handle that is no tree dialog";
}

TEST_F(FuncOpenersTest, FileListRectangles)
{
    const WinRect rect{0, 0, 300, 200};
    auto* panel = dynamic_cast<CRegFileListDlg*>(platform::widgetFromHandle(openFileList(hostHandle, hostHandle, "a", &rect, 160, 5)));
    ASSERT_NE(panel, nullptr);
    // The panel hangs below the given rectangle: its top is the rectangle's bottom, 200, its width
    // 300 - 0, and its height the 160 passed in.
    EXPECT_EQ(panel->frameGeometry(), QRect(0, 200, 300, 160));
    EXPECT_EQ(panel->parentWidget(), host.get());
    EXPECT_EQ(panel->notifyId(), 5);

    auto* one = dynamic_cast<CRegFileListDlg*>(platform::widgetFromHandle(openFileList1(hostHandle, 0, "b", 5, 6, 250, 100, 20, 0)));
    ASSERT_NE(one, nullptr);
    // The two heights add up: 100 + 20 = 120.
    EXPECT_EQ(one->frameGeometry(), QRect(5, 6, 250, 120));

    const WinRect away{400, 300, 700, 500};
    auto* two = dynamic_cast<CRegFileListDlg*>(platform::widgetFromHandle(openFileList2(hostHandle, 0, "c", &away, 160, 0)));
    ASSERT_NE(two, nullptr);
    // (400, 500) is the left and bottom of the rectangle, where the placement rule of openFileList
    // would have put the panel.
    EXPECT_NE(two->geometry().topLeft(), QPoint(400, 500)) << "NWFileList2 does not move the panel";
}

}  // namespace
