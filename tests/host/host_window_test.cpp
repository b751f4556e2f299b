// The host window: library menus, calling exports, notifications, and the program's start-up.
#include "host/host_window.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "host/register_dialog.h"
#include "plinth/plinth.h"
#include "tests/support/child_process.h"
#include "tests/support/counting_delegate.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;
const fs::path kFakeFolder = ZT_FAKE_HOST_DIR;

QStringList shownLines(const host::HostWindow& window)
{
    const QAbstractItemModel& model = *window.statusList()->model();
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row)
        lines << model.index(row, 0).data().toString();
    return lines;
}

bool listHas(const host::HostWindow& window, const QString& line)
{
    return shownLines(window).contains(line);
}

TEST(LibrarySet, LoadsWhatExistsAndSaysWhyTheRestIsMissing)
{
    zt::test::TestEnv env;
    fs::copy_file(kFakeFolder / "libplinth.so", env.root() / "libplinth.so");
    std::ofstream(env.root() / "libtabrin.so") << "not a library";
    const host::LibrarySet libraries(env.root());
    EXPECT_TRUE(libraries.loaded("libplinth.so"));
    EXPECT_EQ(libraries.problem("libplinth.so"), "");
    EXPECT_NE(libraries.resolve("libplinth.so", "GetRBUSID"), nullptr);
    EXPECT_EQ(libraries.resolve("libplinth.so", "DriverReset"), nullptr);
    EXPECT_FALSE(libraries.loaded("libtessel.so"));
    EXPECT_EQ(libraries.problem("libtessel.so"), "not found");
    EXPECT_EQ(libraries.resolve("libtessel.so", "ZTRegFuncCtl"), nullptr);
    EXPECT_FALSE(libraries.loaded("libtabrin.so"));
    EXPECT_NE(libraries.problem("libtabrin.so"), "");
    EXPECT_NE(libraries.problem("libtabrin.so"), "not found");
}

TEST(HostWindow, MenusOfferWhatIsPresent)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const host::LibrarySet libraries(kFakeFolder);
    host::HostWindow window(libraries);
    struct Case {
        const char* name;
        bool enabled;
    };
    for (const Case& c : {Case{"InitRBUSDriverMaster", true}, Case{"ReadRBUSMP", true}, Case{"WriteRBUSMP", true},
                          Case{"GetRBUSID", true}, Case{"DriverReset", false},
                          Case{"RBUSDriverRelease", false}, Case{"DllRegisterServer", false}}) {
        QAction* action = window.exportAction(c.name);
        ASSERT_TRUE(action) << c.name;
        EXPECT_EQ(action->isEnabled(), c.enabled) << c.name;
    }
    ASSERT_TRUE(window.libraryMenu("libplinth.so"));
    EXPECT_TRUE(window.libraryMenu("libplinth.so")->isEnabled());
    // An absent library's menu still opens, so the user can read why its exports are greyed.
    for (const char* absent : {"libtessel.so", "liblumera.so", "libvetrine.so", "libvispera.so"}) {
        QMenu* menu = window.libraryMenu(absent);
        ASSERT_TRUE(menu) << absent;
        EXPECT_TRUE(menu->isEnabled()) << absent;
        ASSERT_FALSE(menu->actions().isEmpty()) << absent;
        QAction* why = menu->actions().back();
        EXPECT_EQ(why->text(), "not found") << absent;
        EXPECT_FALSE(why->isEnabled()) << absent;
        EXPECT_TRUE(listHas(window, QString(absent) + " not loaded: not found"));
    }
    EXPECT_FALSE(listHas(window, "libplinth.so not loaded: "));
}

TEST(HostWindow, CallsExportsTheWayTheTableSays)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const host::LibrarySet libraries(kFakeFolder);
    host::HostWindow window(libraries);

    EXPECT_TRUE(window.callExport("GetRBUSID"));
    EXPECT_TRUE(listHas(window, "GetRBUSID() = 66 (0x42)"));

    window.exportAction("InitRBUSDriverMaster")->trigger();
    EXPECT_TRUE(listHas(window, "InitRBUSDriverMaster(MasterInitCode) = 1 (0x1)"));
    auto lastCode = reinterpret_cast<std::uint32_t (*)()>(libraries.resolve("libplinth.so", "FakeLastInitCode"));
    ASSERT_TRUE(lastCode);
    EXPECT_EQ(lastCode(), MasterInitCode);

    EXPECT_TRUE(window.callExport("WriteRBUSMP"));
    ASSERT_TRUE(window.registerDialog());
    EXPECT_TRUE(window.registerDialog()->isVisible());
    window.registerDialog()->valueEdit()->setText("80");
    QTest::mouseClick(window.registerDialog()->writeButton(), Qt::LeftButton);
    auto lastWrite = reinterpret_cast<const int* (*)()>(libraries.resolve("libplinth.so", "FakeLastWrite"));
    ASSERT_TRUE(lastWrite);
    EXPECT_EQ(lastWrite()[0], 0x42);
    EXPECT_EQ(lastWrite()[1], 0x300A);
    EXPECT_EQ(lastWrite()[2], 0x80);
    EXPECT_TRUE(listHas(window, "WriteRBUSMP(0x42, 0x300A, 0x80, 0xFF) = 1"));

    EXPECT_FALSE(window.callExport("DriverReset"));
    EXPECT_TRUE(listHas(window, "DriverReset: not available in libplinth.so"));
    EXPECT_FALSE(window.callExport("NoSuchExport"));
    EXPECT_TRUE(listHas(window, "NoSuchExport: not an export the host knows"));
}

TEST(HostWindow, ListsPostedUserCodesAndBroadcasts)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const host::LibrarySet libraries(env.root());
    host::HostWindow window(libraries);
    const platform::WindowHandle handle = window.messageHandle();
    const int startLines = window.statusList()->model()->rowCount();
    std::thread([handle] {
        platform::postMessage(handle, platform::WM_USER + 15, 153, 153);
        platform::postMessage(handle, 0x8001, 1, 1);  // not a notification: not listed
        platform::postMessage(handle, platform::WM_USER + 15, 153, 153);  // folded into the first
    }).join();
    zt::test::ChildProcess helper(
        {zt::test::helperProgram("zt_platform_core_helper"), "broadcast-send", "ZT RBUS", "5", "4390920"});
    ASSERT_EQ(helper.wait(20000), 0);

    const QAbstractItemModel& lines = *window.statusList()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.rowCount() == startLines + 2; }, 10000));
    EXPECT_TRUE(listHas(window, "WM_USER+15 wParam=153 (0x99) lParam=153 (0x99) (x2)"));
    EXPECT_TRUE(listHas(window, "ZT RBUS wParam=5 (0x5) lParam=4390920 (0x430008)"));
    QTest::qWait(20);
    EXPECT_EQ(lines.rowCount(), startLines + 2);
}

// Every line drawn whole, none elided, and the list scrolls sideways to the end of its widest row.
void expectEveryLineReadable(host::HostWindow& window)
{
    QCoreApplication::processEvents();
    const std::vector<zt::test::TextFitFault> faults = zt::test::textFitFaults(window);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
    const QListView& list = *window.statusList();
    const QAbstractItemModel& model = *list.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const int textWidth = list.fontMetrics().horizontalAdvance(index.data().toString());
        const int rowWidth = list.visualRect(index).width();
        EXPECT_GT(rowWidth, textWidth) << row;
        EXPECT_GE(list.horizontalScrollBar()->maximum() + list.viewport()->width(), rowWidth) << row;
    }
}

TEST(HostWindow, ShowsEveryLineWithItsCountAfterTheLogIsFull)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const host::LibrarySet libraries(env.root());
    host::HostWindow window(libraries);
    window.show();
    const unsigned display = platform::registerWindowMessage("ZT Display");

    // A notice that folds into a longer line than any before, followed by a short one: every row
    // widens to the fold, not to the last line.
    window.handleMessage(platform::WM_USER + 1, 0xFFFFFFFF, 0);
    window.handleMessage(platform::WM_USER + 1, 0xFFFFFFFF, INT_MIN);
    window.addStatus("short");
    const QString widest = "WM_USER+1 wParam=4294967295 (0xFFFFFFFF) lParam=-2147483648 (0x80000000) (x2)";
    const QFontMetrics metrics = window.statusList()->fontMetrics();
    for (const QString& line : shownLines(window)) {
        if (line != widest) {
            ASSERT_LT(metrics.horizontalAdvance(line), metrics.horizontalAdvance(widest))
                << line.toStdString();
        }
    }
    ASSERT_TRUE(listHas(window, widest));
    expectEveryLineReadable(window);

    constexpr int kLines = static_cast<int>(host::NotificationLog::kMaxLines);
    for (int i = 0; i < kLines; ++i)
        window.addStatus("line " + std::to_string(i));
    // A preview's frames: two notices folding into the last lines, then into lines that are no longer
    // the last.
    for (int frame = 1; frame <= 3; ++frame) {
        window.handleMessage(platform::WM_USER, 64, frame);
        window.handleMessage(display, 48, frame);
    }
    window.addStatus("between frames");
    for (int frame = 4; frame <= 5; ++frame) {
        window.handleMessage(platform::WM_USER, 64, frame);
        window.handleMessage(display, 48, frame);
    }

    // The start lines, the wide notice, "short" and lines 0 to 2 went to keep the newest.
    QStringList expected;
    for (int i = 3; i < kLines; ++i)
        expected << QString("line %1").arg(i);
    expected << "WM_USER+0 wParam=64 (0x40) lParam=5 (0x5) (x5)"
             << "ZT Display wParam=48 (0x30) lParam=5 (0x5) (x5)"
             << "between frames";
    EXPECT_EQ(shownLines(window), expected);
    const QListView& list = *window.statusList();
    const QRect newest = list.visualRect(list.model()->index(kLines - 1, 0));
    EXPECT_TRUE(newest.top() >= 0 && newest.bottom() < list.viewport()->height()) << "scrolled to";
    expectEveryLineReadable(window);
}

// The list must not measure every line when a notice folds into one: a preview folds two every
// frame, and a frame would cost more the longer the host ran.
TEST(HostWindow, AFrameOfNoticesMeasuresNoMoreLinesInAFullLog)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const host::LibrarySet libraries(env.root());
    const unsigned display = platform::registerWindowMessage("ZT Display");

    const auto measuredInAFrame = [&](std::size_t lines) {
        host::HostWindow window(libraries);
        window.show();
        for (std::size_t i = 0; i < lines; ++i)
            window.addStatus("line " + std::to_string(i));
        for (int frame = 1; frame <= 2; ++frame) {
            window.handleMessage(platform::WM_USER, 64, frame);
            window.handleMessage(display, 48, frame);
        }
        zt::test::CountingDelegate counting;
        window.statusList()->setItemDelegate(&counting);
        QCoreApplication::processEvents();
        counting.measured = 0;
        window.handleMessage(platform::WM_USER, 64, 3);
        window.handleMessage(display, 48, 3);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shownLines(window).endsWith("ZT Display wParam=48 (0x30) lParam=3 (0x3) (x3)"));
        window.statusList()->setItemDelegate(nullptr);
        return counting.measured;
    };
    const int few = measuredInAFrame(10);
    EXPECT_LE(measuredInAFrame(host::NotificationLog::kMaxLines), few);
}

TEST(Zthost, StartsAndOpensAnExportFromTheCommandLine)
{
    zt::test::TestEnv env;
    // The real program with whatever libraries its folder holds: it must start either way, and
    // report the export it was asked to open.
    zt::test::ChildProcess host({zt::test::helperProgram("zthost"), "--open", "GetRBUSID"});
    ASSERT_TRUE(host.started());
    const auto first = host.readLine(30000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rfind("libraries from ", 0), 0u) << *first;
    auto second = host.readLine(30000);
    while (second && second->find(" not loaded: ") != std::string::npos)
        second = host.readLine(30000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rfind("GetRBUSID", 0), 0u) << *second;
    EXPECT_EQ(host.wait(0), std::nullopt) << "the host ended by itself";
}

// zthost opening the viewer with its work folder `work`, as the README's start does; it tells when its
// preview has drawn the first frame.
std::unique_ptr<zt::test::ChildProcess> startViewer(const fs::path& work)
{
    const fs::path before = fs::current_path();
    fs::current_path(work);
    ::setenv("ZT_FIRST_FRAME_NOTICE", "1", 1);
    auto host = std::make_unique<zt::test::ChildProcess>(
        std::vector<std::string>{ zt::test::helperProgram("zthost"), "--open", "ZTAllFormatView" });
    ::unsetenv("ZT_FIRST_FRAME_NOTICE");
    fs::current_path(before);
    return host;
}

// The host's lines until its preview drew the first frame (the last line then), or until 60 s passed.
std::vector<std::string> linesUntilFirstFrame(zt::test::ChildProcess& host)
{
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto line = host.readLine(1000);
        if (!line) {
            if (host.wait(0))
                break;
            continue;
        }
        lines.push_back(*line);
        if (*line == "first frame drawn")
            break;
    }
    return lines;
}

bool drewFirstFrame(const std::vector<std::string>& lines)
{
    return !lines.empty() && lines.back() == "first frame drawn";
}

fs::path viewerWork(const zt::test::TestEnv& env)
{
    const fs::path work = env.root() / "work";
    fs::create_directories(work);
    fs::copy(fs::path(ZT_SAMPLE_DIR) / "viewer", work, fs::copy_options::recursive | fs::copy_options::skip_existing);
    return work;
}

// Another tool on the simulated sensor: its output lines, or nullopt when it failed.
std::optional<std::vector<std::string>> sensorTool(std::vector<std::string> args)
{
    args.insert(args.begin(), zt::test::helperProgram("zt_sim_sensor_helper"));
    zt::test::ChildProcess tool(args);
    std::vector<std::string> lines;
    while (const auto line = tool.readLine(20000))
        lines.push_back(*line);
    const auto code = tool.wait(20000);
    if (!code || *code != 0)
        return std::nullopt;
    return lines;
}

// A first start as a user makes it (a fresh instance, in a copy of the viewer's sample folder): the
// broker starts, the simulated sensor streams and the preview draws a frame.
TEST(Zthost, OpensTheViewerAndDrawsItsFirstFrame)
{
    zt::test::TestEnv env;
    const auto host = startViewer(viewerWork(env));
    ASSERT_TRUE(host->started());
    const std::vector<std::string> lines = linesUntilFirstFrame(*host);
    EXPECT_TRUE(drewFirstFrame(lines));
    const auto opened = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("ZTAllFormatView = ", 0) == 0; });
    ASSERT_NE(opened, lines.end());
    EXPECT_NE(*opened, "ZTAllFormatView = 0 (0x0)") << "the viewer did not start";
}

// A start meets the sensor as an earlier session left it: another output size and format, lens shading
// on. The preview comes either way. Once the earlier session has ended (here: killed, the hardest way)
// nothing of it is left; while another process keeps the sensor, the start-up file sets what the
// preview depends on.
TEST(Zthost, DrawsThePreviewWhateverAnEarlierSessionLeftInTheSensor)
{
    struct Case {
        const char* name;
        bool earlierHostEnded;  // else another process keeps the sensor through the start
    };
    for (const Case& c : { Case{ "the earlier host ended", true }, Case{ "another process keeps the sensor", false } }) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        const fs::path work = viewerWork(env);
        std::unique_ptr<zt::test::ChildProcess> earlier;
        if (c.earlierHostEnded) {
            earlier = startViewer(work);
            ASSERT_TRUE(drewFirstFrame(linesUntilFirstFrame(*earlier)));
        } else {
            earlier = std::make_unique<zt::test::ChildProcess>(
                std::vector<std::string>{ zt::test::helperProgram("zt_sim_sensor_helper"), "hold" });
            ASSERT_EQ(earlier->readLine(20000), "ready");
        }
        // 1920 x 1080 as the sample panel sets it, 8-bit Bayer, lens shading on.
        ASSERT_TRUE(sensorTool({ "write", "42", "3808", "7", "3809", "80", "380a", "4", "380b", "38", "4300", "1",
            "5200", "1" }));
        if (c.earlierHostEnded)
            earlier.reset();

        const auto host = startViewer(work);
        EXPECT_TRUE(drewFirstFrame(linesUntilFirstFrame(*host))) << "no preview";
        const auto sensor = sensorTool({ "read", "42", "3808", "3809", "380a", "380b", "4300", "4301", "5200" });
        ASSERT_TRUE(sensor);
        const std::vector<std::string> expected{ "2", "80", "1", "e0", "0", "0", c.earlierHostEnded ? "0" : "1" };
        EXPECT_EQ(*sensor, expected) << "640 x 480 YUV, and lens shading as the sensor's last user left it";
    }
}

}  // namespace
