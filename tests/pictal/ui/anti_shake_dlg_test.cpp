// The anti-shake dialog offscreen: the snapshot request, the capture-finished notice, the preview and
// "Save as".
#include <fstream>
#include <functional>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "pictal/anti_shake_dlg.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/wait.h"

namespace {

// Collects the "ZT Display" broadcasts this process receives.
class DisplayRecorder final : public platform::MessageTarget {
public:
    DisplayRecorder() : handle_(platform::registerTarget(this, true)) {}
    // Unregisters before the object is gone, so no later broadcast is handed to a destroyed
    // recorder.
    ~DisplayRecorder() override { platform::unregisterTarget(handle_); }
    platform::LParam handleMessage(unsigned msg, platform::WParam w, platform::LParam l) override
    {
        if (msg == platform::registerWindowMessage("ZT Display"))
            received.emplace_back(int(w), int(l));
        return 0;
    }
    std::vector<std::pair<int, int>> received;

private:
    platform::WindowHandle handle_;
};

// Appends v lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A record holding a small JPEG of one colour, trailer value a and `pad` more bytes.
std::string record(std::uint32_t frames, std::uint32_t a, std::uint8_t grey, std::size_t pad = 0)
{
    // Red, green and blue all get the same value, so the order of the channels cannot affect the
    // picture.
    std::vector<std::uint8_t> rgb(16 * 8 * 3, grey);
    std::vector<std::uint8_t> jpeg(64 * 1024);
    const int n = imgproc::EncodeRgb24ToJpegMemory(jpeg.data(), jpeg.size(), rgb.data(), 16, 8, 1, 90);
    // A negative result would turn into a huge size_t, so it counts as an empty picture.
    std::string body(reinterpret_cast<const char*>(jpeg.data()), std::size_t(std::max(n, 0)));
    body.push_back('\0');
    put32(body, a);
    put32(body, 0);
    body.append(pad, '\0');
    std::string out;
    // Six 32-bit words, 24 bytes, stand before the body. The second is the frame count and the
    // last the body's length, which takes in the JPEG, the zero byte, both trailer values and the
    // padding. So `pad` lengthens a record without touching its picture.
    for (std::uint32_t h : {0u, frames, 0u, 0u, 0u, std::uint32_t(body.size())})
        put32(out, h);
    return out + body;
}

class AntiShakeDlgTest : public zt::test::SensorTest {
protected:
    AntiShakeDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}
    // The dialog's broadcasts and those sent to it are queued to this thread: all of them delivered.
    void settle() { EXPECT_TRUE(zt::test::pumpUntilPostedDelivered()); }
};

TEST_F(AntiShakeDlgTest, SnapshotAsksForTheBurstAndTheSteadiestFrameIsShown)
{
    // Registered before the dialog exists, so that none of the dialog's broadcasts is missed.
    DisplayRecorder display;
    auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
    dlg->show();
    dlg->findChild<QLineEdit*>("2093")->setText("35");
    QTest::mouseClick(dlg->findChild<QPushButton*>("2089"), Qt::LeftButton);
    settle();
    // An assertion, since back() on an empty vector is undefined.
    ASSERT_FALSE(display.received.empty());
    EXPECT_EQ(display.received.back(), std::make_pair(8, 20)) << "the frame count is limited to 20";
    EXPECT_TRUE(dlg->capturing());
    EXPECT_TRUE(std::ifstream(folder / "ImgSave.ogg").good());

    // The capture is still open, so a second click is answered with a message box.
    QTest::mouseClick(dlg->findChild<QPushButton*>("2089"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts().back(), "on capturing processing.. pls try later");

    // The trailer values are 5, 9 and 2 and the greys lie far apart, so one pixel tells which
    // record was chosen. The temporary stream closes at the end of the statement, which puts the
    // whole file on disk before the notice goes out.
    std::ofstream(folder / "Anti.bin", std::ios::binary) << record(3, 5, 40) + record(3, 9, 200) + record(3, 2, 90);
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 19, 63);
    settle();
    EXPECT_TRUE(dlg->capturing()) << "another notice changes nothing";
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 19, 64);
    settle();
    EXPECT_FALSE(dlg->capturing());
    const QImage& shown = dlg->preview().image();
    ASSERT_FALSE(shown.isNull());
    // JPEG is lossy, so the grey is compared within 6 levels, at the middle of the 16 x 8 picture.
    EXPECT_NEAR(qGray(shown.pixel(8, 4)), 200, 6) << "record 1 has the largest trailer value";
    EXPECT_TRUE(dlg->preview().isVisible());
}

TEST_F(AntiShakeDlgTest, NonAntishakeRequestsOneFrameAndResetEndsTheCapture)
{
    DisplayRecorder display;
    auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
    dlg->findChild<QRadioButton*>("2090")->setChecked(true);
    QTest::mouseClick(dlg->findChild<QPushButton*>("2089"), Qt::LeftButton);
    QTest::mouseClick(dlg->findChild<QPushButton*>("2096"), Qt::LeftButton);
    // Both clicks come before this one delivery; the notices arrive in the order they were sent,
    // the request first and the reset second.
    settle();
    ASSERT_GE(display.received.size(), 2u);
    EXPECT_EQ(display.received[0], std::make_pair(8, 1));
    EXPECT_EQ(display.received[1], std::make_pair(8, 153));
    EXPECT_FALSE(dlg->capturing());
}

TEST_F(AntiShakeDlgTest, BadFramesAreRefusedCleanly)
{
    auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
    EXPECT_EQ(dlg->ShowFrame(0), -1);
    EXPECT_EQ(boxes.texts().back(), "file open error");
    std::string bad = record(1, 1, 10);
    // The header still gives the full body length, so the record now promises 3 bytes more than
    // the file has.
    bad.resize(bad.size() - 3);
    std::ofstream(folder / "Anti.bin", std::ios::binary) << bad;
    EXPECT_EQ(dlg->ShowFrame(0), -1);
    std::string junk;
    // The length word says 12, exactly the size of the text that follows. The record is therefore
    // complete and ShowFrame returns 12, although the bytes cannot be decoded.
    for (std::uint32_t h : {0u, 1u, 0u, 0u, 0u, 12u})
        put32(junk, h);
    std::ofstream(folder / "Anti.bin", std::ios::binary) << junk + "not a jpeg!!";
    EXPECT_EQ(dlg->ShowFrame(0), 12);
    EXPECT_TRUE(dlg->preview().image().isNull()) << "nothing decoded";
}

TEST_F(AntiShakeDlgTest, TheAntishake2RuleReportsAMissingFileAndAShortJpeg)
{
    auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
    dlg->findChild<QRadioButton*>("2095")->setChecked(true);
    const unsigned ztDisplay = platform::registerWindowMessage("ZT Display");

    boxes.clear();
    // No snapshot was asked for in this test; the notice alone makes the dialog look for the frame
    // file.
    platform::broadcastMessage(ztDisplay, 19, 64);
    settle();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"WrongFILE", "file open error"}));
    EXPECT_TRUE(dlg->preview().image().isNull());

    // The third record says it is longer than the file holds: the longer of the first two is shown.
    std::string cut = record(3, 0, 60);
    cut.resize(cut.size() - 5);
    // The trailer values are all 0, so they cannot decide between the records; the 100 bytes of
    // padding make the second the longer one.
    std::ofstream(folder / "Anti.bin", std::ios::binary) << record(3, 0, 40) + record(3, 0, 210, 100) + cut;
    boxes.clear();
    platform::broadcastMessage(ztDisplay, 19, 64);
    settle();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"bb"}));
    const QImage& shown = dlg->preview().image();
    ASSERT_FALSE(shown.isNull());
    EXPECT_NEAR(qGray(shown.pixel(8, 4)), 210, 6);
}

TEST_F(AntiShakeDlgTest, AHiddenDialogStopsPolling)
{
    auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
    dlg->show();
    dlg->hide();
    // The return value tells whether a timer was running, so the call serves as a probe. It also
    // removes the timer it finds.
    EXPECT_FALSE(dlg->killWindowTimer(CAntiShakeDlg::kPollTimer)) << "no timer runs while hidden";
    dlg->show();
    EXPECT_TRUE(dlg->killWindowTimer(CAntiShakeDlg::kPollTimer));
}

TEST_F(AntiShakeDlgTest, AFailedHandOverClearsTheCapture)
{
    // The folder is never created, so the request file cannot be written there and the click has
    // to end without an open capture.
    auto dlg = CAntiShakeDlg::CreateModeless2("", (folder / "missing").string());
    QTest::mouseClick(dlg->findChild<QPushButton*>("2089"), Qt::LeftButton);
    EXPECT_FALSE(dlg->capturing());
    EXPECT_EQ(boxes.texts().back(),
              "Can not create '" + (folder / "missing" / "ImgSave.ogg").string() + "' file\nNo such file or directory.");
}

// Declared ahead because the two types need each other: NothingShown takes the fixture by
// reference, and the fixture's base is a template over NothingShown.
class AntiShakeNothingShownTest;

// States in which the dialog shows no frame: "Save as" has nothing to write.
struct NothingShown {
    const char* name;
    std::function<void(AntiShakeNothingShownTest&, CAntiShakeDlg&)> reach;
};

// GoogleTest finds this by argument lookup and prints the name instead of the object's raw bytes.
void PrintTo(const NothingShown& c, std::ostream* os)
{
    *os << c.name;
}

// The using declarations make the inherited protected members public, as the table's lambdas are
// not members of the fixture.
class AntiShakeNothingShownTest : public AntiShakeDlgTest,
                                  public ::testing::WithParamInterface<NothingShown> {
public:
    using AntiShakeDlgTest::folder;
    using AntiShakeDlgTest::settle;
};

const NothingShown kNothingShown[] = {
    {"BeforeASnapshot", [](AntiShakeNothingShownTest&, CAntiShakeDlg&) {}},
    // The capture program never answers, as with the simulated sensor.
    {"CaptureNeverAnswered",
     [](AntiShakeNothingShownTest& t, CAntiShakeDlg& dlg) {
         QTest::mouseClick(dlg.findChild<QPushButton*>("2089"), Qt::LeftButton);
         t.settle();
         EXPECT_TRUE(dlg.capturing());
     }},
    {"CaptureFinishedWithoutAFrameFile",
     [](AntiShakeNothingShownTest& t, CAntiShakeDlg&) {
         platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 19, 64);
         t.settle();
     }},
    {"ARecordWithoutAJpeg",
     [](AntiShakeNothingShownTest& t, CAntiShakeDlg& dlg) {
         std::string empty;
         // A lone header whose length word is 0: the record is valid but has no body, and
         // ShowFrame returns that 0.
         for (std::uint32_t h : {0u, 1u, 0u, 0u, 0u, 0u})
             put32(empty, h);
         std::ofstream(t.folder / "Anti.bin", std::ios::binary) << empty;
         EXPECT_EQ(dlg.ShowFrame(0), 0);
     }},
};

TEST_P(AntiShakeNothingShownTest, SaveAsSaysSoAndTouchesNoFile)
{
    const std::filesystem::path target = folder / "still.jpg";
    const std::string old = record(1, 7, 120);
    std::ofstream(target, std::ios::binary) << old;
    zt::test::FileDialogRecorder files;
    // An answer is ready although no question is expected: a dialog that did ask would be given
    // the existing file, and the last comparison would show it overwritten.
    files.answer(QString::fromStdString(target.string()));
    auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
    dlg->show();
    GetParam().reach(*this, *dlg);

    // Reaching the state may have raised boxes of its own; only those of "Save as" are compared.
    boxes.clear();
    QTest::mouseClick(dlg->findChild<QPushButton*>("2101"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No frame is shown: there is nothing to save."});
    EXPECT_TRUE(files.requests().empty()) << "no file is asked for";
    EXPECT_EQ(readFile(target.string()), old);
}

INSTANTIATE_TEST_SUITE_P(Pictal, AntiShakeNothingShownTest, ::testing::ValuesIn(kNothingShown),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
