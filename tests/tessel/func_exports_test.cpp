// The function dialog and file list exports of libtessel.so, called as the host calls them.
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/message_window.h"
#include "tessel/lib/tessel_exports.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"
#include "tests/support/window_framed.h"

namespace {

class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : platform::MessageWindow(this) {}
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        return received.handleMessage(msg, wParam, lParam);
    }
    zt::test::RecordingTarget received;
};

class FuncExportsTest : public zt::test::SensorTest {
protected:
    FuncExportsTest() : SensorTest([] { zt::test::qtApp(); }), host(std::make_unique<HostWindow>())
    {
        host->resize(800, 600);
        host->show();
    }
    static QWidget* window(WindowHandle handle) { return platform::widgetFromHandle(handle); }

    std::unique_ptr<HostWindow> host;
};

TEST_F(FuncExportsTest, NamedListDialogStaysTopLevelTheOthersBecomeChildren)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 1\n");
    const WindowHandle parent = host->messageHandle();
    QWidget* list = window(ZTRegFuncCtl4a(parent, parent, file, "n", 1, 1, 5, 5, 0));
    QWidget* slider = window(ZTRegFunc2Ctl4a(parent, parent, file, "n", 1, 1, 5, 5, 0));
    QWidget* tree = window(ZTRegFunc3Ctl4a(parent, parent, file, "n", 1, 1, 5, 5, 0));
    ASSERT_TRUE(list && slider && tree);
    EXPECT_TRUE(list->isWindow());
    EXPECT_FALSE(slider->isWindow());
    EXPECT_FALSE(tree->isWindow());
    EXPECT_EQ(list->objectName(), "1000");
    EXPECT_EQ(slider->objectName(), "1006");
    EXPECT_EQ(tree->objectName(), "1007");
}

TEST_F(FuncExportsTest, ListDialogSendsItsChapterAndNotifiesItsOwner)
{
    setReg(0x350A, 0x11);
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 1\n@@ B\n42 350a 2\n");
    const TesselRect rect{10, 10, 330, 210};
    const WindowHandle handle = ZTRegFuncCtl5(0, host->messageHandle(), file, 1, 0, &rect, 9);
    QWidget* dialog = window(handle);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    EXPECT_EQ(dialog->pos(), QPoint(10, 10));
    EXPECT_EQ(dialog->frameGeometry().size(), QSize(320, 200));
    auto* functions = dialog->findChild<QTreeWidget*>("1005");
    ASSERT_EQ(functions->topLevelItemCount(), 2);
    emit functions->itemDoubleClicked(functions->topLevelItem(1), 0);
    EXPECT_EQ(reg(0x350A), 2);
    platform::sendMessage(handle, platform::WM_CLOSE, 0, 0);
    ASSERT_EQ(host->received.count(), 1u);
    EXPECT_EQ(host->received.received()[0].msg, 0x412u);
    EXPECT_EQ(host->received.received()[0].wParam, 9u);
}

TEST_F(FuncExportsTest, FileListUnderItsRectangleTakesTheNamedFile)
{
    const TesselRect rect{0, 0, 300, 200};
    const WindowHandle panel = NWFileList(host->messageHandle(), 0, "exports", &rect, 160, 0);
    ASSERT_NE(window(panel), nullptr);
    EXPECT_EQ(window(panel)->geometry(), QRect(0, 200, 300, 160));
    SetFileListName(writeFile("g.set", "@@ A\n"));
    platform::sendMessage(panel, 0x40A, 0, 0);
    auto* list = window(panel)->findChild<QTreeWidget*>("1001");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "g");
}

TEST_F(FuncExportsTest, BarsAndTreeInTableLayout)
{
    writeFile("gain.cfg", "@@ x1\n42 350a 10\n@@ x2\n42 350a 20\n");
    QWidget* bars = window(ZTRegFunc4Ctl_N(host->messageHandle(), 0, folder.string(), 0, 0));
    ASSERT_NE(bars, nullptr);
    EXPECT_FALSE(bars->isWindow());
    EXPECT_NE(bars->findChild<QWidget*>("16"), nullptr);

    const std::string file = writeFile("t.fn", "@@ A\n");
    const WindowHandle tree = ZTRegFuncCtlEx(0, host->messageHandle(), file, 0);
    ASSERT_NE(window(tree), nullptr);
    EXPECT_EQ(ZTRegFuncCtlEx(tree, host->messageHandle(), writeFile("u.fn", "@@ B\n@@ C\n"), 0), tree);
    EXPECT_EQ(window(tree)->findChild<QTreeWidget*>("1039")->topLevelItemCount(), 2);
}

}  // namespace
