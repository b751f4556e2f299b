// The function dialog and file list exports of libtessel.so, called as the host calls them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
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

// Opens the function dialogs and the file list through the exported calls and inspects the widgets
// behind the returned handles. The fixture shows a HostWindow whose handle serves as parent or
// owner, and messages sent to it end up in its RecordingTarget. Tests drive a dialog by emitting a
// widget's signal or sending a window message, then check register values, recorded messages or
// list contents. window() converts a handle back to its widget for these checks.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    // QWidget is the first base, so it is already constructed when MessageWindow receives this
    // pointer.
    HostWindow() : platform::MessageWindow(this) {}
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        // The recorder's result goes back to the sender as the window's own answer.
        return received.handleMessage(msg, wParam, lParam);
    }
    zt::test::RecordingTarget received;
};

class FuncExportsTest : public zt::test::SensorTest {
protected:
    // The base is constructed before host, and its argument sets up the application. A QWidget
    // cannot be created without one.
    FuncExportsTest() : SensorTest([] { zt::test::qtApp(); }), host(std::make_unique<HostWindow>())
    {
        host->resize(800, 600);
        // A child widget counts as visible only while its parent is shown, so the visibility
        // checks depend on this.
        host->show();
    }
    static QWidget* window(WindowHandle handle) { return platform::widgetFromHandle(handle); }

    // Deleting the host also deletes the dialogs that became its Qt children.
    std::unique_ptr<HostWindow> host;
};

TEST_F(FuncExportsTest, NamedListDialogStaysTopLevelTheOthersBecomeChildren)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 1\n");
    const WindowHandle parent = host->messageHandle();
    // The three calls take identical arguments, so the difference in window type comes from the
    // export alone.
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

// Records every widget hidden while it lives.
class HideRecorder : public QObject {
public:
    // A filter on the application object sees events before the widgets they are meant for, so the
    // recorder need not know the dialog beforehand.
    HideRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    ~HideRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool hid(const QWidget* widget) const
    {
        // A QPointer clears itself when its widget is destroyed, so a new dialog at a reused
        // address is not mistaken for one hidden earlier.
        for (const QPointer<QWidget>& w : hidden_)
            if (w == widget)
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType())
            hidden_.push_back(static_cast<QWidget*>(watched));
        // Returning false lets the event go on to its widget; the recorder only watches.
        return false;
    }

private:
    std::vector<QPointer<QWidget>> hidden_;
};

// A window hidden right after it was shown may never reach the screen: a window manager still
// mapping the first showing can take the hiding for the last word (fluxbox then withdraws it). Each
// export shows its dialog once, in its final form, in either mode.
TEST_F(FuncExportsTest, DialogsShowOnceWithoutBeingHiddenOnTheWay)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 1\n");
    using Open = std::function<WindowHandle(WindowHandle parent, int mode)>;
    // The wrappers bring exports with different parameter lists to one signature, so one loop
    // covers both modes.
    const struct {
        const char* name;
        Open open;
    } cases[] = {
        {"ZTRegFuncCtl4a",
            [&](WindowHandle p, int mode) { return ZTRegFuncCtl4a(p, p, file, "n", 1, mode, 5, 5, 0); }},
        {"ZTRegFuncCtl4",
            [&](WindowHandle p, int mode) { return ZTRegFuncCtl4(p, p, file, 1, mode, 5, 5, 0); }},
        {"ZTRegFunc2Ctl4a",
            [&](WindowHandle p, int mode) { return ZTRegFunc2Ctl4a(p, p, file, "n", 1, mode, 5, 5, 0); }},
        {"ZTRegFunc3Ctl4a",
            [&](WindowHandle p, int mode) { return ZTRegFunc3Ctl4a(p, p, file, "n", 1, mode, 5, 5, 0); }},
    };
    for (const auto& c : cases)
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            // The recorder must exist before the dialog opens, as the hiding it looks for would
            // happen inside the call.
            const HideRecorder recorder;
            QWidget* dialog = window(c.open(host->messageHandle(), mode));
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(recorder.hid(dialog));
            delete dialog;
        }
}

TEST_F(FuncExportsTest, ListDialogSendsItsChapterAndNotifiesItsOwner)
{
    // Neither chapter writes 0x11, so reading 2 later proves that the second chapter was sent.
    setReg(0x350A, 0x11);
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 1\n@@ B\n42 350a 2\n");
    // The rectangle gives edges, not a size: 330 - 10 = 320 wide and 210 - 10 = 200 high, measured
    // over the window frame.
    const TesselRect rect{10, 10, 330, 210};
    const WindowHandle handle = ZTRegFuncCtl5(0, host->messageHandle(), file, 1, 0, &rect, 9);
    QWidget* dialog = window(handle);
    ASSERT_NE(dialog, nullptr);
    // The frame's size is known only once the window manager has decorated the window, so the
    // geometry checks wait for it.
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    EXPECT_EQ(dialog->pos(), QPoint(10, 10));
    EXPECT_EQ(dialog->frameGeometry().size(), QSize(320, 200));
    auto* functions = dialog->findChild<QTreeWidget*>("1005");
    ASSERT_EQ(functions->topLevelItemCount(), 2);
    // Item 1 is title B, whose line writes 2.
    emit functions->itemDoubleClicked(functions->topLevelItem(1), 0);
    EXPECT_EQ(reg(0x350A), 2);
    platform::sendMessage(handle, platform::WM_CLOSE, 0, 0);
    // Exactly one message means that opening the dialog and sending a chapter did not notify the
    // owner; closing did. Its wParam is the 9 passed as the last argument on opening.
    ASSERT_EQ(host->received.count(), 1u);
    EXPECT_EQ(host->received.received()[0].msg, 0x412u);
    EXPECT_EQ(host->received.received()[0].wParam, 9u);
}

TEST_F(FuncExportsTest, FileListUnderItsRectangleTakesTheNamedFile)
{
    const TesselRect rect{0, 0, 300, 200};
    const WindowHandle panel = NWFileList(host->messageHandle(), 0, "exports", &rect, 160, 0);
    ASSERT_NE(window(panel), nullptr);
    // The panel starts at the rectangle's bottom edge, y = 200, takes its width of 300 and gets
    // its height from the 160 argument.
    EXPECT_EQ(window(panel)->geometry(), QRect(0, 200, 300, 160));
    // SetFileListName takes no handle, so the name is set first and the 0x40A message then makes
    // this panel take it.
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
    // Passing an existing tree handle reuses that window: the same handle comes back, and the list
    // holds only B and C, not the earlier A.
    EXPECT_EQ(ZTRegFuncCtlEx(tree, host->messageHandle(), writeFile("u.fn", "@@ B\n@@ C\n"), 0), tree);
    EXPECT_EQ(window(tree)->findChild<QTreeWidget*>("1039")->topLevelItemCount(), 2);
}

}  // namespace
