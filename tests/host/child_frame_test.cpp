// The frames zthost gives the dialogs that the exports make children of their parent: shown, closable,
// and gone with their dialog, with the real register control library.
#include "host/child_frame.h"

#include <fstream>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "host/host_window.h"
#include "platform/core/instance.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/window_framed.h"
#include "tests/support/window_manager_answers.h"

namespace {

namespace fs = std::filesystem;

// The dialog's id is the number at the end of the host's log line "<export> = <id> (0x…)".
platform::WindowHandle loggedHandle(const host::HostWindow& window, const std::string& name)
{
    const QAbstractItemModel& lines = *window.statusList()->model();
    for (int i = lines.rowCount() - 1; i >= 0; --i) {
        const std::string line = lines.index(i, 0).data().toString().toStdString();
        if (line.rfind(name + " = ", 0) == 0)
            return static_cast<platform::WindowHandle>(std::stoll(line.substr(name.size() + 3)));
    }
    return 0;
}

bool logHas(const host::HostWindow& window, const QString& start)
{
    const QAbstractItemModel& lines = *window.statusList()->model();
    for (int i = 0; i < lines.rowCount(); ++i)
        if (lines.index(i, 0).data().toString().startsWith(start))
            return true;
    return false;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class ChildFrameTest : public ::testing::Test {
protected:
    // On the offscreen platform, the process has one screen of `screen` pixels.
    explicit ChildFrameTest(QSize screen = zt::test::kTestScreen) : libraries(platform::programDir())
    {
        zt::test::qtApp(screen);
        window = std::make_unique<host::HostWindow>(libraries);
        window->move(0, 0);
        window->show();
        fs::create_directories(env.root() / "bars");
        std::ofstream(env.root() / "bars" / "gain.cfg") << "@@ x1\n42 350a 10\n@@ x2\n42 350a 20\n";
        std::ofstream(env.root() / "func.txt") << "@@ Flat\n42 350a 1\n@@ Bars\n42 350a 2\n";
    }

    // Opens an export through the host's menu entry, answering its file question when it asks one;
    // the frame holding its dialog.
    host::ChildFrame* open(const std::string& name, const fs::path& answer = {})
    {
        if (!answer.empty())
            dialogs.answer(QString::fromStdString(answer.string()));
        if (!window->callExport(name))
            return nullptr;
        QWidget* dialog = platform::widgetFromHandle(loggedHandle(*window, name));
        return dialog ? dynamic_cast<host::ChildFrame*>(dialog->parentWidget()) : nullptr;
    }

    zt::test::TestEnv env;
    zt::test::FileDialogRecorder dialogs;
    host::LibrarySet libraries;
    std::unique_ptr<host::HostWindow> window;
};

TEST_F(ChildFrameTest, EachChildDialogShowsInAClosableFrameOfItsOwn)
{
    ASSERT_TRUE(libraries.loaded("libtessel.so")) << libraries.problem("libtessel.so");
    struct Case {
        const char* name;
        fs::path answer;
    };
    for (const Case& c : {Case{"ZTRegFunc4Ctl_N", env.root() / "bars"}, Case{"ZTRegFuncCtl_N", env.root() / "func.txt"},
                          Case{"NWFileList", {}}, Case{"NWFileList1", {}}, Case{"NWFileList2", {}}}) {
        SCOPED_TRACE(c.name);
        QPointer<host::ChildFrame> frame = open(c.name, c.answer);
        ASSERT_TRUE(frame);
        QPointer<QWidget> dialog = frame->child();
        ASSERT_TRUE(dialog);
        const platform::WindowHandle handle = loggedHandle(*window, c.name);
        // Shown, in a window of its own beside the host, not over the host's log.
        EXPECT_TRUE(frame->isWindow());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isWindow());
        EXPECT_EQ(dialog->window(), frame.data());
        EXPECT_FALSE(frame->frameGeometry().intersects(window->frameGeometry()));
        EXPECT_EQ(dialog->geometry(), frame->rect());
        // The dialog's caption, or the export's name for a dialog without one.
        EXPECT_EQ(frame->windowTitle(), dialog->windowTitle().isEmpty() ? QString(c.name) : dialog->windowTitle());
        EXPECT_FALSE(frame->windowFlags() & Qt::FramelessWindowHint);

        frame->resize(frame->width() + 40, frame->height() + 30);
        EXPECT_EQ(dialog->geometry(), frame->rect()) << "the dialog fills its frame";

        EXPECT_TRUE(frame->close());
        settle();
        EXPECT_FALSE(frame);
        EXPECT_FALSE(dialog) << "closing the frame destroys its dialog";
        EXPECT_EQ(platform::widgetFromHandle(handle), nullptr);
    }
    // The list dialog's own close ran first: its close notice (notify id 7) reached the host.
    EXPECT_TRUE(logHas(*window, "WM_USER+18 wParam=7"));
}

// The frames stand by the host's outer frame as the window manager framed it, also where the toolkit's
// account of the decoration differs (fluxbox tells the toolkit only the client at times): the panel
// under the host as wide as that frame, the register dialogs beside it.
TEST_F(ChildFrameTest, FramesStandByTheFrameTheManagerGaveTheHost)
{
    const QMargins managed(3, 22, 3, 6);
    const zt::test::WindowManagerAnswers answers(managed);
    window->move(20, 40);
    ASSERT_TRUE(zt::test::waitFramed(*window));
    const QRect host = window->geometry().marginsAdded(managed);
    ASSERT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(host));
    ASSERT_NE(window->frameGeometry(), host) << "the toolkit has another";

    QPointer<host::ChildFrame> panel = open("NWFileList");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(zt::test::waitFramed(*panel));
    const QRect under = panel->geometry().marginsAdded(managed);
    EXPECT_EQ(under.left(), host.left());
    EXPECT_EQ(under.top(), host.bottom() + 10);
    EXPECT_EQ(panel->child()->width(), host.width());

    QPointer<host::ChildFrame> bars = open("ZTRegFunc4Ctl_N", env.root() / "bars");
    ASSERT_TRUE(bars);
    ASSERT_TRUE(zt::test::waitFramed(*bars));
    const QRect beside = bars->geometry().marginsAdded(managed);
    EXPECT_EQ(beside.left(), host.right() + 10);
    EXPECT_EQ(beside.top(), host.top());
}

class ChildFrameOnASmallScreen : public ChildFrameTest {
protected:
    ChildFrameOnASmallScreen() : ChildFrameTest(kScreen) {}
    static constexpr QSize kScreen{1024, 768};
};

// On a screen with no room beside the host, the frames move in over the host's window, the first at
// the host's top: only another frame moves a frame down.
TEST_F(ChildFrameOnASmallScreen, FramesBesideTheHostOpenWithinTheScreen)
{
    if (QApplication::primaryScreen()->size() != kScreen)
        GTEST_SKIP() << "needs a process of its own for its screen";
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QPointer<host::ChildFrame> bars = open("ZTRegFunc4Ctl_N", env.root() / "bars");
    ASSERT_TRUE(bars);
    ASSERT_TRUE(zt::test::waitFramed(*bars));
    EXPECT_TRUE(area.contains(bars->frameGeometry()));
    EXPECT_EQ(bars->frameGeometry().right(), area.right()) << "moved in only as far as needed";
    EXPECT_EQ(bars->frameGeometry().top(), window->frameGeometry().top());

    QPointer<host::ChildFrame> functions = open("ZTRegFuncCtl_N", env.root() / "func.txt");
    ASSERT_TRUE(functions);
    ASSERT_TRUE(zt::test::waitFramed(*functions));
    EXPECT_TRUE(area.contains(functions->frameGeometry()));
    EXPECT_GT(functions->frameGeometry().top(), bars->frameGeometry().bottom()) << "below the frame it would cover";
}

// The file list panel docks under the host with the host's width; a function list it opens stands
// right of it, reaching up by the host's height. Closing the frame closes that list too, and the panel
// opened again from the menu holds the file it had.
TEST_F(ChildFrameTest, FileListPanelDocksUnderTheHostAndKeepsItsFilesWhenItsFrameCloses)
{
    QPointer<host::ChildFrame> frame = open("NWFileList");
    ASSERT_TRUE(frame);
    QPointer<QWidget> panel = frame->child();
    ASSERT_TRUE(panel);
    EXPECT_GT(frame->frameGeometry().top(), window->frameGeometry().bottom());
    EXPECT_EQ(frame->frameGeometry().left(), window->frameGeometry().left());
    EXPECT_EQ(panel->width(), window->frameGeometry().width());

    // A file dropped on the panel, then clicked: its functions open beside the panel.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((env.root() / "func.txt").string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &drop);
    auto* list = panel->findChild<QTreeWidget*>("1001");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QPointer<QWidget> functions;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == "1000")
            functions = top;
    ASSERT_TRUE(functions) << "the click opened the file's function list";
    const QPoint panelCorner = panel->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(functions->frameGeometry().left(), panelCorner.x() + panel->width());
    EXPECT_EQ(functions->frameGeometry().top(), panelCorner.y() - window->frameGeometry().height());
    EXPECT_EQ(functions->frameGeometry().bottom(), panel->mapToGlobal(QPoint(0, panel->height())).y() - 1);

    EXPECT_TRUE(frame->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame && !panel; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !functions || !functions->isVisible(); }))
        << "the panel's function list closes with it";

    QPointer<host::ChildFrame> again = open("NWFileList");
    ASSERT_TRUE(again);
    auto* kept = again->child()->findChild<QTreeWidget*>("1001");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->topLevelItemCount(), 1);
    EXPECT_EQ(kept->topLevelItem(0)->text(1), "func");
    again->close();
}

TEST_F(ChildFrameTest, FollowsItsDialogWhenTheLibraryHidesOrDestroysIt)
{
    QPointer<host::ChildFrame> frame = open("ZTRegFuncCtl_N", env.root() / "func.txt");
    ASSERT_TRUE(frame);
    QPointer<QWidget> dialog = frame->child();
    const platform::WindowHandle handle = loggedHandle(*window, "ZTRegFuncCtl_N");

    // "Top Focus" makes the dialog a window of its own owned by the frame, which steps aside, and back.
    platform::sendMessage(handle, 0x0111, 32795, 0);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_FALSE(frame->isVisible());
    platform::sendMessage(handle, 0x0111, 32795, 0);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(dialog->isVisible());

    // The host's destroy command (0x411, 0) takes the frame along.
    platform::sendMessage(handle, 0x411, 0, 0);
    settle();
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(frame);
}

TEST_F(ChildFrameTest, AnExportThatMakesNoChildLeavesNoFrame)
{
    const platform::WindowHandle none =
        host::openInChildFrame(*window, "none", host::FramePlace::BesideHost,
                               [](platform::WindowHandle) { return platform::WindowHandle(0); });
    EXPECT_EQ(none, 0u);
    settle();
    ASSERT_NE(window->findChild<QWidget*>("notifications"), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>("childFrame"), nullptr);
}

}  // namespace
