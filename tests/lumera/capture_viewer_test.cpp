// Capture from the viewer on the simulated sensor: stills of each kind with their trailer and
// names, failures, and the programmable capture.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture/capture_controller.h"
#include "lumera/capture/capture_tools.h"
#include "lumera/capture_engine.h"
#include "lumera/lumera_exports.h"
#include "lumera/pipeline_routines.h"
#include "lumera/viewer_tools.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/messages.h"
#include "plinth/plinth.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{ p[0] } << 24) | (std::uint32_t{ p[1] } << 16) | (std::uint32_t{ p[2] } << 8) | p[3];
}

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

bool pumpUntil(const std::function<bool()>& done, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        platform::waitForMessages(10);
        platform::dispatchPendingMessages();
    }
    return done();
}

class CaptureViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        zt::test::qtApp();
        clearViewerRegistry();
        registerCaptureTools();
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
        CloseAllFormat();
        boxes.reset();
        pumpUntil([] { return false; }, 50);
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
    template <class T> T* child(int id) const { return viewer()->findChild<T*>(QString::number(id)); }
    void click(int id) { QTest::mouseClick(child<QAbstractButton>(id), Qt::LeftButton); }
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
    void pauseFrames()
    {
        platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 19, 32);
        pumpUntil([] { return false; }, 200);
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

    pauseFrames();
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
    dialogs.answer(QString::fromStdString((env.root() / "no/such/folder/x.bmp").string()));
    const int notices = host.count(96);
    click(1081);
    EXPECT_EQ(host.count(96), notices);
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

} // namespace
} // namespace lumera
