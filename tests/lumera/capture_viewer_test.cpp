// Capture from the viewer on the simulated sensor: stills of each kind with their trailer and
// names, failures, the programmable capture, stream and AVI recording, and files dropped on the viewer.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture/capture_controller.h"
#include "lumera/capture/capture_naming.h"
#include "lumera/capture/capture_tools.h"
#include "lumera/capture/stream_program.h"
#include "lumera/capture/stream_recorder.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "lumera/dropped_files.h"
#include "lumera/engine_globals.h"
#include "lumera/lumera_exports.h"
#include "lumera/nd_view.h"
#include "lumera/pipeline_routines.h"
#include "lumera/viewer_tools.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "plinth/plinth.h"
#include "stream/sfx_package.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/file_drop_events.h"
#include "tests/support/full_disk.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zt::test::pumpFor;
using zt::test::pumpUntil;
using zt::test::pumpUntilPostedDelivered;

using zt::test::be32;
using zt::test::le32;
using zt::test::readBytes;

// The register dump a still carries, read from the end of the file.
struct Trailer {
    bool found = false;
    std::string dump;
    std::uint32_t offset = 0;
};
Trailer readTrailer(const std::vector<std::uint8_t>& file)
{
    Trailer t;
    if (file.size() < 16)
        return t;
    const std::uint8_t* tail = file.data() + file.size() - 16;
    static const std::uint8_t tag[] = { 3, 7, 3, 4, 5, 4, 0, 1 };
    if (!std::equal(std::begin(tag), std::end(tag), tail))
        return t;
    const std::uint32_t length = be32(tail + 8);
    t.offset = be32(tail + 12);
    if (length > file.size() - 16 || t.offset + std::size_t{ length } + 16 != file.size())
        return t;
    t.found = true;
    t.dump.assign(file.begin() + t.offset, file.begin() + t.offset + length);
    return t;
}

struct Record {
    std::uint32_t type;
    std::string payload;
};

// An independent reader of stream files: records back to back, each header checked.
std::vector<Record> readRecords(const std::vector<std::uint8_t>& file, bool* clean = nullptr)
{
    std::vector<Record> records;
    std::size_t at = 0;
    const auto le = [&](std::size_t p) {
        return std::uint32_t{ file[p] } | (std::uint32_t{ file[p + 1] } << 8) | (std::uint32_t{ file[p + 2] } << 16)
            | (std::uint32_t{ file[p + 3] } << 24);
    };
    while (at + 16 <= file.size() && le(at) == 0xFF77FF77 && le(at + 12) == 0 && le(at + 8) <= file.size() - at - 16) {
        records.push_back({ le(at + 4), std::string(file.begin() + at + 16, file.begin() + at + 16 + le(at + 8)) });
        at += 16 + le(at + 8);
    }
    if (clean)
        *clean = at == file.size();
    return records;
}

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

class CaptureViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        zt::test::qtApp();
        clearViewerRegistry();
        registerCaptureTools();
        // The last still's name outlives the viewer (it is the library's): an earlier test's still
        // is not this test's.
        {
            EngineGlobals& g = engineGlobals();
            std::lock_guard lock(g.nameMutex);
            g.capturedName.clear();
        }
        previous = fs::current_path();
        base = env.root() / "base";
        regs = env.root() / "regs";
        dumps = env.root() / "dumps";
        fs::create_directories(base / "Init/CFG");
        fs::create_directories(regs);
        fs::create_directories(dumps);
        std::ofstream(base / "Init/CFG/ZTFW.bin") << "99 640 480\n98 0 0\n";
        fs::current_path(base);
        hostHandle = platform::registerTarget(&host, false);
    }
    void TearDown() override
    {
        // A box still on its way would otherwise come up for real once the recorder is gone.
        pumpUntilPostedDelivered();
        CloseAllFormat();
        boxes.reset();
        pumpFor(50ms);
        platform::unregisterTarget(hostHandle);
        fs::current_path(previous);
        clearViewerRegistry();
    }
    void open()
    {
        ASSERT_NE(ZTAllFormatView(hostHandle, 0, "NULL", regs.string(), dumps.string(), "NULL", "main.txt"), 0u);
        ASSERT_NE(viewer(), nullptr);
        boxes = std::make_unique<zt::test::MessageBoxRecorder>();
        ASSERT_TRUE(pumpUntil([&] { return host.count(64) >= 2; }));
    }
    AllFormatViewerDlg* viewer() const
    {
        return dynamic_cast<AllFormatViewerDlg*>(platform::widgetFromHandle(GetpZViewCtrl()));
    }
    template <class T> T* child(int id) const
    {
        return viewer()->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }
    // Near the left edge: a radio button takes clicks on its mark and text only.
    void click(int id)
    {
        QAbstractButton* b = child<QAbstractButton>(id);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    std::string stillPath() const { return child<QLineEdit>(1078)->text().toStdString(); }
    std::string capturedName() const
    {
        std::string name;
        GetCapturedName(&name);
        return name;
    }
    // The display image as a bottom-up B, G, R buffer with padded rows, at the moment of the call.
    std::vector<std::uint8_t> displayNow() const
    {
        const std::uint8_t* d = GetZTDBuf();
        return { d, d + rgb24Stride(640) * 480 };
    }
    // A recording of the kind into the file the stream edit names, ended after `frames` frames.
    void recordFrames(int kind, int frames, bool package, bool registerLog = false)
    {
        click(kind);
        ASSERT_TRUE(child<QAbstractButton>(kind)->isChecked()) << kind;
        child<QAbstractButton>(1083)->setChecked(package);
        child<QAbstractButton>(1085)->setChecked(registerLog);
        child<QLineEdit>(1077)->setText(QString::number(frames));
        click(1295);
        click(1292);
        ASSERT_FALSE(child<QAbstractButton>(1292)->isEnabled());
        ASSERT_TRUE(pumpUntil([&] { return child<QAbstractButton>(1292)->isEnabled(); }));
    }
    void pauseFrames()
    {
        platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 19, 32);
        // A frame taken in before the pause may still be written into the display: wait for it.
        ASSERT_TRUE(pumpUntil([&] {
            const ViewerState s = viewer()->engine()->state();
            return s.get(vs::kIntakeBusy) == 0 && s.get(vs::kPipelineBusy) == 0;
        }));
    }

    zt::test::TestEnv env;
    // Installed after the viewer opened: the library installs its own message box on first use.
    std::unique_ptr<zt::test::MessageBoxRecorder> boxes;
    zt::test::FileDialogRecorder dialogs;
    fs::path previous, base, regs, dumps;
    HostRecorder host;
    platform::WindowHandle hostHandle = 0;
};

TEST_F(CaptureViewer, AutoNamedBmpStillIsTheDisplayImageWithItsTrailer)
{
    open();
    const fs::path folder = base / "CapturedImage";
    EXPECT_EQ(stillPath(), (folder / "cap.bmp").string());
    // Space names the still without a dialog: the first takes the initial name and leaves the next.
    QTest::keyClick(viewer(), Qt::Key_Space);
    EXPECT_TRUE(fs::exists(folder / "cap.bmp"));
    EXPECT_EQ(stillPath(), (folder / "cap_0.bmp").string());
    click(1084); // Auto Naming moves the name on once more
    EXPECT_EQ(stillPath(), (folder / "cap_1.bmp").string());

    ASSERT_NO_FATAL_FAILURE(pauseFrames());
    const auto display = displayNow();
    const int before = host.count(96);
    click(1081);
    EXPECT_EQ(stillPath(), (folder / "cap_2.bmp").string());
    const fs::path still = folder / "cap_1.bmp";
    ASSERT_TRUE(fs::exists(still));
    EXPECT_EQ(host.count(96), before + 1);
    EXPECT_EQ(capturedName(), still.string());

    const auto bytes = readBytes(still);
    const Trailer t = readTrailer(bytes);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.dump, ""); // "Reg Auto Save" is off
    EXPECT_EQ(t.offset, 640u * 480u * 3u + 54u);
    ASSERT_GE(bytes.size(), 54 + display.size());
    EXPECT_TRUE(std::equal(display.begin(), display.end(), bytes.begin() + 54));
    QImage read(QString::fromStdString(still.string()), "BMP");
    ASSERT_EQ(read.size(), QSize(640, 480));
    const std::uint8_t* top = display.data() + rgb24Stride(640) * 479;
    EXPECT_EQ(read.pixel(7, 0), qRgb(top[23], top[22], top[21]));
}

TEST_F(CaptureViewer, JpegStillCarriesTheRegistersOfThisCaptureNeverAStaleDump)
{
    open();
    std::ofstream(regs / "ReadReg.ztt") << "43 350a 0 ff\n";
    ASSERT_EQ(WriteRBUSMP(outside::SimSensor::SensorId, outside::simreg::kGain, 0x21, 0xFFFF), 1);
    click(1160); // Jpeg
    EXPECT_EQ(fs::path(stillPath()).extension(), ".jpg");
    child<QAbstractButton>(1080)->setChecked(true); // Reg Auto Save
    const fs::path first = env.root() / "first.jpg";
    dialogs.answer(QString::fromStdString(first.string()));
    click(1081);
    ASSERT_TRUE(fs::exists(first));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].filter, "JPG Files(*.jpg) | *.jpg; |ALL Files(*.*) | *.*; ||");
    Trailer t = readTrailer(readBytes(first));
    ASSERT_TRUE(t.found);
    EXPECT_NE(t.dump.find("350a 21"), std::string::npos) << t.dump;
    QImage read(QString::fromStdString(first.string()), "JPG");
    EXPECT_EQ(read.size(), QSize(640, 480));

    // Without "Reg Auto Save" the dump file of the last capture stays behind but is not this capture's.
    ASSERT_TRUE(fs::exists(dumps / "RBUSMDump.txt"));
    child<QAbstractButton>(1080)->setChecked(false);
    const fs::path second = env.root() / "second.jpg";
    dialogs.answer(QString::fromStdString(second.string()));
    click(1081);
    t = readTrailer(readBytes(second));
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.dump, "");

    // Cancel writes nothing and frames flow again.
    dialogs.cancel();
    click(1081);
    EXPECT_EQ(viewer()->engine()->state().get(vs::kProcessingEnabled), 1);
    EXPECT_EQ(capturedName(), second.string());
}

TEST_F(CaptureViewer, RawStillIsTheFrameWithoutTrailerAndNoName)
{
    open();
    click(1161);
    EXPECT_EQ(fs::path(stillPath()).extension(), ".raw");
    const fs::path raw = env.root() / "frame.raw";
    dialogs.answer(QString::fromStdString(raw.string()));
    const int notices = host.count(96);
    click(1081);
    const auto bytes = readBytes(raw);
    // YUV 4:2:2 at 640 x 480: two bytes a pixel, nothing behind.
    EXPECT_EQ(bytes.size(), 640u * 480u * 2u);
    EXPECT_FALSE(readTrailer(bytes).found);
    EXPECT_EQ(capturedName(), "");
    EXPECT_EQ(host.count(96), notices);
}

TEST_F(CaptureViewer, StillThatCannotBeWrittenReportsNoSuccess)
{
    open();
    const fs::path path = env.root() / "no/such/folder/x.bmp";
    dialogs.answer(QString::fromStdString(path.string()));
    const int notices = host.count(96);
    click(1081);
    ASSERT_TRUE(pumpUntilPostedDelivered());
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ platform::saveFailedText(path.string(), ENOENT) });
    EXPECT_EQ(host.count(96), notices);
    EXPECT_EQ(capturedName(), "");
}

// Save As over a file that is there, on a full disk, for each format: the old file stays byte for
// byte, a box says that the save failed and why, and no name or notice tells of a still.
TEST_F(CaptureViewer, AStillSavedOverAFileOnAFullDiskKeepsItAndSaysWhy)
{
    open();
    const fs::path folder = env.root() / "full";
    fs::create_directories(folder);
    const std::string old = "the still of yesterday";
    for (const auto& [radio, name] : { std::pair{ 1159, "old.bmp" }, { 1160, "old.jpg" }, { 1161, "old.raw" } }) {
        SCOPED_TRACE(name);
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << old;
        click(radio);
        dialogs.answer(QString::fromStdString(path.string()));
        boxes->clear();
        const int notices = host.count(96);
        {
            const zt::test::FileSizeLimit full(4096);
            click(1081);
        }
        ASSERT_TRUE(pumpUntilPostedDelivered());
        const auto kept = readBytes(path);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
        EXPECT_EQ(boxes->texts(), std::vector<std::string>{ platform::saveFailedText(path.string(), EFBIG) });
        EXPECT_EQ(zt::test::folderEntries(folder).count(std::string(".") + name), 0u);
        EXPECT_EQ(host.count(96), notices);
        EXPECT_EQ(capturedName(), "");
        EXPECT_EQ(viewer()->engine()->state().get(vs::kProcessingEnabled), 1);
        fs::remove(path);
    }
    EXPECT_TRUE(zt::test::folderEntries(folder).empty());
}

// Automatic names on a full disk: every file that could not be written is said, none is left behind,
// and the next name is shown as after any capture.
TEST_F(CaptureViewer, AutoNamedStillsOnAFullDiskSaySoAndLeaveNoFile)
{
    open();
    const fs::path folder = base / "CapturedImage";
    const auto failed = [&](const char* name) { return platform::saveFailedText((folder / name).string(), EFBIG); };
    struct Case {
        const char* what;
        std::function<void()> capture;
        std::vector<std::string> boxes;
        const char* shownAfter;
    };
    const Case cases[] = {
        { "Space", [&] { QTest::keyClick(viewer(), Qt::Key_Space); }, { failed("cap.bmp") }, "cap_0.bmp" },
        { "Auto Naming and Capture",
            [&] {
                child<QAbstractButton>(1084)->setChecked(true);
                click(1081);
            },
            { failed("cap_0.bmp") }, "cap_1.bmp" },
        { "a request for BMP and raw",
            [&] {
                const ViewerState s = viewer()->engine()->state();
                s.set(vs::kRequestCode, 0);
                s.set(vs::kRequestNamingIndex, -1);
                s.set(vs::kLastRequestCode, 6 << 4);
                viewer()->OnCaptureRequest(kRequestCapture, 1);
            },
            { failed("cap_2.bmp"), failed("cap_2.raw") }, "cap_2.bmp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->clear();
        {
            const zt::test::FileSizeLimit full(4096);
            c.capture();
        }
        ASSERT_TRUE(pumpUntilPostedDelivered());
        EXPECT_EQ(boxes->texts(), c.boxes);
        EXPECT_EQ(stillPath(), (folder / c.shownAfter).string());
    }
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(folder, ec) || zt::test::folderEntries(folder).empty());
    EXPECT_EQ(capturedName(), "");
}

// Runs an event loop, as the program's own and a box's do, until `done` holds or `limit` has passed:
// the thread's messages are delivered only as they wake the loop, never fetched by the wait itself.
bool eventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const zt::test::Deadline deadline(limit);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.passed())
            loop.quit();
    });
    look.start(5);
    if (!done())
        loop.exec();
    return done();
}

// A box that stays up until the preview has shown further frames, then is answered: what a user
// sees while reading it. Installed over the recorder for the test.
class PreviewWatchingBox {
public:
    struct Shown {
        std::string text;
        bool streamed = false;
    };

    explicit PreviewWatchingBox(AllFormatViewerDlg& viewer)
        : viewer_(viewer)
    {
        viewer_.previewFrame()->view()->viewport()->installEventFilter(&paints_);
        previous_ = platform::setMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
            // Recorded as it comes up: a box that comes up while this one is up stands after it.
            const std::size_t at = shown_.size();
            shown_.push_back({ text, false });
            const int frames = processed();
            const int painted = paints_.count;
            // A few frames drawn, not one: a frame taken in before the box may still come through.
            // Well below the five seconds after which a capture context that waits on this thread
            // goes on by itself: a wait that long is a preview that stopped.
            shown_[at].streamed = eventLoopUntil(
                [&] { return processed() >= frames + 3 && paints_.count >= painted + 3; }, 3s);
            return platform::IDOK;
        });
    }
    ~PreviewWatchingBox()
    {
        platform::setMessageBoxHook(previous_);
        if (viewer_.previewFrame())
            viewer_.previewFrame()->view()->viewport()->removeEventFilter(&paints_);
    }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    struct PaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
        int count = 0;
    };
    int processed() const { return viewer_.engine()->state().get(vs::kProcessedFrames); }

    AllFormatViewerDlg& viewer_;
    PaintCounter paints_;
    platform::MessageBoxHook previous_;
    std::vector<Shown> shown_;
};

// A still that could not be saved says so while the preview streams on, whether the user took it or
// another process asked for it (the capture context then waits for the request to be handled), and so
// does its register dump; the old files stay as they were.
TEST_F(CaptureViewer, AStillsFailureBoxLeavesThePreviewStreaming)
{
    open();
    ASSERT_TRUE(pumpUntil([&] { return viewer()->previewFrame()->isVisible(); }));
    const fs::path old = env.root() / "old.bmp";
    const std::string content = "the still of yesterday";
    std::ofstream(old, std::ios::binary) << content;
    // In the current folder, as where the host names no dump folder: the box names the folder too.
    const fs::path dump = base / "RBUSMDump.txt";
    const std::string earlierDump = "43 350a 21 ff\n";
    std::ofstream(dump, std::ios::binary) << earlierDump;
    const auto failed = [](const std::string& path) { return platform::saveFailedText(path, EFBIG); };
    std::string seriesStill;
    struct Case {
        const char* what;
        std::function<void()> capture;
        // The boxes in the order they come up, known once they did.
        std::function<std::vector<std::string>()> boxes;
    };
    const Case cases[] = {
        { "Capture over a file",
            [&] {
                dialogs.answer(QString::fromStdString(old.string()));
                click(1081);
            },
            [&] { return std::vector<std::string>{ failed(old.string()) }; } },
        { "a BMP still a capture request sends",
            [&] {
                // The thread is busy for a moment after the request (a repaint, say): the capture
                // context hands its next frame over before the box comes up.
                QObject::connect(
                    child<QLineEdit>(1078), &QLineEdit::textChanged, viewer(),
                    [] {
                        QMetaObject::invokeMethod(
                            qApp, [] { std::this_thread::sleep_for(200ms); }, Qt::QueuedConnection);
                    },
                    Qt::SingleShotConnection);
                const ViewerState s = viewer()->engine()->state();
                s.set(vs::kRequestNamingIndex, -1);
                s.set(vs::kRequestCode, 0x01);
                s.set(vs::kRequestPending, 1);
            },
            [&] { return std::vector<std::string>{ failed(viewer()->requestedCaptureName()) }; } },
        // The still's box before the series' end.
        { "a programmable series of one",
            [&] {
                std::ofstream(base / "advcap.cfg") << "30\n1\n0\n";
                seriesStill = stillPath();
                click(1079);
            },
            [&] { return std::vector<std::string>{ failed(seriesStill), "Capture Done" }; } },
        // The dump a still carries is saved on the same full disk before the still.
        { "Capture with the register dump",
            [&] {
                std::ofstream list(regs / "ReadReg.ztt");
                for (int i = 0; i < 1000; ++i)
                    list << "43 350a 0 ff\n";
                list.close();
                engineGlobals().dumpFolder.clear();
                child<QAbstractButton>(1080)->setChecked(true);
                dialogs.answer(QString::fromStdString(old.string()));
                click(1081);
            },
            [&] { return std::vector<std::string>{ failed(dump.string()), failed(old.string()) }; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewWatchingBox box(*viewer());
        {
            const zt::test::FileSizeLimit full(4096);
            c.capture();
            const std::size_t expected = c.boxes().size();
            ASSERT_TRUE(eventLoopUntil([&] { return box.shown().size() >= expected; }, 20s));
        }
        ASSERT_TRUE(pumpUntilPostedDelivered());
        std::vector<std::string> texts;
        for (const auto& shown : box.shown()) {
            texts.push_back(shown.text);
            EXPECT_TRUE(shown.streamed) << shown.text;
        }
        EXPECT_EQ(texts, c.boxes());
        EXPECT_EQ(viewer()->engine()->state().get(vs::kProcessingEnabled), 1);
    }
    const auto kept = readBytes(old);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), content);
    const auto keptDump = readBytes(dump);
    EXPECT_EQ(std::string(keptDump.begin(), keptDump.end()), earlierDump);
    EXPECT_EQ(capturedName(), "");
}

TEST_F(CaptureViewer, RequestedStillsTakeTheirNamesAndFlags)
{
    open();
    CaptureController& c = CaptureController::of(*viewer());
    const ViewerState s = viewer()->engine()->state();
    // Flags 6 (BMP and raw) with a requested index in hexadecimal mode: two files, no name recorded.
    s.set(vs::kRequestCode, 1 << 20);
    s.set(vs::kRequestNamingIndex, 26);
    s.set(vs::kLastRequestCode, 6 << 4);
    viewer()->OnCaptureRequest(kRequestCapture, 1);
    const fs::path folder = base / "CapturedImage";
    EXPECT_TRUE(fs::exists(folder / "cap_1a.bmp"));
    EXPECT_TRUE(fs::exists(folder / "cap_1a.raw"));
    EXPECT_EQ(s.get(vs::kRequestNamingIndex), -1);
    EXPECT_EQ(c.naming().counter, 26);
    EXPECT_EQ(capturedName(), "");

    // Flag 8 without a host buffer: the message and nothing copied.
    s.set(vs::kLastRequestCode, 12 << 4);
    viewer()->OnCaptureRequest(kRequestCapture, 1);
    ASSERT_TRUE(pumpUntilPostedDelivered());
    ASSERT_FALSE(boxes->texts().empty());
    EXPECT_EQ(boxes->texts().back(), "Capturing buffer is not initialized");
}

TEST_F(CaptureViewer, ProgrammableCaptureTakesTheSeriesAndStops)
{
    open();
    std::ofstream(base / "advcap.cfg") << "30\n3\n1\n";
    click(1079);
    EXPECT_TRUE(child<QAbstractButton>(1160)->isChecked());
    EXPECT_EQ(child<QAbstractButton>(1079)->text(), "Capture Stop");
    ASSERT_TRUE(pumpUntil([&] { return !boxes->texts().empty(); }));
    EXPECT_EQ(boxes->texts().back(), "Capture Done");
    const fs::path folder = base / "CapturedImage";
    // The extension stays .bmp although JPEG data is written.
    for (const char* name : { "cap.bmp", "cap_0.bmp", "cap_1.bmp" }) {
        const auto bytes = readBytes(folder / name);
        ASSERT_GE(bytes.size(), 2u) << name;
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
    }
    EXPECT_FALSE(fs::exists(folder / "cap_2.bmp"));

    // A long series stopped by a second press.
    std::ofstream(base / "advcap.cfg") << "10000\n5\n0\n";
    click(1079);
    click(1079);
    EXPECT_EQ(child<QAbstractButton>(1079)->text(), "Programmable Capture");
    EXPECT_FALSE(CaptureController::of(*viewer()).advanceTimer()->isActive());

    fs::remove(base / "advcap.cfg");
    click(1079);
    EXPECT_EQ(boxes->texts().back(), "Can not find file(" + (base / "advcap.cfg").string() + ")");
}

class StreamCapture : public CaptureViewer {
protected:
    void record(int kind, const fs::path& path, int frames, bool package, bool registerLog = false)
    {
        child<QLineEdit>(1076)->setText(QString::fromStdString(path.string()));
        recordFrames(kind, frames, package, registerLog);
    }
    int framesWritten() const { return viewer()->engine()->state().get(vs::kRecordIndex); }
};

TEST_F(StreamCapture, BmpRecordsWithRegisterLogsOneEachFrame)
{
    open();
    std::ofstream(regs / "ReadReg.ztt") << "43 350a 0 ff\n";
    std::ofstream(base / "cap.cfg") << "43 3500 0 ff\n";
    const fs::path path = env.root() / "rec.dat";
    record(1163, path, 3, false, true);
    EXPECT_TRUE(boxes->texts().empty());
    bool clean = false;
    const auto records = readRecords(readBytes(path), &clean);
    EXPECT_TRUE(clean);
    const int frames = framesWritten();
    ASSERT_GE(frames, 3);
    ASSERT_EQ(records.size(), 2u * frames);
    for (int i = 0; i < frames; ++i) {
        const Record& f = records[2 * i];
        const Record& log = records[2 * i + 1];
        ASSERT_EQ(f.type, 14u);
        ASSERT_EQ(f.payload.size(), 640u * 480u * 3u + 54u);
        EXPECT_EQ(f.payload.substr(0, 2), "BM");
        EXPECT_EQ(log.type, 255u);
        EXPECT_NE(log.payload.find(i == 0 ? "350a" : "3500"), std::string::npos) << i << ": " << log.payload;
    }
    // The frame record is the display image as an independent reader sees it.
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(records[0].payload.data()),
        static_cast<int>(records[0].payload.size()), "BMP"));
    EXPECT_EQ(image.size(), QSize(640, 480));
    // Progress reaches its end and "Cap End" with nothing recording does nothing more.
    EXPECT_EQ(child<QProgressBar>(1278)->value(), 100);
    click(1082);
    EXPECT_TRUE(boxes->texts().empty());
}

TEST_F(StreamCapture, AviOfNFramesIsReportedByFfprobe)
{
    open();
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed (scripts/deps.sh)";
    record(1164, env.root() / "clip.dat", 4, true);
    const fs::path avi = env.root() / "clip.avi";
    EXPECT_EQ(child<QLineEdit>(1076)->text().toStdString(), avi.string());
    ASSERT_GE(boxes->texts().size(), 2u) << boxes->texts().front();
    EXPECT_EQ(boxes->texts().front(), "Please click OK button\n  it is just for AVI save saving ");
    EXPECT_EQ(boxes->texts().back(), "Capture Success!");
    EXPECT_FALSE(fs::exists(env.root() / "clip.exe"));
    std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=width,height,r_frame_rate,nb_read_frames -of default=nw=1 '";
    command.append(avi.string()).append("' > '").append((env.root() / "probe.txt").string()).append("'");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto probe = readBytes(env.root() / "probe.txt");
    const std::string text(probe.begin(), probe.end());
    EXPECT_NE(text.find("width=640\nheight=480\nr_frame_rate=30/1\n"), std::string::npos) << text;
    const std::size_t at = text.find("nb_read_frames=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::stoi(text.substr(at + 15)), 4);
}

TEST_F(StreamCapture, AviAtItsSizeLimitEndsWithAMessageAndAValidFile)
{
    open();
    // Room for two 640 x 480 frames.
    CaptureController::of(*viewer()).setAviLimit(224 + 2 * (8 + 921600) + 8 + 2 * 16 + 100);
    record(1164, env.root() / "limit.dat", 100, false);
    const auto texts = boxes->texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[1], "The AVI file has reached its size limit");
    EXPECT_EQ(texts[2], "Capture Success!");
    const auto bytes = readBytes(env.root() / "limit.avi");
    ASSERT_GT(bytes.size(), 224u);
    EXPECT_EQ(std::string(bytes.begin() + 220, bytes.begin() + 224), "movi");
    EXPECT_EQ(std::string(bytes.end() - 2 * 16 - 8, bytes.end() - 2 * 16 - 4), "idx1");
}

TEST_F(StreamCapture, PackageAtCaptureEndExtractsTheStreamByteForByte)
{
    open();
    const fs::path path = env.root() / "ZTCap";
    record(1162, path, 2, true);
    ASSERT_EQ(boxes->texts(), std::vector<std::string>{ "Success with Stream Tool" });
    EXPECT_FALSE(fs::exists(path));
    const fs::path package = env.root() / "ZTCap.exe";
    ASSERT_TRUE(fs::exists(package));
    EXPECT_NE(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);

    stream::SfxPackage table;
    ASSERT_EQ(table.ReadTable(package.string()), stream::kSfxSuccess);
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.GetEntryName(0), "ZTCap");
    const auto bytes = readBytes(package);
    const std::string stream(bytes.begin() + table.entry(0).offset(),
        bytes.begin() + table.entry(0).offset() + table.entry(0).size());
    const auto records = readRecords({ stream.begin(), stream.end() });
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].type, 13u);

    // The package runs as the player: it extracts the stream into its current folder.
    const fs::path run = env.root() / "run";
    fs::create_directories(run);
    fs::current_path(run);
    zt::test::ChildProcess player({ package.string() });
    fs::current_path(base);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(pumpUntil([&] {
        std::error_code ec;
        return fs::file_size(run / "ZTCaptmp", ec) == stream.size();
    }));
    const auto extracted = readBytes(run / "ZTCaptmp");
    EXPECT_EQ(std::string(extracted.begin(), extracted.end()), stream);
}

TEST_F(StreamCapture, FailuresEndTheRecordingWithAMessage)
{
    open();
    // A package that would replace its own stream is refused and the stream kept.
    const fs::path self = env.root() / "same.exe";
    record(1162, self, 1, true);
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Unknown Error" });
    EXPECT_FALSE(readRecords(readBytes(self)).empty());

    // A write error ends the recording at once.
    boxes->clear();
    if (fs::exists("/dev/full")) {
        record(1163, "/dev/full", 1000, true);
        ASSERT_EQ(boxes->texts().size(), 1u);
        EXPECT_EQ(boxes->texts()[0].rfind("Capturing stopped: ", 0), 0u) << boxes->texts()[0];
    }

    // A stream file that cannot be created arms nothing.
    boxes->clear();
    child<QLineEdit>(1076)->setText(QString::fromStdString((env.root() / "no/such/rec").string()));
    click(1292);
    EXPECT_EQ(boxes->texts().size(), 1u);
    EXPECT_TRUE(child<QAbstractButton>(1292)->isEnabled());
    EXPECT_EQ(viewer()->engine()->state().get(vs::kRecordType), -1);
}

// A package that does not fit on the disk says which and why; the stream stays whole beside the
// package that was there before.
TEST_F(StreamCapture, APackageThatDoesNotFitSaysWhyAndKeepsTheStream)
{
    open();
    const fs::path path = env.root() / "ZTCap";
    const fs::path package = env.root() / "ZTCap.exe";
    std::ofstream(package) << "an earlier package";
    auto expected = zt::test::folderEntries(env.root());
    expected.insert("ZTCap");
    {
        // Room for a short recording, not for the player program in front of it.
        zt::test::FileSizeLimit full(StreamProgramImage().size());
        record(1162, path, 2, true);
    }
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Unknown Error\nCannot save the file " + package.string()
                                  + ".\nFile too large." });
    EXPECT_EQ(boxes->boxes().at(0).type & 0xF0, platform::MB_ICONWARNING);
    bool clean = false;
    EXPECT_GE(readRecords(readBytes(path), &clean).size(), 2u);
    EXPECT_TRUE(clean);
    const auto kept = readBytes(package);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier package");
    EXPECT_EQ(zt::test::folderEntries(env.root()), expected);
}

TEST_F(StreamCapture, OverwriteModeKeepsOnlyTheNewestFrame)
{
    open();
    viewer()->engine()->state().set(vs::kOverwrite, 1);
    const fs::path path = env.root() / "over.dat";
    record(1162, path, 5, false, true);
    bool clean = false;
    const auto records = readRecords(readBytes(path), &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, 13u);
    EXPECT_EQ(records[1].type, 255u);
    EXPECT_GE(framesWritten(), 5);
}

// An independent reader of AVI files: the RIFF chunks walked from the file's start as a player
// walks them, the frames counted where a player looks for them.
struct AviFile {
    bool riffWhole = false; // the RIFF chunk spans the file
    std::uint32_t width = 0, height = 0;
    std::uint32_t headerFrames = 0; // the main header's frame count
    std::uint32_t streamLength = 0; // the video stream header's length in frames
    std::vector<std::uint32_t> frameSizes; // the frame chunks inside the "movi" list
    std::uint32_t indexEntries = 0;
    std::uint32_t indexHits = 0; // index entries naming a frame chunk of "movi" by its id and size
};

AviFile readAvi(const std::vector<std::uint8_t>& file)
{
    AviFile avi;
    const auto le = [&](std::size_t p) { return le32(file.data() + p); };
    const auto fourcc = [&](std::size_t p) { return std::string(file.begin() + p, file.begin() + p + 4); };
    if (file.size() < 12 || fourcc(0) != "RIFF" || fourcc(8) != "AVI ")
        return avi;
    avi.riffWhole = le(4) == file.size() - 8;
    std::size_t movi = 0; // where the "movi" tag lies: index offsets count from it
    std::size_t index = 0, indexSize = 0;
    std::function<void(std::size_t, std::size_t, const std::string&)> walk
        = [&](std::size_t at, std::size_t end, const std::string& list) {
              while (at + 8 <= end) {
                  const std::string id = fourcc(at);
                  const std::size_t data = at + 8, size = le(at + 4);
                  if (size > end - data)
                      return; // a chunk cut short
                  if (id == "LIST" && size >= 4) {
                      if (fourcc(data) == "movi")
                          movi = data;
                      walk(data + 4, data + size, fourcc(data));
                  } else if (id == "avih" && size >= 40) {
                      avi.headerFrames = le(data + 16);
                      avi.width = le(data + 32);
                      avi.height = le(data + 36);
                  } else if (id == "strh" && size >= 36 && fourcc(data) == "vids") {
                      avi.streamLength = le(data + 32);
                  } else if (list == "movi" && (id == "00db" || id == "00dc")) {
                      avi.frameSizes.push_back(static_cast<std::uint32_t>(size));
                  } else if (id == "idx1") {
                      index = data;
                      indexSize = size;
                  }
                  at = data + size + (size & 1);
              }
          };
    walk(12, file.size(), "");
    avi.indexEntries = static_cast<std::uint32_t>(indexSize / 16);
    for (std::size_t e = index; movi != 0 && e + 16 <= index + indexSize; e += 16) {
        const std::size_t chunk = movi + le(e + 8);
        if (chunk + 8 <= file.size() && fourcc(chunk) == fourcc(e) && le(chunk + 4) == le(e + 12))
            ++avi.indexHits;
    }
    return avi;
}

// A recording still running when the viewer closes ends as "Cap End" ends it, with its boxes: the
// AVI gets its headers and index, the stream its package. The host closes the viewer as its close
// box does; the close export is the other way.
struct RecordingAtCloseCase {
    const char* name;
    int kind;
    bool byExport;
};

void PrintTo(const RecordingAtCloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordingAtClose : public StreamCapture, public ::testing::WithParamInterface<RecordingAtCloseCase> { };

const RecordingAtCloseCase kRecordingAtCloseCases[] = {
    { "AviByWindowClose", 1164, false },
    { "AviByCloseExport", 1164, true },
    { "PackagedStreamByWindowClose", 1162, false },
    { "PackagedStreamByCloseExport", 1162, true },
};

TEST_P(RecordingAtClose, EndsAsCapEndDoes)
{
    const RecordingAtCloseCase& c = GetParam();
    open();
    const fs::path path = env.root() / "rec.dat";
    child<QLineEdit>(1076)->setText(QString::fromStdString(path.string()));
    click(c.kind);
    child<QAbstractButton>(1083)->setChecked(true);
    click(1293);
    click(1292);
    ASSERT_FALSE(child<QAbstractButton>(1292)->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return framesWritten() >= 3; }));
    ASSERT_TRUE(boxes->texts().empty()) << boxes->texts().front();

    AllFormatViewerDlg* dialog = viewer();
    if (c.byExport) {
        ASSERT_EQ(CloseAllFormat(), 1);
    } else {
        dialog->close();
        EXPECT_TRUE(dialog->closed());
        EXPECT_FALSE(dialog->isVisible());
    }
    // Read at once: once the close is over the program may end, and nothing else finishes the file.
    if (c.kind == 1164) {
        EXPECT_EQ(boxes->texts(),
            (std::vector<std::string>{
                "Please click OK button\n  it is just for AVI save saving ", "Capture Success!" }));
        const AviFile avi = readAvi(readBytes(env.root() / "rec.avi"));
        EXPECT_TRUE(avi.riffWhole);
        EXPECT_EQ(avi.width, 640u);
        EXPECT_EQ(avi.height, 480u);
        ASSERT_GE(avi.frameSizes.size(), 3u);
        for (std::uint32_t size : avi.frameSizes)
            EXPECT_EQ(size, 640u * 480u * 3u);
        EXPECT_EQ(avi.headerFrames, avi.frameSizes.size());
        EXPECT_EQ(avi.streamLength, avi.frameSizes.size());
        EXPECT_EQ(avi.indexEntries, avi.frameSizes.size());
        EXPECT_EQ(avi.indexHits, avi.frameSizes.size());
        EXPECT_FALSE(fs::exists(env.root() / "rec.exe"));
        return;
    }
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Success with Stream Tool" });
    EXPECT_FALSE(fs::exists(path)) << "the stream is left beside its package";
    const fs::path package = env.root() / "rec.exe";
    stream::SfxPackage table;
    ASSERT_EQ(table.ReadTable(package.string()), stream::kSfxSuccess);
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.GetEntryName(0), "rec.dat");
    const auto bytes = readBytes(package);
    bool clean = false;
    const auto records = readRecords({ bytes.begin() + table.entry(0).offset(),
                                         bytes.begin() + table.entry(0).offset() + table.entry(0).size() },
        &clean);
    EXPECT_TRUE(clean);
    ASSERT_GE(records.size(), 3u);
    for (const Record& r : records)
        EXPECT_EQ(r.type, 13u);
}

INSTANTIATE_TEST_SUITE_P(StreamCapture, RecordingAtClose, ::testing::ValuesIn(kRecordingAtCloseCases),
    [](const auto& info) { return std::string(info.param.name); });

// Automatic names never replace files: a session, a format switch, a recording, a series or a
// request that finds files of its names there passes them and shows the name it writes.
class AutomaticNames;
struct AutomaticNameCase {
    const char* name;
    bool streamFolder; // the names lie in the stream folder, else in the still folder
    int edit;
    std::vector<std::string> existing;
    std::function<void(AutomaticNames&)> prepare;
    std::string shown; // in the edit before the capture
    std::vector<std::string> appearing; // made after the name was shown
    std::function<void(AutomaticNames&)> capture;
    std::vector<std::string> written;
    std::string shownAfter;
};

void PrintTo(const AutomaticNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class AutomaticNames : public CaptureViewer, public ::testing::WithParamInterface<AutomaticNameCase> {
public:
    using CaptureViewer::base;
    using CaptureViewer::boxes;
    using CaptureViewer::child;
    using CaptureViewer::click;
    using CaptureViewer::recordFrames;
    using CaptureViewer::viewer;
};

// "<title>" stands for the title the bus library gives.
std::string named(std::string name)
{
    const std::string mark = "<title>";
    if (const std::size_t at = name.find(mark); at != std::string::npos)
        name.replace(at, mark.size(), CaptureTitle());
    return name;
}

void space(AutomaticNames& t)
{
    QTest::keyClick(t.viewer(), Qt::Key_Space);
}

// A request for a still named without a dialog in `mode`, of `format` (0 to 2, or flags).
void request(AutomaticNames& t, int mode, int format)
{
    const ViewerState s = t.viewer()->engine()->state();
    s.set(vs::kRequestCode, mode << 20);
    s.set(vs::kRequestNamingIndex, -1);
    s.set(vs::kLastRequestCode, format << 4);
    t.viewer()->OnCaptureRequest(kRequestCapture, 1);
}

const AutomaticNameCase kAutomaticNameCases[] = {
    { "StillsOfANewSession", false, 1078, { "cap.bmp", "cap_0.bmp" }, nullptr, "cap_1.bmp", {},
        [](AutomaticNames& t) {
            space(t);
            space(t);
        },
        { "cap_1.bmp", "cap_2.bmp" }, "cap_3.bmp" },
    { "FirstStillAfterAFormatSwitch", false, 1078, { "cap.jpg" }, [](AutomaticNames& t) { t.click(1160); },
        "cap_0.jpg", {}, space, { "cap_0.jpg" }, "cap_1.jpg" },
    { "StillNameTakenSinceItWasShown", false, 1078, {}, nullptr, "cap.bmp", { "cap.bmp", "cap_0.bmp" }, space,
        { "cap_1.bmp" }, "cap_2.bmp" },
    { "ProgrammableCapture", false, 1078, { "cap.bmp", "cap_0.bmp" }, nullptr, "cap_1.bmp", {},
        [](AutomaticNames& t) {
            std::ofstream(t.base / "advcap.cfg") << "30\n2\n0\n";
            t.click(1079);
            ASSERT_TRUE(pumpUntil([&] { return !t.boxes->texts().empty(); }));
            EXPECT_EQ(t.boxes->texts().back(), "Capture Done");
        },
        { "cap_1.bmp", "cap_2.bmp" }, "cap_3.bmp" },
    // The BMP and the raw file of one request: either one there takes the name.
    { "RequestedPairOfFiles", false, 1078, { "cap_0.raw" }, nullptr, "cap.bmp", {},
        [](AutomaticNames& t) { request(t, 0, 6); }, { "cap_1.bmp", "cap_1.raw" }, "cap_1.bmp" },
    { "RequestedTitle", false, 1078, { "<title>.bmp" }, nullptr, "cap.bmp", {},
        [](AutomaticNames& t) { request(t, 3, 0); }, { "<title>_0.bmp" }, "<title>_0.bmp" },
    // The package of the last session's recording is there, its stream went into it.
    { "StreamAndItsPackage", true, 1076, { "ZTCap.exe" }, nullptr, "ZTCap_0", {},
        [](AutomaticNames& t) { t.recordFrames(1162, 2, true); }, { "ZTCap_0.exe" }, "ZTCap_0" },
    { "AviRecording", true, 1076, { "ZTCap.avi" }, nullptr, "ZTCap", {},
        [](AutomaticNames& t) { t.recordFrames(1164, 2, false); }, { "ZTCap_0.avi" }, "ZTCap_0.avi" },
};

TEST_P(AutomaticNames, PassFilesThatExistAndShowTheNameWritten)
{
    const AutomaticNameCase& c = GetParam();
    const fs::path folder = c.streamFolder ? platform::dataDir() : base / "CapturedImage";
    fs::create_directories(folder);
    const auto make = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names)
            std::ofstream(folder / named(name)) << "kept " << name;
    };
    make(c.existing);
    open();
    const auto edit = [&] { return child<QLineEdit>(c.edit)->text().toStdString(); };
    if (c.prepare)
        c.prepare(*this);
    EXPECT_EQ(edit(), (folder / named(c.shown)).string());
    make(c.appearing);
    ASSERT_NO_FATAL_FAILURE(c.capture(*this));
    std::vector<std::string> kept = c.existing;
    kept.insert(kept.end(), c.appearing.begin(), c.appearing.end());
    for (const std::string& name : kept) {
        const auto bytes = readBytes(folder / named(name));
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == "kept " + name) << name << " was replaced";
    }
    for (const std::string& name : c.written) {
        std::error_code ec;
        EXPECT_GT(fs::file_size(folder / named(name), ec), 16u) << name;
    }
    EXPECT_EQ(edit(), (folder / named(c.shownAfter)).string());
}

INSTANTIATE_TEST_SUITE_P(CaptureViewer, AutomaticNames, ::testing::ValuesIn(kAutomaticNameCases),
    [](const auto& info) { return std::string(info.param.name); });

// What the user chose, in a save dialog or in the edit, and an index a request names, are written
// as they are, over a file that is there.
TEST_F(CaptureViewer, ChosenNamesAndRequestedIndexesReplaceTheirFiles)
{
    open();
    const fs::path stills = base / "CapturedImage";
    const auto there = [](const fs::path& path) {
        std::ofstream(path) << "old";
        return path;
    };
    const auto replaced = [](const fs::path& path) {
        std::error_code ec;
        return fs::file_size(path, ec) > 16;
    };

    const fs::path chosen = there(env.root() / "chosen.bmp");
    dialogs.answer(QString::fromStdString(chosen.string()));
    click(1081);
    EXPECT_TRUE(replaced(chosen));

    // A name typed into the edit with "Auto Naming" on.
    const fs::path typed = there(env.root() / "typed.bmp");
    child<QAbstractButton>(1084)->setChecked(true);
    child<QLineEdit>(1078)->setText(QString::fromStdString(typed.string()));
    click(1081);
    EXPECT_TRUE(replaced(typed));
    child<QAbstractButton>(1084)->setChecked(false);

    const fs::path bmp = there(stills / "cap_1a.bmp");
    const fs::path raw = there(stills / "cap_1a.raw");
    const ViewerState s = viewer()->engine()->state();
    s.set(vs::kRequestCode, 1 << 20);
    s.set(vs::kRequestNamingIndex, 26);
    s.set(vs::kLastRequestCode, 6 << 4);
    viewer()->OnCaptureRequest(kRequestCapture, 1);
    EXPECT_TRUE(replaced(bmp));
    EXPECT_TRUE(replaced(raw));
    EXPECT_EQ(child<QLineEdit>(1078)->text().toStdString(), bmp.string());

    const fs::path stream = there(env.root() / "picked.dat");
    dialogs.answer(QString::fromStdString(stream.string()));
    click(1291);
    ASSERT_NO_FATAL_FAILURE(recordFrames(1162, 2, false));
    EXPECT_TRUE(replaced(stream));
    EXPECT_EQ(child<QLineEdit>(1076)->text().toStdString(), stream.string());
}

TEST_F(CaptureViewer, DroppedFilesKeepTheFirstPathOfEachDrop)
{
    open();
    ASSERT_TRUE(viewer()->acceptDrops());
    // A drag from a file manager: entered, then dropped; true when the dialog took it.
    const auto drop = [&](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << (p.startsWith("http") ? QUrl(p) : QUrl::fromLocalFile(p));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer(), &event);
        return event.isAccepted();
    };
    const DroppedFiles& files = viewer()->droppedFiles();
    ASSERT_EQ(files.count(), 0);
    const std::string a = (env.root() / "a.txt").string();

    // Three files at once: the message once, the first path kept.
    ASSERT_TRUE(drop({ QString::fromStdString(a), "/tmp/b.txt", "/tmp/c.txt" }));
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Don't put 2 or more file at the same time" });
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0), a);
    // Frames run again after the drop.
    EXPECT_EQ(viewer()->engine()->state().get(vs::kProcessingEnabled), 1);

    // One file: no message, appended.
    boxes->clear();
    ASSERT_TRUE(drop({ "/tmp/d.txt" }));
    EXPECT_TRUE(boxes->texts().empty());
    ASSERT_EQ(files.count(), 2);
    EXPECT_EQ(files.at(1), "/tmp/d.txt");

    // Something that is no local file is not taken, and the box says why.
    EXPECT_TRUE(drop({ "https://example.com/regs.txt" }));
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{
        "Can not open https://example.com/regs.txt\nIt is not a file on this computer." });
    EXPECT_EQ(files.count(), 2);
    EXPECT_EQ(viewer()->engine()->state().get(vs::kProcessingEnabled), 1);
    boxes->clear();

    // A name that is not UTF-8, as a file manager drops it, is kept as its bytes.
    const std::string latin = (env.root() / "caf\xE9.txt").string();
    ASSERT_TRUE(zt::test::dropUriList(viewer(), zt::test::fileUriList({ latin })));
    EXPECT_TRUE(boxes->texts().empty());
    EXPECT_EQ(files.count(), 3);
    EXPECT_EQ(files.at(2), latin);

    // A path longer than the list keeps is cut; a full list keeps what it has.
    ASSERT_TRUE(drop({ QString("/") + QString(600, 'p') }));
    EXPECT_EQ(files.at(3), "/" + std::string(DroppedFiles::kMaxPathLength - 1, 'p'));
    for (int i = files.count(); i < DroppedFiles::kCapacity + 3; ++i)
        drop({ QString("/tmp/f%1.txt").arg(i) });
    ASSERT_EQ(files.count(), DroppedFiles::kCapacity);
    EXPECT_EQ(files.at(DroppedFiles::kCapacity - 1), "/tmp/f127.txt");
    EXPECT_TRUE(boxes->texts().empty());
    EXPECT_EQ(viewer()->engine()->state().get(vs::kProcessingEnabled), 1);
}

} // namespace
} // namespace lumera
