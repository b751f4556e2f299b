// ZTAllFormatView on the simulated sensor: the host's notices, the preview against the display
// buffer, a register write reaching the picture, a broadcast from another process, open-close cycles,
// the start-up command list.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "lumera/lumera_exports.h"
#include "lumera/nd_view.h"
#include "lumera/pipeline_routines.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/messages.h"
#include "platform/core/settings.h"
#include "platform/qt/message_window.h"
#include "plinth/plinth.h"
#include "plinth/virtual_registers.h"
#include "tests/lumera/frames_settled.h"
#include "tests/support/child_process.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"
#include "tests/support/window_framed.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zt::test::pumpFor;
using zt::test::pumpUntil;

class HostRecorder : public platform::MessageTarget {
public:
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam) override
    {
        if (msg == platform::WM_USER)
            notices.push_back(static_cast<int>(wParam));
        return 0;
    }
    int count(int code) const { return static_cast<int>(std::count(notices.begin(), notices.end(), code)); }
    std::vector<int> notices;
};

class AllFormatView : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        base = env.root() / "base";
        fs::create_directories(base / "Init/CFG");
        // The simulated sensor's 640 x 480 YUV, told to the engine as a start-up file does.
        std::ofstream(base / "Init/CFG/ZTFW.bin") << "99 640 480\n98 0 0\n";
        fs::current_path(base);
        hostHandle = platform::registerTarget(&host, false);
    }
    void TearDown() override
    {
        CloseAllFormat();
        pumpFor(50ms);
        platform::unregisterTarget(hostHandle);
        fs::current_path(previous);
    }
    platform::WindowHandle open()
    {
        return ZTAllFormatView(hostHandle, 0, "NULL", "NULL", "NULL", "NULL", "main.txt");
    }
    AllFormatViewerDlg* viewer() const
    {
        return dynamic_cast<AllFormatViewerDlg*>(platform::widgetFromHandle(GetpZViewCtrl()));
    }
    QImage grabPreview() const
    {
        CNDView* view = viewer()->previewFrame()->view();
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    zt::test::TestEnv env;
    // Made before the recorder: the application, when this test is the process's first, installs the
    // platform's boxes, which would take the recorder's place.
    QApplication& app = zt::test::qtApp();
    zt::test::MessageBoxRecorder boxes;
    fs::path previous, base;
    HostRecorder host;
    platform::WindowHandle hostHandle = 0;
};

TEST_F(AllFormatView, LivePreviewOfTheSimulatedSensor)
{
    ASSERT_NE(open(), 0u);
    ASSERT_NE(viewer(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 3; }));
    EXPECT_EQ(host.notices.front(), 48);
    EXPECT_EQ(host.count(160), 0);
    EXPECT_EQ(host.count(144), 0);
    // The base folder is the current folder whatever the host passed.
    EXPECT_TRUE(fs::is_directory(base / "CapturedImage"));

    // Pause frame processing from a second process, as an outside program does.
    CaptureEngine* engine = viewer()->engine();
    zt::test::ChildProcess sender(
        { zt::test::helperProgram("zt_platform_core_helper"), "broadcast-send", "ZT Display", "19", "32" });
    ASSERT_EQ(sender.wait(20000), 0);
    ASSERT_TRUE(pumpUntil([&] { return engine->state().get(vs::kProcessingEnabled) == 0; }));
    // The frame under way when processing stopped is in the display buffer and its notice handled.
    ASSERT_TRUE(pumpUntil([&] { return test::framesSettled(engine->state()); }));

    // Fit mode at the native size: the preview shows the display buffer pixel for pixel.
    const QImage shown = grabPreview();
    ASSERT_EQ(shown.size(), QSize(640, 480));
    const std::uint8_t* display = GetZTDBuf();
    ASSERT_NE(display, nullptr);
    const std::size_t stride = rgb24Stride(640);
    int mismatches = 0;
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 11) {
            const std::uint8_t* p = display + stride * (479 - y) + 3 * x;
            const QRgb c = shown.pixel(x, y);
            if (std::abs(qRed(c) - p[2]) > 2 || std::abs(qGreen(c) - p[1]) > 2 || std::abs(qBlue(c) - p[0]) > 2)
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);

    // Fitted into half the size, each shown pixel is the frame pixel at twice its position.
    QImage half(320, 240, QImage::Format_RGB32);
    {
        QPainter painter(&half);
        viewer()->previewFrame()->view()->render(painter, half.size(), 0, 0);
    }
    mismatches = 0;
    for (int y = 0; y < 240; y += 5)
        for (int x = 0; x < 320; x += 7) {
            const std::uint8_t* p = display + stride * (479 - 2 * y) + 3 * (2 * x);
            const QRgb c = half.pixel(x, y);
            if (std::abs(qRed(c) - p[2]) > 2 || std::abs(qGreen(c) - p[1]) > 2 || std::abs(qBlue(c) - p[0]) > 2)
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);

    // A register write on the sensor reaches the picture: the flat grey pattern.
    ASSERT_EQ(WriteRBUSMP(outside::SimSensor::SensorId, outside::simreg::kPattern, 3, 0xFFFF), 1);
    platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 19, 33); // resume
    ASSERT_TRUE(pumpUntil([&] {
        const QImage now = grabPreview();
        return now.pixel(10, 10) == now.pixel(600, 400) && now.pixel(320, 240) == now.pixel(10, 10);
    }));
    EXPECT_NE(grabPreview(), shown);
}

// The sensor sends frames from the moment the driver starts; the engine learns their size only from
// the start-up file's size line (its defaults hold none). Frames before that line, and frames of the
// old size after it (a real sensor sends those for a while after its size registers change), are good
// frames of a size the sensor was set to: the host hears of no bad delivery. The start file holds on
// word 0x671 at the point under test until a frame has come and gone.
TEST_F(AllFormatView, FramesAroundTheStartFilesSizeLineAreNoBadDelivery)
{
    const std::string sensorAt1280 = "88 13 02\n42 3808 05\n42 3809 00\n42 380a 02\n42 380b d0\n";
    const std::string sensorAt640
        = "88 13 02\n42 3808 02\n42 3809 80\n42 380a 01\n42 380b e0\n42 4300 00\n42 4301 00\n";
    const std::string told = "99 640 480\n98 0 0\n";
    const std::string hold = "102 671 1\n";
    const struct {
        const char* name;
        std::string startFile;
    } cases[] = {
        { "sensor set, frames, then the size told (the shipped file)",
            sensorAt1280 + sensorAt640 + hold + told },
        { "size told, frames of the old size, then the sensor set",
            sensorAt1280 + told + hold + sensorAt640 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.notices.clear();
        std::ofstream(base / "Init/CFG/ZTFW.bin", std::ios::trunc) << c.startFile;
        // The driver makes a frame only after the callback of the one before has returned: two more
        // frames on the sensor's counter while the start file holds mean one was handled whole there.
        bool frameHandledInHold = false;
        std::optional<int> counterAtHold;
        std::optional<zt::test::Deadline> holdLimit;
        QTimer release;
        QObject::connect(&release, &QTimer::timeout, [&] {
            CaptureEngine* engine = CaptureEngine::current();
            if (!engine || engine->state().get(plinth::WaitRegister) <= 0)
                return;
            const int counter
                = ReadRBUSMP(outside::SimSensor::DriverId, outside::SimSensor::FrameCounterReg, 0xFFFF);
            if (!counterAtHold) {
                counterAtHold = counter;
                holdLimit.emplace(20s);
                return;
            }
            frameHandledInHold = ((counter - *counterAtHold) & 0xFFFF) >= 2;
            if (frameHandledInHold || holdLimit->passed())
                engine->state().set(plinth::WaitRegister, 0);
        });
        release.start(1);
        ASSERT_NE(open(), 0u);
        release.stop();
        ASSERT_TRUE(frameHandledInHold) << "no frame came while the start file held";
        ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 3 && viewer()->previewFrame()->isVisible(); }));
        EXPECT_EQ(host.notices.front(), 48);
        EXPECT_EQ(host.count(160), 0);
        EXPECT_EQ(host.count(144), 0);
        EXPECT_EQ(viewer()->engine()->frameWidth(), 640);
        EXPECT_EQ(viewer()->engine()->frameHeight(), 480);
        EXPECT_EQ(CloseAllFormat(), 1);
        pumpFor(50ms);
    }

    // A frame of another length than the driver's check is a bad delivery, and the host hears of it.
    host.notices.clear();
    std::ofstream(base / "Init/CFG/ZTFW.bin", std::ios::trunc) << sensorAt640 + told;
    ASSERT_NE(open(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1; }));
    auto* check = viewer()->findChild<QCheckBox*>("1150");
    ASSERT_NE(check, nullptr);
    check->click();
    check->click(); // checked again: the driver checks for 640 x 480 YUV from now on
    ASSERT_TRUE(check->isChecked());
    ASSERT_EQ(WriteRBUSMP(outside::SimSensor::SensorId, outside::simreg::kWidthLow, 0x40, 0xFFFF), 1);
    EXPECT_TRUE(pumpUntil([&] { return host.count(160) >= 1; }));
}

// The host's rectangle is the preview's outer frame, as a rectangle that places a window always is.
TEST_F(AllFormatView, MoveZTPreviewPlacesTheOuterFrame)
{
    ASSERT_NE(open(), 0u);
    CDisplayWnd* frame = viewer()->previewFrame();
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1 && frame->isVisible(); }));
    MoveZTPreview(ZTRect{ 120, 80, 520, 380 });
    EXPECT_EQ(frame->frameGeometry(), QRect(120, 80, 400, 300));
    EXPECT_LT(frame->width(), 400) << "the border lies inside the rectangle";
    // Two more frames processed and the notices of those before them handled: at least one frame
    // after the move has been shown.
    const int frames = host.count(64);
    const ViewerState s = viewer()->engine()->state();
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= frames + 2 && test::framesSettled(s); }));
    EXPECT_EQ(frame->frameGeometry(), QRect(120, 80, 400, 300)) << "the next frames keep the place";

    // Past the screen's right edge: moved in as far as it takes, its size kept.
    const QRect area = frame->screen()->availableGeometry();
    MoveZTPreview(ZTRect{ area.right() - 199, 80, area.right() + 201, 380 });
    EXPECT_EQ(frame->frameGeometry(), QRect(area.right() + 1 - 400, 80, 400, 300));
}

// The preview's kept rectangle is its outer frame, where the host put it: not its client area.
TEST_F(AllFormatView, TheKeptPreviewRectangleIsItsOuterFrame)
{
    ASSERT_NE(open(), 0u);
    CDisplayWnd* frame = viewer()->previewFrame();
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1 && frame->isVisible(); }));
    MoveZTPreview(ZTRect{ 120, 80, 520, 380 });
    ASSERT_NE(frame->size(), QSize(400, 300)) << "the decoration lies inside the rectangle";
    EXPECT_EQ(CloseAllFormat(), 1);
    const platform::AppProfile profile("Lumera");
    EXPECT_EQ(profile.getInt("ZTViewer-DWnd", "Left", 0), 120);
    EXPECT_EQ(profile.getInt("ZTViewer-DWnd", "Top", 0), 80);
    EXPECT_EQ(profile.getInt("ZTViewer-DWnd", "Right", 0), 520);
    EXPECT_EQ(profile.getInt("ZTViewer-DWnd", "Bottom", 0), 380);
}

// Asked for the frame's native size (65535 in word 146), the preview sizes itself to a frame as wide
// as the screen: it opens within the screen and shows the frame scaled to the room there is.
TEST_F(AllFormatView, PreviewAtTheNativeSizeOfAFrameAsWideAsTheScreenOpensWithinIt)
{
    std::ofstream(base / "Init/CFG/ZTFW.bin", std::ios::trunc)
        << "42 3808 7\n42 3809 80\n42 380a 4\n42 380b 38\n99 1920 1080\n98 0 0\n";
    ASSERT_NE(open(), 0u);
    CDisplayWnd* frame = viewer()->previewFrame();
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1 && frame->isVisible(); }));
    ASSERT_EQ(viewer()->engine()->frameWidth(), 1920);
    const ViewerState s = viewer()->engine()->state();
    s.set(vs::kViewWidth, 65535);
    // The next frame's notice sizes the preview, which writes its new size back.
    const int frames = host.count(64);
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= frames + 2 && s.get(vs::kViewWidth) != 65535; }));
    const QRect area = frame->screen()->availableGeometry();
    ASSERT_LE(area.width(), 1920 + frame->frameGeometry().width() - frame->width())
        << "the screen has no room for the frame and the preview's border";
    EXPECT_LE(frame->frameGeometry().width(), area.width());
    EXPECT_LE(frame->frameGeometry().height(), area.height());
    EXPECT_EQ(s.get(vs::kViewWidth), frame->width()) << "fit mode: the picture takes the preview's size";
    EXPECT_EQ(s.get(vs::kViewHeight), frame->height());
    EXPECT_NEAR(frame->height(), frame->width() * 1080 / 1920, 1) << "the picture keeps the frame's aspect";
    EXPECT_FALSE(frame->view()->horizontalScrollBar()->isVisible()) << "the fitted picture does not scroll";
    EXPECT_FALSE(frame->view()->verticalScrollBar()->isVisible());
}

// Asked for a size larger than the screen (words 146 and 147 in fit mode), the preview shrinks to the
// screen as a whole: the picture keeps the aspect it was asked for, and nothing scrolls. Asked for the
// native size again, it takes the frame's size.
TEST_F(AllFormatView, PreviewAskedLargerThanTheScreenShrinksKeepingItsAspect)
{
    ASSERT_NE(open(), 0u);
    CDisplayWnd* frame = viewer()->previewFrame();
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1 && frame->isVisible(); }));
    ASSERT_TRUE(zt::test::waitFramed(*frame));
    const QRect area = frame->screen()->availableGeometry();
    const ViewerState s = viewer()->engine()->state();
    const QSize asked(area.width() * 2, area.width() * 9 / 8);
    s.set(vs::kViewWidth, asked.width());
    s.set(vs::kViewHeight, asked.height());
    const auto sizedFor = [&](int frames) {
        return pumpUntil([&] { return host.count(64) >= frames + 2 && s.get(vs::kViewWidth) != asked.width(); });
    };
    ASSERT_TRUE(sizedFor(host.count(64)));
    EXPECT_TRUE(area.contains(frame->frameGeometry()));
    EXPECT_EQ(frame->frameGeometry().width(), area.width()) << "as wide as the screen has room for";
    EXPECT_NEAR(frame->height(), frame->width() * asked.height() / asked.width(), 1);
    EXPECT_EQ(s.get(vs::kViewWidth), frame->width()) << "the words follow the preview's size";
    EXPECT_EQ(s.get(vs::kViewHeight), frame->height());
    EXPECT_FALSE(frame->view()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(frame->view()->verticalScrollBar()->isVisible());
    const QImage shown = grabPreview();
    EXPECT_EQ(shown.size(), frame->size()) << "the picture fills the preview";

    s.set(vs::kViewHeight, 65535);
    const int frames = host.count(64);
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= frames + 2 && s.get(vs::kViewHeight) != 65535; }));
    EXPECT_EQ(frame->size(), QSize(640, 480)) << "the native size fits the screen";
    EXPECT_TRUE(area.contains(frame->frameGeometry()));
}

TEST_F(AllFormatView, OpenCloseCyclesAndCloseTogether)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        host.notices.clear();
        const platform::WindowHandle dialog = open();
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(open(), dialog); // a second call returns the same viewer
        ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1; }));
        EXPECT_NE(GetZTDBuf(), nullptr);
        if (cycle == 2) {
            // "ZT Display" 153/153 closes the viewer; other arguments do not.
            platform::sendMessage(dialog, kMsgDisplayCommand, 153, 1);
            EXPECT_FALSE(viewer()->closed());
            platform::sendMessage(dialog, kMsgDisplayCommand, 153, 153);
            EXPECT_TRUE(viewer()->closed());
        }
        EXPECT_EQ(CloseAllFormat(), 1);
        EXPECT_EQ(CloseAllFormat(), 0);
        EXPECT_EQ(GetZTDBuf(), nullptr);
        EXPECT_EQ(OpenAnalyTool(1), 0u);
        pumpFor(50ms);
    }
}

// The start-up command list is started once the viewer is up. A list that is no text is refused with
// one box that names it, and nothing of it is started; what is no regular file is no list, and the
// viewer comes up at once. Of a text list every command is started whole, past an editor's byte-order
// mark, and the ones that could not be are named in one box after the list.
TEST_F(AllFormatView, TheStartUpCommandListIsStartedOnceTheViewerIsUp)
{
    const fs::path list = fs::current_path() / "democfg.iex";
    const fs::path one = env.root() / "one", two = env.root() / "two words";
    const std::string text = "touch " + one.string() + "\nzt-no-such-first -x\n\"touch\" \"" + two.string()
        + "\"\r\nzt-no-such-second\n";
    // A line longer than a read piece of 255 bytes, whose cut would name another file.
    const fs::path kept = env.root() / (std::string(255 - 6 - env.root().string().size() - 1 - 4, 'k') + "kept");
    const fs::path dropped = kept.string() + "-old-copy.tmp";
    const std::string longLine = "rm -f " + dropped.string();
    std::mt19937 random(79);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    const auto refused = [&](const std::string& what) {
        return "The start-up command list " + list.string() + " holds " + what
            + ", which no command line holds: none of its commands was started.";
    };
    const auto firstControl = std::find_if(noise.begin(), noise.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n';
    });
    char noiseByte[32];
    std::snprintf(noiseByte, sizeof noiseByte, *firstControl ? "the control byte 0x%02X" : "a NUL byte",
        static_cast<unsigned>(*firstControl));
    enum class Kind { Bytes, Fifo, ZeroDevice };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        std::vector<std::string> boxes;
        std::vector<fs::path> made;
    };
    const Case cases[] = {
        {"NUL byte", Kind::Bytes, text + std::string("zt-no-such-third\0\n", 18), {refused("a NUL byte")}, {}},
        {"escape sequence", Kind::Bytes, text + "\x1B[0m\n", {refused("the control byte 0x1B")}, {}},
        {"random bytes", Kind::Bytes, noise, {refused(noiseByte)}, {}},
        {"FIFO without a writer", Kind::Fifo, {}, {}, {}},
        {"link to /dev/zero", Kind::ZeroDevice, {}, {}, {}},
        {"text", Kind::Bytes, text, {"Can not start 'zt-no-such-first'\nCan not start 'zt-no-such-second'"},
            {one, two}},
        {"byte-order mark", Kind::Bytes, "\xEF\xBB\xBF" + text,
            {"Can not start 'zt-no-such-first'\nCan not start 'zt-no-such-second'"}, {one, two}},
        {"a long line", Kind::Bytes, longLine + "\n" + text,
            {"Can not start 'zt-no-such-first'\nCan not start 'zt-no-such-second'"}, {one, two}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(list);
        fs::remove(one);
        fs::remove(two);
        std::ofstream(kept) << "kept";
        std::ofstream(dropped) << "dropped";
        if (c.kind == Kind::Fifo)
            ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
        else if (c.kind == Kind::ZeroDevice)
            fs::create_symlink("/dev/zero", list);
        else
            std::ofstream(list, std::ios::binary) << c.bytes;
        boxes.clear();

        ASSERT_NE(open(), 0u);
        AllFormatViewerDlg* dialog = viewer();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return !dialog->startingCommands(); }));
        // The box after the list comes from the event loop.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(boxes.texts(), c.boxes);
        for (const fs::path& file : c.made)
            EXPECT_TRUE(pumpUntil([&] { return fs::exists(file); })) << file;
        if (c.bytes.find(longLine) != std::string::npos) {
            EXPECT_TRUE(pumpUntil([&] { return !fs::exists(dropped); }));
            EXPECT_TRUE(fs::exists(kept));
        }
        EXPECT_EQ(CloseAllFormat(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A close while the list is being started ends it: the window's own close (as the host's close closes
// every window) and the host's CloseAllFormat alike. Nothing more of it is started and no box comes.
TEST_F(AllFormatView, AClosedViewerStartsNothingMoreOfItsList)
{
    const fs::path first = env.root() / "first", last = env.root() / "last";
    {
        std::ofstream list(fs::current_path() / "democfg.iex");
        list << "touch " << first.string() << "\n";
        for (int i = 0; i < 1000; ++i)
            list << "zt-no-such-" << i << "\n";
        list << "touch " << last.string() << "\n";
    }
    struct Case {
        const char* name;
        std::function<void(AllFormatViewerDlg&)> close;
    };
    const Case cases[] = {
        {"the window's close", [](AllFormatViewerDlg& dialog) { EXPECT_TRUE(dialog.close()); }},
        {"CloseAllFormat", [](AllFormatViewerDlg&) { EXPECT_EQ(CloseAllFormat(), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(first);
        boxes.clear();
        ASSERT_NE(open(), 0u);
        const QPointer<AllFormatViewerDlg> dialog = viewer();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return fs::exists(first) || !dialog->startingCommands(); }));
        ASSERT_TRUE(dialog->startingCommands()) << "the list is under way";

        c.close(*dialog);
        EXPECT_TRUE(dialog->closed());
        EXPECT_FALSE(dialog->startingCommands());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(last));
        CloseAllFormat();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST_F(AllFormatView, EscapeRunsTheCloseSequenceAndTheNextCallStartsANewViewer)
{
    const platform::WindowHandle first = open();
    ASSERT_NE(first, 0u);
    AllFormatViewerDlg* closing = viewer();
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 1 && closing->previewFrame()->isVisible(); }));
    QPointer<CDisplayWnd> preview = closing->previewFrame();

    // Esc in an edit of the dialog, which leaves the key to the dialog.
    auto* edit = closing->findChild<QLineEdit*>("1078");
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(closing->closed());
    EXPECT_FALSE(closing->isVisible());
    EXPECT_TRUE(preview.isNull() || !preview->isVisible()) << "the preview goes with it";
    EXPECT_EQ(GetZTDBuf(), nullptr) << "buffers freed";
    // The driver has stopped; notices of its last frames it had already queued are still delivered.
    ASSERT_TRUE(zt::test::pumpUntilPostedDelivered());
    const int frames = host.count(64);
    pumpFor(300ms);
    EXPECT_EQ(host.count(64), frames) << "the capture stopped";

    const platform::WindowHandle second = open();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(platform::isWindow(first)) << "the closed viewer is gone";
    ASSERT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->closed());
    ASSERT_TRUE(pumpUntil([&] { return host.count(64) > frames && viewer()->previewFrame()->isVisible(); }));

    // "Show Control Dlg" in the new preview brings the new viewer back on screen.
    viewer()->PlaceControlDialog(0);
    viewer()->previewFrame()->buildContextMenu()->findChild<QAction*>(QString::number(cmd::kShowControlDlg))->trigger();
    EXPECT_EQ(viewer()->pos(), QPoint(100, 100));
    EXPECT_TRUE(viewer()->isVisible());
}

// The host window whose handle opened the viewer owns its dialog: a click on the host leaves the
// dialog above it. The notices still reach the host.
TEST_F(AllFormatView, TheHostsWindowOwnsTheDialog)
{
    class HostWindow : public QWidget, public platform::MessageWindow {
    public:
        HostWindow() : MessageWindow(this) {}
        platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
        {
            return recorder.handleMessage(msg, wParam, lParam);
        }
        HostRecorder recorder;
    } hostWindow;
    hostWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hostWindow));
    ASSERT_NE(ZTAllFormatView(hostWindow.messageHandle(), 0, "NULL", "NULL", "NULL", "NULL", "main.txt"), 0u);
    AllFormatViewerDlg* dialog = viewer();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), hostWindow.windowHandle());
    EXPECT_TRUE(pumpUntil([&] { return hostWindow.recorder.count(64) >= 1; }));
    EXPECT_EQ(CloseAllFormat(), 1);
}

// The window manager minimises the dialog with the host that owns it, and restores it with the host:
// the preview goes and comes back with it, never left streaming with its controls out of reach. A
// preview the user has hidden stays hidden.
TEST_F(AllFormatView, ThePreviewIsMinimisedAndRestoredWithTheDialog)
{
    ASSERT_NE(open(), 0u);
    AllFormatViewerDlg* dialog = viewer();
    ASSERT_NE(dialog, nullptr);
    CDisplayWnd* preview = dialog->previewFrame();
    ASSERT_TRUE(pumpUntil([&] { return preview->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // As the window system tells a window that it was minimised or restored.
    const auto managerSets = [&](Qt::WindowStates state) {
        dialog->windowHandle()->setWindowStates(state);
        return pumpUntil([&] { return dialog->isMinimized() == bool(state & Qt::WindowMinimized); });
    };

    ASSERT_TRUE(managerSets(Qt::WindowMinimized));
    EXPECT_TRUE(pumpUntil([&] { return preview->isMinimized(); }));
    ASSERT_TRUE(managerSets(Qt::WindowNoState));
    EXPECT_TRUE(pumpUntil([&] { return !preview->isMinimized(); }));
    EXPECT_TRUE(preview->isVisible());

    preview->hide();
    ASSERT_TRUE(managerSets(Qt::WindowMinimized));
    ASSERT_TRUE(managerSets(Qt::WindowNoState));
    pumpFor(50ms);
    EXPECT_FALSE(preview->isVisible());
}

// A layout changes the dialog's size only; grown at the screen's corner, it moves in as far as it
// takes, and put off the screen, it stays there.
TEST_F(AllFormatView, ALargerLayoutAtTheScreensCornerStaysWithinTheScreen)
{
    ASSERT_NE(open(), 0u);
    AllFormatViewerDlg* dialog = viewer();
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    const QRect area = dialog->screen()->availableGeometry();
    const QSize frame = dialog->frameGeometry().size();
    dialog->move(area.bottomRight() - QPoint(frame.width() - 1, frame.height() - 1));
    dialog->SetDialogLayout(2);
    EXPECT_EQ(dialog->size(), QSize(560, 410));
    EXPECT_TRUE(area.contains(dialog->frameGeometry()));
    EXPECT_EQ(dialog->frameGeometry().bottomRight(), area.bottomRight()) << "moved in only as far as needed";

    dialog->PlaceControlDialog(0);
    dialog->SetDialogLayout(4);
    EXPECT_EQ(dialog->pos(), QPoint(-1000, -1000));
}

TEST_F(AllFormatView, AnalysisToolsNotYetBuiltOpenNothing)
{
    ASSERT_NE(open(), 0u);
    for (int tool = 0; tool <= 5; ++tool)
        EXPECT_EQ(OpenAnalyTool(tool), 0u) << tool;
    auto menu = viewer()->previewFrame()->buildContextMenu();
    const QAction* vector = menu->findChild<QAction*>("32804");
    ASSERT_NE(vector, nullptr);
    EXPECT_FALSE(vector->isEnabled());
    const QAction* yuv = menu->findChild<QAction*>("32796");
    ASSERT_NE(yuv, nullptr);
    EXPECT_TRUE(yuv->isChecked());
}

TEST_F(AllFormatView, SystemCommandOpensTheAboutDialog)
{
    ASSERT_NE(open(), 0u);
    QString title, text;
    // The dialog is modal: read and close it from inside its own loop.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        for (const QLabel* label : about->findChildren<QLabel*>())
            text += label->text();
        QTest::mouseClick(about->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    platform::sendMessage(GetpZViewCtrl(), 0x0112, 16, 0);
    EXPECT_EQ(title, "About Lumera");
    EXPECT_TRUE(text.contains("Lumera Version 1.0"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Other system commands open nothing.
    bool looked = false, opened = false;
    QTimer::singleShot(0, [&] {
        looked = true;
        opened = QApplication::activeModalWidget() != nullptr;
    });
    platform::sendMessage(GetpZViewCtrl(), 0x0112, 0xF060, 0);
    ASSERT_TRUE(pumpUntil([&] { return looked; }));
    EXPECT_FALSE(opened);
}

TEST_F(AllFormatView, PreviewMenuSetsTheViewerWords)
{
    ASSERT_NE(open(), 0u);
    const ViewerState s = viewer()->engine()->state();
    struct Case {
        int command;
        int word;
        std::int32_t value;
    };
    const Case cases[] = {
        {cmd::kSeqUyvy, vs::kComponentOrder, 3}, {cmd::kSeqYvyu, vs::kComponentOrder, 1},
        {cmd::kMode565, vs::kPixelFormat, 2},    {cmd::kMode422, vs::kPixelFormat, 3},
        {cmd::kModeJpeg, vs::kPixelFormat, 6},   {cmd::kModeNone, vs::kPixelFormat, 103},
        {cmd::kModeYuv, vs::kPixelFormat, 0},    {cmd::kZoom4x, vs::kMagnifierFactor, 2},
        {cmd::kZoom8x, vs::kMagnifierFactor, 3},
    };
    for (const Case& c : cases) {
        auto menu = viewer()->previewFrame()->buildContextMenu();
        QAction* action = menu->findChild<QAction*>(QString::number(c.command));
        ASSERT_NE(action, nullptr) << c.command;
        action->trigger();
        EXPECT_EQ(s.get(c.word), c.value) << c.command;
    }
    // Interpolation toggles between bilinear and the default conversion.
    const auto interpolation = [&] {
        viewer()->previewFrame()->buildContextMenu()->findChild<QAction*>(QString::number(cmd::kInterpolation))->trigger();
        return s.get(vs::kBayerConversionSelect);
    };
    s.set(vs::kBayerConversionSelect, 4);
    EXPECT_EQ(interpolation(), 1);
    EXPECT_EQ(interpolation(), 0);
    EXPECT_EQ(interpolation(), 1);
}

} // namespace
} // namespace lumera
