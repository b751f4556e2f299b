// The library's exports: each call a new top-level dialog and its handle, destroyed once closed.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "pictal/anti_shake_dlg.h"
#include "platform/core/messages.h"
#include "platform/qt/message_window.h"
#include "tessel/lib/tessel_exports.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/pictal/ui/docked_panel.h"
#include "tests/support/opened_windows.h"
#include "tests/support/qt_app.h"

using platform::WindowHandle;

extern "C" {
WindowHandle ZT5230AntiShake(WindowHandle, std::string, std::string);
WindowHandle ZT4120WndCtl2(WindowHandle, std::string, std::string);
WindowHandle ZT4120RegChkCtl(WindowHandle, std::string, std::string);
WindowHandle ZT4120WndCtl(WindowHandle, int);
WindowHandle ZT4120LENSCtl(WindowHandle, std::string, std::string);
WindowHandle ZT4120AWBCtl(WindowHandle, std::string);
WindowHandle ZT4120GamCtl(WindowHandle, std::string);
WindowHandle ZT4120GamCtl2(WindowHandle, std::string, std::string);
WindowHandle ZT4120MTXCtl(WindowHandle, std::string, std::string);
WindowHandle ZTTest(WindowHandle);
WindowHandle ZTTest1(WindowHandle);
WindowHandle ZTTest2(WindowHandle);
}

namespace {

class ExportsTest : public zt::test::SensorTest {
protected:
    ExportsTest() : SensorTest([] { zt::test::qtApp(); }) {}

    // The handles of the register file list panels (template 1005) open now.
    static std::set<WindowHandle> panels()
    {
        std::set<WindowHandle> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<platform::MessageWindow*>(w); window && w->objectName() == "1005")
                found.insert(window->messageHandle());
        return found;
    }

private:
    zt::test::OpenedWindowsCloser closer_;
};

TEST_F(ExportsTest, EveryCallMakesANewTopLevelDialog)
{
    QWidget parent;
    const std::string file = writeFile("check.txt", "43 0 0\n");
    const WindowHandle a = ZT4120RegChkCtl(1234, file, "");
    const WindowHandle b = ZT4120RegChkCtl(0, file, "");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    QWidget* dialog = platform::widgetFromHandle(a);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Register Check 0.0.1");

    const WindowHandle w1 = ZT4120WndCtl(0, 1280), w2 = ZT4120WndCtl(0, 0);
    ASSERT_NE(w1, 0u);
    ASSERT_NE(w2, 0u);
    EXPECT_EQ(platform::widgetFromHandle(w1)->windowTitle(), "ZT Window Control 1.1");
    EXPECT_NE(ZT4120LENSCtl(0, path("lens.cfg"), folder.string() + "/"), 0u);
}

TEST_F(ExportsTest, TwoWhiteBalanceCallsWithOneFileGiveTwoWindows)
{
    const std::string cfg = writeFile("awb.cfg", "b 5100 ff 0\n");
    const WindowHandle a = ZT4120AWBCtl(0, cfg), b = ZT4120AWBCtl(0, cfg);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::widgetFromHandle(b)->windowTitle(), "ZT AWB Control 1.2.3");
}

TEST_F(ExportsTest, GammaExportsOpenTheGammaDialog)
{
    const std::string cfg = writeFile("gamma.cfg", "1 5401 ff 0\n");
    const WindowHandle a = ZT4120GamCtl2(0, cfg, folder.string() + "/");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(platform::widgetFromHandle(a)->windowTitle(), "ZT Gamma 1.2.2");
    EXPECT_TRUE(std::filesystem::exists(folder / "GamEx.ogg")) << "the example table in the given folder";
}

TEST_F(ExportsTest, MatrixExportsOpenTheColourMatrixDialogEvenWithoutItsTestFile)
{
    // The dialog writes its derived correction into the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const WindowHandle m = ZT4120MTXCtl(0, writeFile("cmat.cfg", "0 5300 ff 0\n"), folder.string() + "/");
    ASSERT_NE(m, 0u);
    EXPECT_EQ(platform::widgetFromHandle(m)->windowTitle(), "ZT Color Matrix Ctrl Oct.18,09");
    EXPECT_TRUE(boxes.texts().empty());
    for (auto* test : {&ZTTest, &ZTTest1, &ZTTest2}) {
        const WindowHandle t = test(4321);
        ASSERT_NE(t, 0u);
        EXPECT_EQ(platform::widgetFromHandle(t)->windowTitle(), "ZT Color Matrix Ctrl Oct.18,09");
        EXPECT_EQ(platform::widgetFromHandle(t)->parentWidget(), nullptr);
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>(3, "Can not find CFG file"));
    std::filesystem::current_path(previous);
}

TEST_F(ExportsTest, TheRegisterLibrarysFileListNameReachesTheGammaDialogsPanel)
{
    const std::set<WindowHandle> before = panels();
    // The dialog writes its example table into the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const WindowHandle gamma = ZT4120GamCtl(0, writeFile("gamma.cfg", "1 5401 ff 0\n"));
    std::filesystem::current_path(previous);
    ASSERT_NE(gamma, 0u);
    std::set<WindowHandle> docked = panels();
    for (WindowHandle old : before)
        docked.erase(old);
    ASSERT_EQ(docked.size(), 1u) << "the gamma dialog docks one panel";
    const WindowHandle panel = *docked.begin();

    // Named through libtessel.so's own export, as a host or the register control would.
    const std::string file = writeFile("named.txt", "42 5401 10 ff\n");
    SetFileListName(file);
    platform::sendMessage(panel, 0x40A, 0, 0);
    EXPECT_EQ(zt::test::panelTopName(panel), "named");

    platform::widgetFromHandle(gamma)->close();
    EXPECT_EQ(zt::test::storedPanelFile("ZT4120GAMFileList", 0), file) << "closing the dialog closed its panel";
}

std::string sampleFile(const std::string& name)
{
    return std::string(ZT_SOURCE_DIR) + "/data/pictal/" + name;
}

// One export on the sample files, with the template of the dialog it opens and whether the window whose
// handle it is given owns the dialog.
struct ExportCase {
    const char* name;
    int dialogTemplate;
    std::function<WindowHandle(WindowHandle parent, const std::string& folder)> call;
    bool ownedByParent = false;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

const ExportCase kExports[] = {
    {"ZT5230AntiShake", 2003, [](WindowHandle p, const std::string& f) { return ZT5230AntiShake(p, "", f); }},
    {"ZT4120AWBCtl", 135,
     [](WindowHandle p, const std::string&) { return ZT4120AWBCtl(p, sampleFile("SimAWB.cfg")); }},
    {"ZT4120GamCtl", 2000,
     [](WindowHandle p, const std::string&) { return ZT4120GamCtl(p, sampleFile("SimGamma.cfg")); }},
    {"ZT4120GamCtl2", 2000,
     [](WindowHandle p, const std::string& f) { return ZT4120GamCtl2(p, sampleFile("SimGamma.cfg"), f); }},
    {"ZT4120LENSCtl", 141,
     [](WindowHandle p, const std::string& f) { return ZT4120LENSCtl(p, sampleFile("SimLens.cfg"), f); }},
    {"ZT4120MTXCtl", 136,
     [](WindowHandle p, const std::string& f) { return ZT4120MTXCtl(p, sampleFile("SimCMat.cfg"), f); }},
    {"ZT4120RegChkCtl", 2002,
     [](WindowHandle p, const std::string&) { return ZT4120RegChkCtl(p, sampleFile("SimRegCheck.txt"), ""); }},
    {"ZT4120WndCtl", 2001, [](WindowHandle p, const std::string&) { return ZT4120WndCtl(p, 1280); }, true},
    {"ZT4120WndCtl2", 2001,
     [](WindowHandle p, const std::string&) { return ZT4120WndCtl2(p, sampleFile("SimWindow.cfg"), ""); }, true},
    {"ZTTest", 136, [](WindowHandle p, const std::string&) { return ZTTest(p); }},
    {"ZTTest1", 136, [](WindowHandle p, const std::string&) { return ZTTest1(p); }},
    {"ZTTest2", 136, [](WindowHandle p, const std::string&) { return ZTTest2(p); }},
};

// Records, in order, the top-level windows handed to the window system and taken back, by the
// template id of their widget.
class NativeShows : public QObject {
public:
    NativeShows() { qApp->installEventFilter(this); }
    ~NativeShows() override { qApp->removeEventFilter(this); }
    NativeShows(const NativeShows&) = delete;
    NativeShows& operator=(const NativeShows&) = delete;

    std::vector<std::string> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWindowType())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == watched)
                    seen.push_back(
                        (event->type() == QEvent::Show ? "show " : "hide ") + w->objectName().toStdString());
        return false;
    }
};

// A docking dialog's panel goes to the window system once, right after its dialog, and owned by it.
// Shown and taken back at once, a window manager may never frame it again; owned by none, it falls
// under the host while its dialog stays above it, and is offered as a window of its own.
TEST_F(ExportsTest, ADockedPanelGoesToTheWindowSystemOnceAfterItsDialogOwnedByIt)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string presets = folder.string() + "/";
    const std::pair<std::string, std::function<WindowHandle()>> docking[] = {
        {"136", [&] { return ZT4120MTXCtl(0, sampleFile("SimCMat.cfg"), presets); }},
        {"2000", [&] { return ZT4120GamCtl2(0, sampleFile("SimGamma.cfg"), presets); }},
    };
    for (const auto& [id, call] : docking) {
        SCOPED_TRACE(id);
        const std::set<WindowHandle> before = panels();
        std::vector<std::string> seen;
        WindowHandle handle = 0;
        {
            NativeShows shows;
            handle = call();
            seen = shows.seen;
        }
        QWidget* dialog = platform::widgetFromHandle(handle);
        ASSERT_NE(dialog, nullptr);
        std::set<WindowHandle> docked = panels();
        for (WindowHandle old : before)
            docked.erase(old);
        ASSERT_EQ(docked.size(), 1u);
        QWidget* panel = platform::widgetFromHandle(*docked.begin());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        EXPECT_EQ(seen, (std::vector<std::string>{"show " + id, "show 1005"}));
        ASSERT_NE(panel->windowHandle(), nullptr);
        EXPECT_EQ(panel->windowHandle()->transientParent(), dialog->windowHandle());
        dialog->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !platform::isWindow(handle); }, 5000));
    }
    std::filesystem::current_path(previous);
}

class ExportLifetime : public ExportsTest, public ::testing::WithParamInterface<ExportCase> {
protected:
    ExportLifetime() : previous_(std::filesystem::current_path())
    {
        // Work files go into the current folder; the text editor does nothing.
        std::filesystem::current_path(folder);
        setenv("VISUAL", "true", 1);
    }
    ~ExportLifetime() override { std::filesystem::current_path(previous_); }

    // The windows of a dialog template alive now, shown or not.
    static int liveDialogs(int dialogTemplate)
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == QString::number(dialogTemplate);
        return n;
    }

private:
    std::filesystem::path previous_;
};

// Nothing can show a closed dialog again (a new call makes a new one): it is destroyed, with its
// timers and buffers, and its handle fails the handle check.
TEST_P(ExportLifetime, ClosedDialogsAreDestroyed)
{
    const ExportCase& c = GetParam();
    const int before = liveDialogs(c.dialogTemplate);
    for (int i = 0; i < 20; ++i) {
        const WindowHandle handle = c.call(0, folder.string() + "/");
        ASSERT_NE(handle, 0u) << i;
        QWidget* dialog = platform::widgetFromHandle(handle);
        ASSERT_NE(dialog, nullptr) << i;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(liveDialogs(c.dialogTemplate), before + 1) << "no closed dialog of an earlier call is left";
        dialog->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !platform::isWindow(handle); }, 5000)) << i;
        EXPECT_EQ(platform::widgetFromHandle(handle), nullptr);
    }
    EXPECT_EQ(liveDialogs(c.dialogTemplate), before);
}

// The window control dialog stays above the window whose handle opened it. The others ignore that
// handle: each is a window of its own, owned by none, so that the user can bring the host above it. Qt
// tells the window system that a dialog with no transient parent is transient for the program's hidden
// leader window: such a dialog is not a window of its own.
TEST_P(ExportLifetime, OnlyTheWindowControlIsOwnedByTheParentsWindow)
{
    class Parent : public QWidget, public platform::MessageWindow {
    public:
        Parent() : MessageWindow(this) {}
        platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }
    } parent;
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const WindowHandle handle = GetParam().call(parent.messageHandle(), folder.string() + "/");
    QWidget* dialog = platform::widgetFromHandle(handle);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->parentWidget(), nullptr) << "a top-level window of the library's";
    if (GetParam().ownedByParent) {
        EXPECT_EQ(dialog->windowHandle()->transientParent(), parent.windowHandle());
    } else {
        EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->type(), Qt::Window);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
            << "a dialog's buttons";
    }
    dialog->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !platform::isWindow(handle); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Pictal, ExportLifetime, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

// Delivers what is queued now, deferred deletions too: what closing a window set in motion is done.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ExportsTest, AClosedAntiShakeDialogLivesWhileItsPreviewIsShown)
{
    const WindowHandle handle = ZT5230AntiShake(0, "", folder.string() + "/");
    auto* dialog = dynamic_cast<CAntiShakeDlg*>(platform::widgetFromHandle(handle));
    ASSERT_NE(dialog, nullptr);
    CAntiShakeDisplayWnd& preview = dialog->preview();
    preview.show();
    dialog->close();
    settle();
    ASSERT_TRUE(platform::isWindow(handle)) << "the preview still shows the dialog's frame";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->runningWindowTimers(), 0u) << "a closed dialog polls nothing";

    preview.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !platform::isWindow(handle); }, 5000));
}

}  // namespace
