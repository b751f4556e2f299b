// StreamPlayback and the player dialog: indexing, seeking, register logs, frames of every record
// type, damaged records, a package played from start-up to "BMP Save", the dialog's pictures and
// About box, and the real program run alone from a package in a bare folder.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "platform/qt/modal_dialog.h"
#include "stream/display_wind.h"
#include "stream/reg_monitor_dlg.h"
#include "stream/sfx_package.h"
#include "stream/stream_player_dlg.h"
#include "stream/stream_playback.h"
#include "tests/support/child_process.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/full_disk.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/plain_file_access.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"
#include "tests/support/window_framed.h"
#include "tests/support/window_manager_answers.h"

namespace stream {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zt::test::pumpFor;
using zt::test::pumpUntil;

std::string le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string record(std::uint32_t type, const std::string& payload)
{
    return le32(0xFF77FF77) + le32(type) + le32(static_cast<std::uint32_t>(payload.size())) + le32(0) + payload;
}

std::size_t strideOf(int w)
{
    return (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{ 3 };
}

// A type-14 payload: a BMP file image of a w x h frame whose pixel (x, y from the bottom) is
// {B = x, G = y, R = tag}, rows padded.
std::string bmpPayload(int w, int h, int tag)
{
    std::string pixels(strideOf(w) * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = pixels.data() + strideOf(w) * y + 3 * x;
            p[0] = static_cast<char>(x);
            p[1] = static_cast<char>(y);
            p[2] = static_cast<char>(tag);
        }
    std::string h54 = "BM" + le32(static_cast<std::uint32_t>(pixels.size() + 54)) + le32(0) + le32(54) + le32(40)
        + le32(static_cast<std::uint32_t>(w)) + le32(static_cast<std::uint32_t>(h));
    h54 += std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(static_cast<std::uint32_t>(pixels.size()))
        + std::string(16, '\0');
    return h54 + pixels;
}

std::string jpegPayload(int w, int h)
{
    std::vector<std::uint8_t> bgr(strideOf(w) * h, 0x80);
    std::vector<std::uint8_t> out(bgr.size() + 4096);
    const int n = imgproc::EncodeRgb24ToJpegMemory(out.data(), out.size(), bgr.data(), w, h, 1, 80);
    return { reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n) };
}

// Raw sensor bytes in a sensor-JPEG record, as the viewer's "Raw(Sensor Jpeg)" kind stores a
// sensor that sends YUV: a frame record the player cannot show.
std::string rawYuvPayload(int w, int h)
{
    std::string yuv(static_cast<std::size_t>(w) * h * 2, '\0');
    for (std::size_t i = 0; i < yuv.size(); ++i)
        yuv[i] = static_cast<char>(i % 2 ? 0x80 : 0x10 + i % 200);
    return yuv;
}

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A FIFO that no writer opens. A reader that waits in its open for one would hang the test: after a
// while a writer comes and goes to let it go on, and released() tells that one had to.
class LoneFifo {
public:
    explicit LoneFifo(fs::path path)
        : path_(std::move(path))
    {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        watcher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!cv_.wait_for(lock, 5s, [this] { return done_; })) {
                // Opens only while a reader holds the FIFO, as one waiting in its open does.
                const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    released_ = true;
                    ::close(writer);
                }
            }
        });
    }
    ~LoneFifo()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        watcher_.join();
    }
    bool made() const { return made_; }
    bool released() const { return released_; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool made_ = false;
    std::atomic<bool> released_{ false };
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread watcher_;
};

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(env.root());
    }
    void TearDown() override { fs::current_path(previous); }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(env.root() / name, std::ios::binary) << bytes;
        return (env.root() / name).string();
    }
    std::vector<StreamPlayback::Step> playAll(StreamPlayback& p, const std::string& path)
    {
        std::vector<StreamPlayback::Step> steps;
        EXPECT_TRUE(p.begin(path));
        while (p.playing())
            steps.push_back(p.next());
        return steps;
    }
    zt::test::TestEnv env;
    fs::path previous;
};

using Step = StreamPlayback::Step;

TEST_F(Playback, FramesWithTheirLogsAreIndexedAndSeekable)
{
    std::string s;
    for (int i = 0; i < 3; ++i)
        s += record(14, bmpPayload(5, 3, 10 + i)) + record(255, "42 350a " + std::to_string(i) + "\r\n42 3500 0\r\n");
    StreamPlayback p;
    const auto steps = playAll(p, write("three", s));
    EXPECT_EQ(steps, (std::vector<Step>{ Step::Frame, Step::RegisterLog, Step::Frame, Step::RegisterLog, Step::Frame,
                         Step::RegisterLog, Step::End }));
    ASSERT_EQ(p.frameCount(), 3);
    ASSERT_TRUE(p.show(2));
    EXPECT_EQ(p.image().width, 5);
    EXPECT_EQ(p.image().pixels[2], 12);
    ASSERT_TRUE(p.hasRegisterLog());
    EXPECT_EQ(p.registerLog(), "42 350a 2\r\n42 3500 0\r\n");
    EXPECT_EQ(readText("Stream.tmp"), p.registerLog());
    ASSERT_TRUE(p.show(0));
    EXPECT_EQ(p.image().pixels[2], 10);
    EXPECT_FALSE(p.show(3));
    EXPECT_FALSE(p.show(-1));
}

TEST_F(Playback, LogBeforeTheFirstFrameIsNotThatFramesLog)
{
    StreamPlayback p;
    playAll(p, write("s", record(255, "early\n") + record(14, bmpPayload(4, 2, 1))));
    ASSERT_EQ(p.frameCount(), 1);
    ASSERT_TRUE(p.show(0));
    EXPECT_FALSE(p.hasRegisterLog());
}

TEST_F(Playback, OddWidthBmpRecordsKeepTheirRowsAndSaveAsAnIndependentReaderSeesThem)
{
    StreamPlayback p;
    playAll(p, write("s", record(14, bmpPayload(7, 5, 200))));
    ASSERT_TRUE(p.show(0));
    const fs::path out = env.root() / "saved.bmp";
    ASSERT_EQ(p.saveBmp(out.string()), 0);
    QImage read(QString::fromStdString(out.string()), "BMP");
    ASSERT_EQ(read.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(read.pixel(x, 4 - y), qRgb(200, y, x)) << x << "," << y;
}

TEST_F(Playback, JpegAndYuvRecordsDecode)
{
    std::string yuv(320 * 240 * 2, '\x80');
    StreamPlayback p;
    const auto steps = playAll(p, write("s", record(13, jpegPayload(33, 17)) + record(16, yuv) + record(17, jpegPayload(8, 8))));
    EXPECT_EQ(steps, (std::vector<Step>{ Step::Frame, Step::Frame, Step::Frame, Step::End }));
    ASSERT_TRUE(p.show(0));
    EXPECT_EQ(p.image().width, 33);
    EXPECT_EQ(p.image().height, 17);
    EXPECT_EQ(p.image().pixels.size(), strideOf(33) * 17);
    ASSERT_TRUE(p.show(1));
    EXPECT_EQ(p.image().width, 320);
    EXPECT_EQ(p.image().height, 240);
}

TEST_F(Playback, DamagedRecordsAreSkipped)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Step> steps;
        const char* message;
        int frames;
        int damaged;
    };
    const std::string good = record(14, bmpPayload(4, 2, 1));
    const std::string tooLarge = le32(kMaxRecordBytes + 1) + le32(0) + std::string(kMaxRecordBytes + 1, '\0');
    const Case cases[] = {
        { "unknown type", record(99, "xyz") + good, { Step::Skipped, Step::Frame, Step::End }, "Not Support Type", 1, 0 },
        { "broken jpeg", record(13, "\xFF\xD8 not a jpeg") + good, { Step::Damaged, Step::Frame, Step::End }, "", 2, 1 },
        { "raw frame in a sensor-jpeg record", record(17, rawYuvPayload(16, 8)) + good,
            { Step::Damaged, Step::Frame, Step::End }, "", 2, 1 },
        { "bmp shorter than its header says", record(14, bmpPayload(64, 64, 1).substr(0, 300)) + good,
            { Step::Damaged, Step::Frame, Step::End }, "", 2, 1 },
        { "short yuv", record(16, std::string(100, 'y')) + good, { Step::Damaged, Step::Frame, Step::End }, "", 2, 1 },
        { "frame cut by the end of the file", good + le32(0xFF77FF77) + le32(14) + le32(0x7FFFFFF0) + le32(0) + "abc",
            { Step::Frame, Step::Damaged }, "", 2, 1 },
        { "register log cut by the end of the file", good + le32(0xFF77FF77) + le32(255) + le32(100) + le32(0) + "abc",
            { Step::Frame, Step::Skipped }, "The stream ends inside a record", 1, 0 },
        { "frame too large for the buffers", le32(0xFF77FF77) + le32(14) + tooLarge + good,
            { Step::Damaged, Step::Frame, Step::End }, "", 2, 1 },
        { "register log too large for the buffers", good + le32(0xFF77FF77) + le32(255) + tooLarge + good,
            { Step::Frame, Step::Skipped, Step::Frame, Step::End }, "Record too large, skipped", 2, 0 },
        { "wrong magic ends the play-through", good + "garbage that is not a record", { Step::Frame, Step::End }, "", 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamPlayback p;
        // An earlier stream fills the index: nothing of it may show through a damaged frame.
        playAll(p, write("earlier", record(14, bmpPayload(4, 2, 7)) + record(14, bmpPayload(4, 2, 7))));
        ASSERT_TRUE(p.begin(write("s", c.bytes)));
        std::vector<Step> steps;
        std::string message;
        while (p.playing()) {
            steps.push_back(p.next());
            if (steps.back() == Step::Skipped)
                message = p.message();
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(p.frameCount(), c.frames);
        EXPECT_EQ(p.damagedFrames(), c.damaged);
        // Never the earlier stream's picture.
        for (int i = 0; i < p.frameCount(); ++i)
            EXPECT_TRUE(!p.show(i) || p.image().pixels[2] == 1) << "frame " << i;
    }
}

TEST_F(Playback, AFrameFoundDamagedIsNotDecodedAgainWhenSought)
{
    const std::string jpeg = jpegPayload(8, 8);
    const std::string damaged(jpeg.size() + 16, 'x');
    const std::string good = record(14, bmpPayload(4, 2, 1));
    const std::string path = write("s", good + record(13, damaged));
    StreamPlayback p;
    playAll(p, path);
    ASSERT_EQ(p.frameCount(), 2);
    // The same bytes read again would now decode (a JPEG ignores what follows its end).
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(good.size() + 16));
        f << jpeg;
    }
    ASSERT_TRUE(p.show(0));
    EXPECT_FALSE(p.show(1));
    EXPECT_EQ(p.image().width, 4) << "the frame shown before stays";
}

// A seek reads the file again: a FIFO put in the stream's place meanwhile is refused, not waited on.
TEST_F(Playback, ASeekAfterTheStreamBecameAFifoShowsNothingAndDoesNotWait)
{
    StreamPlayback p;
    const std::string path = write("s", record(14, bmpPayload(4, 2, 1)) + record(14, bmpPayload(4, 2, 2)));
    playAll(p, path);
    ASSERT_EQ(p.frameCount(), 2);
    fs::remove(path);
    LoneFifo fifo(path);
    ASSERT_TRUE(fifo.made());
    EXPECT_FALSE(p.show(0));
    EXPECT_FALSE(fifo.released()) << "the seek waited for a writer";
    EXPECT_EQ(p.image().pixels[2], 2) << "the frame shown before stays";
}

TEST_F(Playback, IndexStopsAtItsSizeWithoutOverrunning)
{
    const int records = kMaxIndexedFrames + 5;
    for (const bool damaged : { false, true }) {
        SCOPED_TRACE(damaged ? "damaged frames" : "good frames");
        std::string s;
        const std::string frame = damaged ? record(17, rawYuvPayload(4, 2)) : record(14, bmpPayload(4, 1, 0));
        for (int i = 0; i < records; ++i)
            s += frame;
        StreamPlayback p;
        const auto steps = playAll(p, write("s", s));
        EXPECT_EQ(steps.size(), records + 1u);
        EXPECT_EQ(steps.back(), Step::End);
        EXPECT_EQ(p.framesRead(), records);
        EXPECT_EQ(p.frameCount(), kMaxIndexedFrames);
        EXPECT_EQ(p.damagedFrames(), damaged ? records : 0);
        EXPECT_EQ(p.show(kMaxIndexedFrames - 1), !damaged);
        EXPECT_FALSE(p.show(kMaxIndexedFrames));
    }
}

class Player : public Playback {
protected:
    void SetUp() override
    {
        zt::test::qtApp();
        boxes = std::make_unique<zt::test::MessageBoxRecorder>();
        Playback::SetUp();
    }
    void TearDown() override
    {
        boxes.reset();
        Playback::TearDown();
    }
    // A package whose program part is a stand-in: the player reads only its table.
    std::string package(const std::string& streamName, const std::string& stream)
    {
        fs::create_directories(env.root() / "src");
        std::ofstream(env.root() / "src" / streamName, std::ios::binary) << stream;
        SfxPackage p;
        EXPECT_EQ(p.AddFile((env.root() / "src" / streamName).string()), 1);
        const std::uint8_t program[] = { 0x7F, 'E', 'L', 'F' };
        const std::string out = (env.root() / "src" / "pkg.exe").string();
        EXPECT_EQ(p.BuildFromImage(program, out, {}, nullptr), kSfxSuccess);
        return out;
    }
    template <class T> T* child(QWidget& w, int id) { return w.findChild<T*>(QString::number(id)); }
    // After the application: it installs its own message box.
    std::unique_ptr<zt::test::MessageBoxRecorder> boxes;
    zt::test::FileDialogRecorder dialogs;
};

QImage iconImage(const QAbstractButton* button)
{
    return button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage resourceImage(int id)
{
    return QImage(QString(":/stream/%1.png").arg(id)).convertToFormat(QImage::Format_RGB32);
}

// What a user sees of a play-through: the dialog's state at each paint of the play button and of
// the display window. A play-through that runs inside one event is never painted while it runs.
class PaintWatch : public QObject {
public:
    struct Seen {
        bool display;      // the display window was painted, else the play button
        bool running;      // a play-through was under way
        bool playEnabled;  // the play button could be clicked
        bool pressed;      // the play button showed its pressed bitmap
        int frame;         // frame records read so far
    };
    explicit PaintWatch(StreamPlayerDlg& dlg)
        : dlg_(dlg)
        , play_(dlg.findChild<QAbstractButton*>("1002"))
        , pressed_(resourceImage(StreamPlayerDlg::kBitmapPlaying))
    {
        play_->installEventFilter(this);
        dlg.display()->installEventFilter(this);
    }
    std::vector<Seen> whileRunning() const
    {
        std::vector<Seen> out;
        std::copy_if(seen_.begin(), seen_.end(), std::back_inserter(out), [](const Seen& s) { return s.running; });
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen_.push_back({ watched == dlg_.display(), dlg_.playThroughRunning(), play_->isEnabled(),
                iconImage(play_) == pressed_, dlg_.playback().framesRead() });
        return false;
    }

private:
    StreamPlayerDlg& dlg_;
    QAbstractButton* play_;
    QImage pressed_;
    std::vector<Seen> seen_;
};

// The passes of a "Keep Play" loop: each pass counts its frames from 1 again.
class LoopPasses : public QObject {
public:
    explicit LoopPasses(StreamPlayerDlg& dlg)
    {
        connect(dlg.findChild<QLineEdit*>("1012"), &QLineEdit::textChanged, this,
            [this](const QString& frame) { count += frame == "1" ? 1 : 0; });
    }
    int count = 0;
};

TEST_F(Player, PackagePlaysThroughAndSeeksSavesAndMonitors)
{
    std::string s;
    for (int i = 0; i < 3; ++i)
        s += record(14, bmpPayload(6, 4, 50 + i)) + record(255, "line " + std::to_string(i) + "\nlast\n");
    StreamPlayerDlg dlg(package("ZTCap", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.streamPath(), "ZTCaptmp");
    EXPECT_EQ(readText(env.root() / "ZTCaptmp"), s);
    PaintWatch watch(dlg);
    dlg.show();
    // The first play-through starts by itself and ends with the buttons enabled again.
    ASSERT_TRUE(pumpUntil([&] {
        return dlg.playback().frameCount() == 3 && !dlg.playThroughRunning()
            && child<QAbstractButton>(dlg, 1002)->isEnabled();
    }));
    // While it ran the user saw it: the buttons disabled, and its frames drawn one after another.
    const std::vector<PaintWatch::Seen> seen = watch.whileRunning();
    ASSERT_FALSE(seen.empty()) << "nothing was drawn while the play-through ran";
    for (const PaintWatch::Seen& look : seen)
        EXPECT_FALSE(look.playEnabled) << "frame " << look.frame;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& look) { return look.display && look.frame > 0; }))
        << "no frame was drawn while the play-through ran";
    EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), "3");
    EXPECT_TRUE(dlg.display()->isVisible());
    EXPECT_EQ(dlg.display()->windowTitle(), "ZTCaptmp");

    QTest::mouseClick(child<QAbstractButton>(dlg, 1008), Qt::LeftButton); // End Frame
    EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), "2");
    QListWidget* list = dlg.monitor()->list();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "line 2");
    EXPECT_EQ(list->currentRow(), 1);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1011), Qt::LeftButton); // ">" stays on the last
    EXPECT_EQ(dlg.currentFrame(), 2);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1006), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1013), Qt::LeftButton); // "<" stays on the first
    EXPECT_EQ(dlg.currentFrame(), 0);
    EXPECT_EQ(list->item(0)->text(), "line 0");

    const fs::path saved = env.root() / "frame0.bmp";
    dialogs.answer(QString::fromStdString(saved.string()));
    QTest::mouseClick(child<QAbstractButton>(dlg, 1023), Qt::LeftButton);
    const std::string bmp = readText(saved);
    const std::string expected = bmpPayload(6, 4, 50);
    // The same pixels behind headers of the same size (the saved file leaves the image size 0).
    ASSERT_EQ(bmp.size(), expected.size());
    EXPECT_EQ(bmp.substr(54), expected.substr(54));
    EXPECT_EQ(bmp.substr(0, 26), expected.substr(0, 26));

    child<QAbstractButton>(dlg, 1022)->click(); // Reg Mon
    EXPECT_TRUE(dlg.monitor()->isVisible());
    EXPECT_EQ(dlg.monitor()->pos().y(), dlg.frameGeometry().bottom() + 1);
    child<QAbstractButton>(dlg, 1022)->click();
    EXPECT_FALSE(dlg.monitor()->isVisible());
}

// The register monitor stands under the dialog's outer frame as the window manager framed both, and
// follows the dialog, also where the toolkit's account of a frame differs (fluxbox tells the toolkit
// only the client at times).
TEST_F(Player, MonitorStandsUnderTheFrameTheManagerGaveTheDialog)
{
    const QMargins managed(1, 20, 1, 4);
    const zt::test::WindowManagerAnswers answers(managed);
    StreamPlayerDlg dlg(package("ZTCap", record(14, bmpPayload(6, 4, 50)) + record(255, "line\n")));
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.move(40, 30);
    dlg.show();
    ASSERT_TRUE(zt::test::waitFramed(dlg));
    ASSERT_TRUE(pumpUntil([&] { return !dlg.playThroughRunning() && child<QAbstractButton>(dlg, 1022)->isEnabled(); }));
    ASSERT_NE(dlg.frameGeometry(), dlg.geometry().marginsAdded(managed)) << "the toolkit has another";
    RegMonitorDlg* monitor = dlg.monitor();
    const auto standsUnder = [&] {
        const QRect dialog = dlg.geometry().marginsAdded(managed);
        return monitor->geometry().marginsAdded(managed).topLeft() == QPoint(dialog.left(), dialog.bottom() + 1);
    };
    child<QAbstractButton>(dlg, 1022)->click(); // Reg Mon
    ASSERT_TRUE(monitor->isVisible());
    ASSERT_TRUE(zt::test::waitFramed(*monitor));
    EXPECT_TRUE(standsUnder());

    dlg.move(dlg.pos() + QPoint(30, 20));
    EXPECT_TRUE(pumpUntil(standsUnder)) << "it follows the dialog";
}

TEST_F(Player, KeepPlayLoopsUntilStopAndCloseEndsPlaying)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += record(14, bmpPayload(4, 4, i));
    StreamPlayerDlg dlg(package("loop.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    // The first play-through starts after 500 ms and ends with the buttons enabled again.
    ASSERT_TRUE(pumpUntil([&] {
        return dlg.playback().frameCount() == 4 && child<QAbstractButton>(dlg, 1003)->isEnabled()
            && !dlg.playThroughRunning();
    }));
    child<QLineEdit>(dlg, 1018)->setText("5");
    LoopPasses passes(dlg);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return passes.count >= 2; })) << "it started over";
    EXPECT_TRUE(dlg.playThroughRunning()); // a loop ends only with "Stop"
    QTest::mouseClick(child<QAbstractButton>(dlg, 1004), Qt::LeftButton);
    EXPECT_FALSE(dlg.playThroughRunning());
    pumpFor(100ms);
    EXPECT_FALSE(dlg.playThroughRunning());

    QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton);
    EXPECT_TRUE(dlg.playThroughRunning());
    dlg.close();
    pumpFor(100ms);
    EXPECT_FALSE(dlg.playThroughRunning());
    EXPECT_FALSE(dlg.display()->isVisible());
}

// "Keep Play" over a stream that is no stream any more (rewritten while it loops, emptied, gone, or
// so when the loop begins) would end each pass at once and begin the next, over and over, showing
// nothing. The loop ends as "Stop" ends it, with one box that says which file and why as Open Stream
// says it; the player then loops again once the file is a stream again.
TEST_F(Player, KeepPlayOverAStreamThatIsNoLongerOneStopsWithOneBox)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += record(14, bmpPayload(4, 4, i));
    StreamPlayerDlg dlg(package("loop.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    const fs::path stream = env.root() / dlg.streamPath();
    const auto idle = [&] {
        return !dlg.playThroughRunning() && child<QAbstractButton>(dlg, 1003)->isEnabled()
            && child<QAbstractButton>(dlg, 1002)->isEnabled();
    };
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 4 && idle(); }));
    child<QLineEdit>(dlg, 1018)->setText("2");

    std::mt19937 noise(79);
    std::string random(1 << 20, '\0');
    for (char& c : random)
        c = static_cast<char>(noise());
    const auto replace = [&](const std::string& bytes) { std::ofstream(stream, std::ios::binary) << bytes; };
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string reason;
    } cases[] = {
        { "emptied", [&] { replace(""); }, "Not a stream file" },
        { "text", [&] { replace("These are notes, not a recording.\n"); }, "Not a stream file" },
        { "random bytes", [&] { replace(random); }, "Not a stream file" },
        { "cut inside its first record", [&] { replace(s.substr(0, 40)); }, "The stream ends inside a record" },
        { "gone", [&] { fs::remove(stream); }, "No such file or directory" },
        { "a FIFO in its place", [&] { fs::remove(stream); ASSERT_EQ(::mkfifo(stream.c_str(), 0600), 0); },
            "Not a stream file" },
        { "a folder in its place", [&] { fs::remove(stream); fs::create_directory(stream); }, "Is a directory" },
    };
    const std::string boxText = "Can not open " + dlg.streamPath() + "\n";
    for (const bool whileLooping : { true, false }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (whileLooping ? ", while it loops" : ", before the loop"));
            boxes->clear();
            fs::remove_all(stream);
            replace(s);
            LoopPasses passes(dlg);
            if (!whileLooping)
                c.spoil();
            QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton); // Keep Play
            if (whileLooping) {
                ASSERT_TRUE(pumpUntil([&] { return passes.count >= 2; }));
                ASSERT_TRUE(dlg.playThroughRunning());
                c.spoil();
            }
            ASSERT_TRUE(pumpUntil([&] { return !boxes->texts().empty() && idle(); }));
            const int passesAtTheBox = passes.count;
            pumpFor(200ms);
            EXPECT_EQ(boxes->texts(), std::vector<std::string>{ boxText + c.reason });
            EXPECT_TRUE(idle()) << "the loop ended";
            EXPECT_EQ(passes.count, passesAtTheBox);
            EXPECT_EQ(iconImage(child<QAbstractButton>(dlg, 1002)), resourceImage(StreamPlayerDlg::kBitmapPlay));
            for (int id : { 1001, 1006, 1013, 1011, 1008 })
                EXPECT_TRUE(child<QAbstractButton>(dlg, id)->isEnabled()) << id;
        }
    }

    // A stream again: it loops again, until "Stop".
    boxes->clear();
    fs::remove_all(stream);
    replace(s);
    LoopPasses passes(dlg);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return passes.count >= 2; }));
    EXPECT_TRUE(dlg.playThroughRunning());
    QTest::mouseClick(child<QAbstractButton>(dlg, 1004), Qt::LeftButton);
    EXPECT_TRUE(idle());
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{});
}

// The damaged-frames box at the end of a "Keep Play" pass holds the loop; a "Stop" or a close while it
// is up ends the loop, and no next pass begins after it.
TEST_F(Player, AStopOrACloseWhileTheDamagedFramesBoxIsUpEndsKeepPlay)
{
    const std::string s
        = record(14, bmpPayload(6, 4, 1)) + record(13, "\xFF\xD8 not a jpeg") + record(14, bmpPayload(6, 4, 2));
    for (const bool close : { false, true }) {
        SCOPED_TRACE(close ? "close" : "Stop");
        StreamPlayerDlg dlg(package("damaged.dat", s));
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        ASSERT_TRUE(pumpUntil([&] {
            return dlg.playback().frameCount() == 3 && !dlg.playThroughRunning()
                && child<QAbstractButton>(dlg, 1003)->isEnabled();
        }));
        // The user's answer to the box, given while it is up.
        int told = 0;
        struct Hook {
            platform::MessageBoxHook previous;
            ~Hook() { platform::setMessageBoxHook(previous); }
        } hook{ platform::setMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
            ++told;
            if (close)
                dlg.close();
            else
                QTest::mouseClick(child<QAbstractButton>(dlg, 1004), Qt::LeftButton);
            return platform::IDOK;
        }) };
        QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton); // Keep Play
        ASSERT_TRUE(pumpUntil([&] { return told > 0; }));
        pumpFor(200ms);
        EXPECT_FALSE(dlg.playThroughRunning());
        EXPECT_EQ(told, 1);
        EXPECT_EQ(dlg.isVisible(), !close);
        if (!close) {
            EXPECT_TRUE(child<QAbstractButton>(dlg, 1003)->isEnabled());
        }
    }
}

// What the display window shows: the red of its middle, which the fixtures' BMP frames carry as
// their tag.
int shownTag(const StreamPlayerDlg& dlg)
{
    const QImage face = dlg.display()->grab().toImage();
    return face.pixelColor(dlg.display()->drawWidth() / 2, dlg.display()->drawHeight() / 2).red();
}

// The tags of the frames the display window painted, each once, in order.
class ShownFrames : public QObject {
public:
    explicit ShownFrames(StreamPlayerDlg& dlg)
        : dlg_(dlg)
    {
        dlg.display()->installEventFilter(this);
    }
    const std::vector<int>& tags() const { return tags_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const FrameImage& image = dlg_.playback().image();
        if (event->type() == QEvent::Paint && !image.pixels.empty() && (tags_.empty() || tags_.back() != image.pixels[2]))
            tags_.push_back(image.pixels[2]);
        return false;
    }

private:
    StreamPlayerDlg& dlg_;
    std::vector<int> tags_;
};

TEST_F(Player, DamagedFramesAreSkippedAndToldOncePerPlayback)
{
    // Frames 0, 2 and 5 are good (tags 1 to 3); 1 and 4 hold raw sensor bytes, 3 a broken JPEG.
    const std::string s = record(14, bmpPayload(6, 4, 1)) + record(255, "log 0\n") + record(17, rawYuvPayload(6, 4))
        + record(255, "log 1\n") + record(14, bmpPayload(6, 4, 2)) + record(13, "\xFF\xD8 not a jpeg")
        + record(17, rawYuvPayload(6, 4)) + record(14, bmpPayload(6, 4, 3)) + record(255, "log 5\n");
    const std::string told = "Damaged frame records skipped: 3 of 6";
    StreamPlayerDlg dlg(package("mixed.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    child<QLineEdit>(dlg, 1018)->setText("20"); // a pause after each record: frames are drawn as they come
    ShownFrames shown(dlg);
    dlg.show();
    const auto idle = [&] { return !dlg.playThroughRunning() && child<QAbstractButton>(dlg, 1002)->isEnabled(); };
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 6 && idle(); }));
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ told });
    EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), "6");
    // The good frames were played, in order, and the last one stays on the screen.
    ASSERT_FALSE(shown.tags().empty());
    EXPECT_TRUE(std::is_sorted(shown.tags().begin(), shown.tags().end()));
    for (int tag : shown.tags())
        EXPECT_TRUE(tag >= 1 && tag <= 3) << tag;
    EXPECT_EQ(shownTag(dlg), 3);

    // Seeking shows the good frames with their logs; a damaged one leaves the screen as it was.
    QListWidget* list = dlg.monitor()->list();
    QTest::mouseClick(child<QAbstractButton>(dlg, 1006), Qt::LeftButton); // 1st Frame
    EXPECT_EQ(shownTag(dlg), 1);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "log 0");
    QTest::mouseClick(child<QAbstractButton>(dlg, 1011), Qt::LeftButton); // frame 1: damaged
    EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), "1");
    EXPECT_EQ(shownTag(dlg), 1);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1011), Qt::LeftButton);
    EXPECT_EQ(shownTag(dlg), 2);
    EXPECT_EQ(boxes->texts().size(), 1u) << "seeking tells nothing more";

    // Playing again is a new playback: told once more.
    QTest::mouseClick(child<QAbstractButton>(dlg, 1002), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return child<QLineEdit>(dlg, 1012)->text() == "6" && idle(); }));
    EXPECT_EQ(boxes->texts(), (std::vector<std::string>{ told, told }));

    // A loop is one playback however many passes it makes.
    child<QLineEdit>(dlg, 1018)->setText("0");
    LoopPasses passes(dlg);
    QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return passes.count >= 4; }));
    EXPECT_TRUE(dlg.playThroughRunning());
    QTest::mouseClick(child<QAbstractButton>(dlg, 1004), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil(idle));
    EXPECT_EQ(boxes->texts(), (std::vector<std::string>{ told, told, told }));
}

// The player runs modally, as the program runs it, and its box is the real one, closed with Enter:
// then the keys are the player's, though the picture window came up over it while it played.
TEST_F(Player, AfterTheDamagedFramesBoxThePlayerTakesTheKeys)
{
    const std::string s
        = record(14, bmpPayload(6, 4, 1)) + record(13, "\xFF\xD8 not a jpeg") + record(14, bmpPayload(6, 4, 2));
    StreamPlayerDlg dlg(package("damaged.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    boxes.reset();
    QString told;
    bool playerActiveAfterBox = false;
    QWidget* focusAfterTab = nullptr;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && told.isEmpty() && box->isActiveWindow()) {
            told = box->text();
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
            return;
        }
        if (told.isEmpty() || box || dlg.playThroughRunning())
            return;
        user.stop();
        playerActiveAfterBox = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }, 20000);
        if (QWindow* keys = QGuiApplication::focusWindow()) {
            QTest::keyClick(keys, Qt::Key_Tab);
            focusAfterTab = QApplication::focusWidget();
        }
        dlg.done(0);
    });
    user.start(10);
    platform::runModal(dlg);
    EXPECT_EQ(told, "Damaged frame records skipped: 1 of 3");
    EXPECT_TRUE(dlg.display()->isVisible());
    EXPECT_TRUE(playerActiveAfterBox);
    ASSERT_NE(focusAfterTab, nullptr) << "the Tab reached nobody";
    EXPECT_EQ(focusAfterTab->window(), &dlg);
}

TEST_F(Player, ARecordingOfOnlyDamagedFramesPlaysToItsEndAndTellsOnce)
{
    const int records = 150;
    std::string s;
    for (int i = 0; i < records; ++i)
        s += record(17, rawYuvPayload(32, 16));
    StreamPlayerDlg dlg(package("raw.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    ShownFrames shown(dlg);
    dlg.show();
    ASSERT_TRUE(pumpUntil([&] {
        return dlg.playback().frameCount() > 0 && !dlg.playThroughRunning()
            && child<QAbstractButton>(dlg, 1002)->isEnabled();
    }));
    EXPECT_EQ(boxes->texts(),
        std::vector<std::string>{ "Damaged frame records skipped: " + std::to_string(records) + " of " + std::to_string(records) });
    EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), QString::number(records));
    EXPECT_EQ(dlg.playback().frameCount(), records);
    EXPECT_TRUE(dlg.display()->isVisible());
    EXPECT_TRUE(shown.tags().empty()) << "no picture was drawn";
    QTest::mouseClick(child<QAbstractButton>(dlg, 1008), Qt::LeftButton); // End Frame
    EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), QString::number(records - 1));
    EXPECT_EQ(boxes->texts().size(), 1u);
}

TEST_F(Player, WithoutAnAppendedStreamTheProgramEnds)
{
    std::ofstream(env.root() / "plain", std::ios::binary) << "no table here";
    StreamPlayerDlg dlg((env.root() / "plain").string());
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Archive contains no data" });
    boxes->clear();
    StreamPlayerDlg missing((env.root() / "absent").string());
    EXPECT_FALSE(missing.OnInitDialog());
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Internal Error" });
}

// On a full disk the player's files are not cut: the extracted stream, the register log file and a
// saved frame that were there stay as they were, the player says why, and nothing is left beside them.
TEST_F(Player, SavesThatDoNotFitKeepTheOldFilesAndSayWhy)
{
    std::string s;
    for (int i = 0; i < 3; ++i)
        s += record(14, bmpPayload(6, 4, 50 + i)) + record(255, "a register log longer than the room " + std::to_string(i) + "\n");
    const std::string pkg = package("ZTCap", s);
    write("ZTCaptmp", "an earlier extraction");
    write("Stream.tmp", "an earlier log\n");
    write("frame.bmp", "an earlier frame");
    auto before = zt::test::folderEntries(env.root());
    {
        zt::test::FileSizeLimit full(30);
        StreamPlayerDlg dlg(pkg);
        EXPECT_FALSE(dlg.OnInitDialog());
    }
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Internal Error\nCannot save the file "
                                  + (fs::current_path() / "ZTCaptmp").string() + ".\nFile too large." });
    EXPECT_EQ(boxes->boxes().at(0).type & 0xF0, platform::MB_ICONWARNING);
    EXPECT_EQ(readText("ZTCaptmp"), "an earlier extraction");
    EXPECT_EQ(zt::test::folderEntries(env.root()), before);

    boxes->clear();
    StreamPlayerDlg dlg(pkg);
    ASSERT_TRUE(dlg.OnInitDialog());
    before = zt::test::folderEntries(env.root());
    const auto idle = [&] { return !dlg.playThroughRunning() && child<QAbstractButton>(dlg, 1002)->isEnabled(); };
    const std::string logTold = "Cannot save the file " + (env.root() / "Stream.tmp").string() + ".\nFile too large.";
    QListWidget* list = dlg.monitor()->list();
    {
        zt::test::FileSizeLimit full(30);
        dlg.show();
        ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 3 && idle(); }));
        // Every log is listed from its record all the same; the failure is told once.
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString(), "a register log longer than the room 2");
        EXPECT_EQ(boxes->texts(), std::vector<std::string>{ logTold });
        QTest::mouseClick(child<QAbstractButton>(dlg, 1006), Qt::LeftButton); // 1st Frame
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString(), "a register log longer than the room 0");
        EXPECT_EQ(boxes->texts().size(), 1u) << "told again before a log was saved";

        dialogs.answer(QString::fromStdString((env.root() / "frame.bmp").string()));
        QTest::mouseClick(child<QAbstractButton>(dlg, 1023), Qt::LeftButton); // BMP Save
        EXPECT_EQ(boxes->texts().back(), "Can not save " + (env.root() / "frame.bmp").string() + "\nFile too large");
    }
    EXPECT_EQ(readText("Stream.tmp"), "an earlier log\n");
    EXPECT_EQ(readText("frame.bmp"), "an earlier frame");
    EXPECT_EQ(zt::test::folderEntries(env.root()), before);

    // With room again the log is saved, and a later failure is told anew.
    QTest::mouseClick(child<QAbstractButton>(dlg, 1011), Qt::LeftButton); // ">"
    EXPECT_EQ(readText("Stream.tmp"), "a register log longer than the room 1\n");
    boxes->clear();
    {
        zt::test::FileSizeLimit full(30);
        QTest::mouseClick(child<QAbstractButton>(dlg, 1011), Qt::LeftButton);
    }
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ logTold });
    EXPECT_EQ(readText("Stream.tmp"), "a register log longer than the room 1\n");
    EXPECT_EQ(zt::test::folderEntries(env.root()), before);
}

TEST_F(Player, EmptyIndexSeeksReadNothing)
{
    StreamPlayerDlg dlg(package("empty.dat", "not a stream"));
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_TRUE(pumpUntil([&] { return dlg.display()->isVisible() && child<QAbstractButton>(dlg, 1008)->isEnabled()
        && !dlg.playThroughRunning(); }));
    EXPECT_EQ(dlg.playback().frameCount(), 0);
    for (int id : { 1006, 1008, 1011, 1013 })
        QTest::mouseClick(child<QAbstractButton>(dlg, id), Qt::LeftButton);
    EXPECT_TRUE(dlg.playback().image().pixels.empty());
}

// Open Stream of a file that is no stream says which and why in one box, and the window goes on with
// the stream it had: its name, its picture, its frame and its index. A stream still opens after.
TEST_F(Player, OpenStreamOfAFileThatIsNoStreamKeepsTheWindowAsItWas)
{
    std::string s;
    for (int i = 0; i < 3; ++i)
        s += record(14, bmpPayload(6, 4, 60 + i)) + record(255, "kept " + std::to_string(i) + "\n");
    StreamPlayerDlg dlg(package("kept.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    const auto idle
        = [&] { return !dlg.playThroughRunning() && child<QAbstractButton>(dlg, 1001)->isEnabled(); };
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 3 && idle(); }));
    QTest::mouseClick(child<QAbstractButton>(dlg, 1006), Qt::LeftButton); // 1st Frame
    QTest::mouseClick(child<QAbstractButton>(dlg, 1011), Qt::LeftButton); // ">": frame 1
    ASSERT_EQ(shownTag(dlg), 61);
    const std::string title = dlg.display()->windowTitle().toStdString();
    const QImage picture = dlg.display()->grab().toImage();
    ASSERT_EQ(title, "kept.dattmp");

    std::mt19937 noise(79);
    std::string random(4 << 20, '\0');
    for (char& c : random)
        c = static_cast<char>(noise());
    const fs::path folder = env.root() / "a folder";
    fs::create_directories(folder);
    const std::string unreadable = write("unreadable.dat", record(14, bmpPayload(6, 4, 99)));
    fs::permissions(unreadable, fs::perms::owner_write);
    LoneFifo fifo(env.root() / "fifo.dat");
    ASSERT_TRUE(fifo.made());
    const struct {
        const char* what;
        std::string path;
        std::string reason;
    } cases[] = {
        { "empty", write("empty.dat", ""), "Not a stream file" },
        { "text", write("notes.txt", "These are notes, not a recording.\n"), "Not a stream file" },
        { "random bytes", write("random.dat", random), "Not a stream file" },
        { "shorter than a record header", write("short.dat", le32(0xFF77FF77) + le32(14)),
            "Not a stream file" },
        { "cut inside its first record", write("cut.dat", record(14, bmpPayload(6, 4, 98)).substr(0, 70)),
            "The stream ends inside a record" },
        { "a FIFO without a writer", fifo.path().string(), "Not a stream file" },
        { "a device", "/dev/zero", "Not a stream file" },
        { "a folder", folder.string(), "Is a directory" },
        { "no read permission", unreadable, "Permission denied" },
        { "gone", (env.root() / "gone.dat").string(), "No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->clear();
        dialogs.answer(QString::fromStdString(c.path));
        {
            const zt::test::PlainFileAccess plainUser;
            QTest::mouseClick(child<QAbstractButton>(dlg, 1001), Qt::LeftButton);
        }
        EXPECT_EQ(boxes->texts(), std::vector<std::string>{ "Can not open " + c.path + "\n" + c.reason });
        EXPECT_FALSE(dlg.playThroughRunning());
        EXPECT_TRUE(idle()) << "the buttons are enabled again";
        EXPECT_EQ(dlg.streamPath(), "kept.dattmp");
        EXPECT_EQ(dlg.display()->windowTitle().toStdString(), title);
        EXPECT_TRUE(dlg.display()->isVisible());
        EXPECT_EQ(dlg.display()->grab().toImage(), picture);
        EXPECT_EQ(child<QLineEdit>(dlg, 1012)->text(), "1");
        EXPECT_EQ(dlg.playback().frameCount(), 3);
    }
    EXPECT_FALSE(fifo.released()) << "an open waited for a writer";
    // The stream it kept is the one it seeks in.
    QTest::mouseClick(child<QAbstractButton>(dlg, 1008), Qt::LeftButton); // End Frame
    EXPECT_EQ(shownTag(dlg), 62);
    ASSERT_EQ(dlg.monitor()->list()->count(), 1);
    EXPECT_EQ(dlg.monitor()->list()->item(0)->text(), "kept 2");

    // Streams still open: one of frames, and one of register logs only, as a "No Video" recording is.
    boxes->clear();
    const std::string frames
        = write("next.dat", record(14, bmpPayload(6, 4, 70)) + record(14, bmpPayload(6, 4, 71)));
    dialogs.answer(QString::fromStdString(frames));
    QTest::mouseClick(child<QAbstractButton>(dlg, 1001), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 2 && idle(); }));
    EXPECT_EQ(dlg.display()->windowTitle().toStdString(), frames);
    EXPECT_EQ(shownTag(dlg), 71);
    const std::string logs = write("logs.dat", record(255, "only a log\n"));
    dialogs.answer(QString::fromStdString(logs));
    QTest::mouseClick(child<QAbstractButton>(dlg, 1001), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 0 && idle(); }));
    EXPECT_EQ(dlg.display()->windowTitle().toStdString(), logs);
    ASSERT_EQ(dlg.monitor()->list()->count(), 1);
    EXPECT_EQ(dlg.monitor()->list()->item(0)->text(), "only a log");
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{});
}

// A stream opened while another plays (the play button and "Keep Play" leave Open Stream enabled) is
// the one played, named and sought from then on.
TEST_F(Player, OpenStreamWhileAnotherPlaysPlaysTheNewOne)
{
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += record(14, bmpPayload(6, 4, 10 + i));
    StreamPlayerDlg dlg(package("long.dat", s));
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    const auto idle = [&] { return !dlg.playThroughRunning() && child<QAbstractButton>(dlg, 1001)->isEnabled(); };
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 40 && idle(); }));
    child<QLineEdit>(dlg, 1018)->setText("20");
    const std::string next = write("next.dat", record(14, bmpPayload(6, 4, 90)) + record(14, bmpPayload(6, 4, 91)));
    for (int button : { 1002, 1003 }) { // play once, Keep Play
        SCOPED_TRACE(button);
        QTest::mouseClick(child<QAbstractButton>(dlg, button), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return dlg.playback().framesRead() >= 2; }));
        ASSERT_TRUE(dlg.playThroughRunning());
        dialogs.answer(QString::fromStdString(next));
        QTest::mouseClick(child<QAbstractButton>(dlg, 1001), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return idle() && dlg.playback().frameCount() == 2; }));
        EXPECT_EQ(dlg.display()->windowTitle().toStdString(), next);
        EXPECT_EQ(shownTag(dlg), 91);
        QTest::mouseClick(child<QAbstractButton>(dlg, 1006), Qt::LeftButton); // 1st Frame
        EXPECT_EQ(shownTag(dlg), 90);
        // Back to the long one for the next round.
        dialogs.answer(QString::fromStdString((env.root() / "long.dattmp").string()));
        QTest::mouseClick(child<QAbstractButton>(dlg, 1001), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return idle() && dlg.playback().frameCount() == 40; }));
    }
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{});
}

TEST_F(Player, ButtonsCarryTheirBitmapsAndPlayShowsItsPressedOne)
{
    const QImage play = resourceImage(StreamPlayerDlg::kBitmapPlay);
    const QImage playing = resourceImage(StreamPlayerDlg::kBitmapPlaying);
    const QImage stop = resourceImage(StreamPlayerDlg::kBitmapStop);
    ASSERT_FALSE(play.isNull());
    ASSERT_FALSE(stop.isNull());
    ASSERT_NE(play, playing);

    std::string s;
    for (int i = 0; i < 10; ++i)
        s += record(14, bmpPayload(4, 4, i));
    StreamPlayerDlg dlg(package("pics.dat", s));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32),
        resourceImage(StreamPlayerDlg::kIconProgram));
    auto* image = child<QAbstractButton>(dlg, 1002);
    auto* stopButton = child<QAbstractButton>(dlg, 1004);
    EXPECT_TRUE(image->text().isEmpty());
    EXPECT_EQ(iconImage(image), play);
    EXPECT_EQ(iconImage(stopButton), stop);

    ASSERT_TRUE(dlg.OnInitDialog());
    PaintWatch watch(dlg);
    dlg.show();
    ASSERT_TRUE(pumpUntil([&] { return dlg.playback().frameCount() == 10 && !dlg.playThroughRunning(); }));
    // The play button was drawn pressed while the play-through ran, and is back to its picture after.
    const std::vector<PaintWatch::Seen> seen = watch.whileRunning();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& look) { return !look.display; }))
        << "the play button was not drawn while the play-through ran";
    for (const PaintWatch::Seen& look : seen)
        EXPECT_TRUE(look.pressed) << "frame " << look.frame;
    EXPECT_EQ(iconImage(image), play);
    // A loop shows the pressed bitmap until "Stop".
    QTest::mouseClick(child<QAbstractButton>(dlg, 1003), Qt::LeftButton);
    ASSERT_TRUE(dlg.playThroughRunning());
    EXPECT_EQ(iconImage(image), playing);
    QTest::mouseClick(stopButton, Qt::LeftButton);
    ASSERT_FALSE(dlg.playThroughRunning());
    EXPECT_EQ(iconImage(image), play);
    EXPECT_EQ(iconImage(stopButton), stop);
}

TEST_F(Player, SystemMenuOpensTheAboutBox)
{
    StreamPlayerDlg dlg(package("about.dat", record(14, bmpPayload(4, 4, 1))));
    dlg.show();
    std::string title;
    std::string text;
    bool iconShown = false;
    // The menu and the box each run their own loop: answer them from timers, never block.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto* about = menu->findChild<QAction*>("16");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->text(), "&About Stream...");
        QTimer::singleShot(50, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "100");
            title = box->windowTitle().toStdString();
            for (auto* label : box->findChildren<QLabel*>()) {
                if (!label->pixmap().isNull())
                    iconShown = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32)
                        == resourceImage(StreamPlayerDlg::kIconProgram);
                else
                    text = label->text().toStdString();
            }
            QTest::mouseClick(box->findChild<QAbstractButton*>("1"), Qt::LeftButton);
        });
        menu->close();
        about->trigger();
    });
    QTest::mouseClick(&dlg, Qt::RightButton, {}, QPoint(10, 150));
    pumpUntil([&] { return !title.empty() && QApplication::activeModalWidget() == nullptr; });
    EXPECT_EQ(title, "About Stream");
    EXPECT_EQ(text, "Stream Version 1.0");
    EXPECT_TRUE(iconShown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The dynamic entries of an ELF file: the libraries it needs and its library search paths.
struct DynamicEntries {
    bool valid = false;
    std::vector<std::string> needed;
    std::vector<std::string> searchPaths;
};

DynamicEntries readDynamicEntries(const fs::path& path)
{
    DynamicEntries d;
    const std::string file = readText(path);
    Elf64_Ehdr eh{};
    if (file.size() < sizeof eh)
        return d;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64
        || eh.e_shoff + std::uint64_t{ eh.e_shnum } * sizeof(Elf64_Shdr) > file.size())
        return d;
    const auto section = [&](std::size_t i) {
        Elf64_Shdr sh{};
        std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
        return sh;
    };
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr dyn = section(i);
        if (dyn.sh_type != SHT_DYNAMIC || dyn.sh_link >= eh.e_shnum)
            continue;
        const Elf64_Shdr strings = section(dyn.sh_link);
        if (dyn.sh_offset + dyn.sh_size > file.size() || strings.sh_offset + strings.sh_size > file.size())
            return d;
        for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dyn.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, file.data() + dyn.sh_offset + at, sizeof entry);
            if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_RPATH && entry.d_tag != DT_RUNPATH)
                continue;
            if (entry.d_un.d_val >= strings.sh_size)
                return d;
            const std::string value(file.data() + strings.sh_offset + entry.d_un.d_val);
            (entry.d_tag == DT_NEEDED ? d.needed : d.searchPaths).push_back(value);
        }
        d.valid = true;
    }
    return d;
}

TEST_F(Player, PackageRunsAloneInABareFolder)
{
    const fs::path program = zt::test::helperProgram("stream");
    ASSERT_TRUE(fs::exists(program));
    std::string s;
    for (int i = 0; i < 3; ++i)
        s += record(14, bmpPayload(5, 3, i)) + record(255, "frame " + std::to_string(i) + "\n");
    fs::create_directories(env.root() / "src");
    std::ofstream(env.root() / "src" / "clip", std::ios::binary) << s;
    SfxPackage writer;
    ASSERT_EQ(writer.AddFile((env.root() / "src" / "clip").string()), 1);
    ASSERT_EQ(writer.BuildFromFile(program.string(), (env.root() / "src" / "clip.exe").string(), {}, nullptr),
        kSfxSuccess);

    // Copied alone into a folder of its own: nothing of ours beside it.
    const fs::path bare = env.root() / "bare";
    fs::create_directories(bare);
    fs::copy_file(env.root() / "src" / "clip.exe", bare / "clip.exe");

    // It names no library the tool set builds and no search path at all (none into the build tree).
    const DynamicEntries dynamic = readDynamicEntries(bare / "clip.exe");
    ASSERT_TRUE(dynamic.valid);
    EXPECT_FALSE(dynamic.needed.empty());
    EXPECT_EQ(dynamic.searchPaths, std::vector<std::string>{});
    std::vector<std::string> ours;
    for (const auto& item : fs::directory_iterator(program.parent_path()))
        if (item.path().filename().string().find(".so") != std::string::npos)
            ours.push_back(item.path().filename().string());
    ASSERT_FALSE(ours.empty()) << "the build folder holds our shared libraries";
    for (const std::string& lib : dynamic.needed)
        EXPECT_EQ(std::find(ours.begin(), ours.end(), lib), ours.end()) << lib;

    // The system's loader finds every library it needs, none of them in the build tree.
    ::unsetenv("LD_LIBRARY_PATH");
    const std::string lddOut = (env.root() / "ldd.txt").string();
    ASSERT_EQ(std::system(("ldd '" + (bare / "clip.exe").string() + "' > '" + lddOut + "' 2>&1").c_str()), 0);
    const std::string ldd = readText(lddOut);
    EXPECT_EQ(ldd.find("not found"), std::string::npos) << ldd;
    EXPECT_EQ(ldd.find(program.parent_path().string()), std::string::npos) << ldd;

    // Run there, it extracts the stream and plays it to the last frame's register log.
    const fs::path here = fs::current_path();
    fs::current_path(bare);
    zt::test::ChildProcess player({ (bare / "clip.exe").string() });
    fs::current_path(here);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(pumpUntil([&] { return readText(bare / "Stream.tmp") == "frame 2\n"; }));
    EXPECT_EQ(readText(bare / "cliptmp"), s);
    EXPECT_FALSE(player.wait(0).has_value()) << "the player stays open after playing";
}

} // namespace
} // namespace stream
