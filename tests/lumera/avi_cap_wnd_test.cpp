// The capture window class on V4L2, driving fake cameras: the driver list, connect and its error
// codes, records, format changes, the three probes, the synchronous grab and streaming.
#include "lumera/avi_cap_wnd.h"

#include <set>

#include <QTest>

#include <gtest/gtest.h>

#include "tests/outside/v4l2/fake_v4l2_device.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/timer_wait.h"

namespace lumera {
namespace {

namespace v4l2 = outside::v4l2;
using State = zt::test::FakeV4l2State;

// A camera of 8, 16, 24 and 32 bits at 160 x 120, 320 x 240 and 640 x 480; other sizes become
// 640 x 480. Every frame's first byte is its read number.
std::shared_ptr<State> camera(const std::string& card, std::uint32_t caps = 0x04000001)
{
    auto s = std::make_shared<State>();
    s->capability.card = card;
    s->capability.capabilities = caps;
    s->capture = {640, 480, v4l2::fourcc('B', 'G', 'R', '3'), 1920, 640 * 480 * 3};
    // Like a V4L2 driver, the camera adjusts a format it lacks and still reports success, so a
    // caller must compare the answer with its request. GREY at 320 x 240 is kept with 320 bytes a
    // line and 76800 in all, while 800 x 600 comes back as 640 x 480.
    s->acceptFormat = [](v4l2::Direction, v4l2::PixFormat& f) {
        static const std::set<std::uint32_t> codes = {v4l2::fourcc('G', 'R', 'E', 'Y'), v4l2::fourcc('R', 'G', 'B', 'P'),
                                                      v4l2::fourcc('B', 'G', 'R', '3'), v4l2::fourcc('B', 'G', 'R', '4')};
        if (!codes.count(f.fourcc))
            f.fourcc = v4l2::fourcc('B', 'G', 'R', '3');
        if (!((f.width == 160 && f.height == 120) || (f.width == 320 && f.height == 240)))
            f.width = 640, f.height = 480;
        const int bytes = f.fourcc == v4l2::fourcc('G', 'R', 'E', 'Y') ? 1 : f.fourcc == v4l2::fourcc('R', 'G', 'B', 'P') ? 2
                        : f.fourcc == v4l2::fourcc('B', 'G', 'R', '3') ? 3 : 4;
        // Both sizes are worked out after the adjustments, so they describe the format given back
        // and not the one asked for.
        f.bytesPerLine = f.width * bytes;
        f.sizeImage = f.bytesPerLine * f.height;
        return true;
    };
    // The function is stored inside the state itself. Capturing the shared pointer would make the
    // state own itself and never be freed, so a plain pointer is used.
    State* raw = s.get();
    s->makeFrame = [raw](const v4l2::PixFormat& f) {
        std::vector<std::uint8_t> b(f.sizeImage);
        // The number is cut to one byte, so read 256 would show as 0.
        b[0] = std::uint8_t(raw->readCount);
        return b;
    };
    return s;
}

// Gives each test three capture cameras and one output node between them, with a clock that moves
// only when a test changes clockMs.
class AviCapTest : public ::testing::Test {
protected:
    AviCapTest()
        : a(camera("Cam A")), b(camera("Cam B")), c(camera("Cam C")),
          nodes({{"/dev/video0", a}, {"/dev/video1", camera("Loopback", 0x2)}, {"/dev/video2", b}, {"/dev/video3", c}})
    {
        zt::test::qtApp();
        // The clock belongs to the class, not to one window, and refers to this fixture. The
        // destructor has to take it away before clockMs is gone.
        CAviCapWnd::setClock([this] { return clockMs; });
    }
    ~AviCapTest() override { CAviCapWnd::setClock({}); }

    // Keeps only the first byte of a frame, its read number. The list is static and outlives a
    // test, so it must be cleared before use.
    static void onFrame(CAviCapWnd*, VIDEOHDR* header) { frames.push_back(header->lpData[0]); }

    zt::test::TestEnv env;
    // The cameras must stay declared before nodes, because members are built in this order and
    // nodes is built from them.
    std::shared_ptr<State> a, b, c;
    zt::test::FakeV4l2Nodes nodes;
    std::int64_t clockMs = 1000;
    static inline std::vector<int> frames;
};

TEST_F(AviCapTest, DriverListAndConnectErrors)
{
    CAviCapWnd w;
    // The error tells the stage: -9 before the window exists, -10 once it exists but has no
    // driver.
    EXPECT_EQ(w.EnablePreview(true), 0);
    EXPECT_EQ(w.LastError(), -9);
    ASSERT_TRUE(w.Create(0, QRect(0, 0, 100, 100), nullptr, false));
    EXPECT_FALSE(w.Create(0, QRect(0, 0, 100, 100), nullptr, false));
    EXPECT_EQ(w.LastError(), -1);

    std::vector<std::string> names, versions;
    EXPECT_EQ(w.GetDriverList(&names, &versions), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"Cam A", "Cam B", "Cam C"})) << "output nodes are no capture drivers";
    EXPECT_EQ(versions[0], "fakedrv 6.1.0");

    EXPECT_EQ(w.EnablePreview(true), 0);
    EXPECT_EQ(w.LastError(), -10);
    EXPECT_EQ(w.ConnectDriverByName("Cam C"), 1);
    // The index counts listed drivers, not device nodes: Cam C is /dev/video3 but driver 2, since
    // the output node is left out.
    EXPECT_EQ(w.DriverIndex(), 2);
    EXPECT_EQ(w.GetDriverName(), "Cam C");
    EXPECT_TRUE(c->open);
    EXPECT_EQ(w.ConnectDriverByName("Cam X"), 0);
    EXPECT_EQ(w.LastError(), -4);
    // Three drivers give indexes 0 to 2, so 3 is the first one out of range. It has another error
    // than an unknown name.
    EXPECT_EQ(w.ConnectDriver(3), 0);
    EXPECT_EQ(w.LastError(), -5);
    // A name index of -1 takes the first driver in the list.
    EXPECT_EQ(w.ConnectDriverByName(-1), 1);
    EXPECT_EQ(w.GetDriverName(), "Cam A");
    // Moving to Cam A must not leave the earlier camera open.
    EXPECT_FALSE(c->open);

    a->capabilityOk = false;  // the camera refuses
    EXPECT_EQ(w.ConnectDriver(0), 0);
    EXPECT_EQ(w.LastError(), -6);
    // Disconnecting succeeds even though the connect before it failed.
    EXPECT_EQ(w.DisconnectDriver(), 1);
    w.Destroy();
    EXPECT_EQ(w.GetCaptureStatus(nullptr), 0);
    EXPECT_EQ(w.LastError(), -9);

    // This hides the fixture's nodes behind an empty list. Having no driver at all gives -3, where
    // an unknown name among existing drivers gave -4.
    zt::test::FakeV4l2Nodes none({});
    CAviCapWnd empty;
    empty.Create(0, QRect(), nullptr, false);
    EXPECT_EQ(empty.ConnectDriverByName("Cam A"), 0);
    EXPECT_EQ(empty.LastError(), -3);
}

TEST_F(AviCapTest, RecordsAfterConnect)
{
    CAviCapWnd w;
    w.Create(0, QRect(0, 0, 10, 10), nullptr, false);
    ASSERT_EQ(w.ConnectDriver(1), 1);
    // A null record is refused with 0.
    EXPECT_EQ(w.GetCaptureStatus(nullptr), 0);
    CAPSTATUS status{};
    ASSERT_EQ(w.GetCaptureStatus(&status), 1);
    EXPECT_EQ(status.uiImageWidth, 640u);
    EXPECT_EQ(status.uiImageHeight, 480u);
    CAPTUREPARMS parms{};
    ASSERT_EQ(w.GetCaptureParms(&parms), 1);
    // 20000 microseconds a frame are 50 frames a second.
    EXPECT_EQ(parms.dwRequestMicroSecPerFrame, 20000u);
    EXPECT_EQ(parms.fYield, 1);
    CAPDRIVERCAPS caps{};
    ASSERT_EQ(w.GetDriverCaps(&caps), 1);
    EXPECT_EQ(caps.wDeviceIndex, 1u);
    EXPECT_EQ(caps.fHasOverlay, 0);
    EXPECT_EQ(w.EnableOverlay(true), 0) << "no overlay on this camera";
    ASSERT_NE(w.VideoFormat(), nullptr);
    EXPECT_EQ(w.VideoFormat()->biBitCount, 24);
    EXPECT_EQ(w.VideoFormat()->biSizeImage, 640u * 480 * 3);

    EXPECT_EQ(w.SetFrameSize(320, 240), 1);
    EXPECT_EQ(w.VideoFormat()->biWidth, 320);
    // The new size must reach the camera, not only the window's own format record.
    EXPECT_EQ(b->capture.width, 320u);
    CaptureDriverInfo info{};
    ASSERT_EQ(w.GetDriverInfo(&info), 1);
    EXPECT_STREQ(info.name, "Cam B");
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.commonSize, 1);

    EXPECT_EQ(w.EnableStreaming(false), 1);
    EXPECT_EQ(b->starts, 0) << "stopping what never started sends nothing";
    EXPECT_EQ(w.SetPreviewRate(-1), 0);
}

TEST_F(AviCapTest, ProbesOnConnect)
{
    CAviCapWnd w;
    w.Create(0, QRect(0, 0, 10, 10), nullptr, false);
    std::vector<std::string> texts;
    // The callback can report the same text many times in a row, so repeats are dropped and only
    // the order of the stages is left.
    w.setProgressCallback([&](const std::string& t, int) {
        if (texts.empty() || texts.back() != t)
            texts.push_back(t);
    });
    // Two queued buffers: the first two grabs after a start come at once, the next ones wait.
    int readsAtStart = 0, lastStarts = -1;
    c->onRead = [&] {
        std::lock_guard lock(c->mutex);
        // A changed start count marks a new run. The current read is already counted, hence the -
        // 1: reads 1 and 2 of a run add 1 ms, read 3 and later add 40 ms. The -1 in lastStarts
        // makes the very first read begin a run.
        if (c->starts != lastStarts) {
            lastStarts = c->starts;
            readsAtStart = c->readCount - 1;
        }
        clockMs += c->readCount - readsAtStart <= 2 ? 1 : 40;
    };
    // With quick connect off, ConnectDriver runs the probes itself, as the progress texts below
    // show.
    w.setQuickConnect(false);
    ASSERT_EQ(w.ConnectDriver(2), 1);
    // Bits 2 to 5 are set, one for each of the four depths.
    EXPECT_EQ(w.DepthMask(), 0x3C) << "8, 16, 24 and 32 bits";
    EXPECT_EQ(w.IsBitDepthSupported(4), 0);
    EXPECT_EQ(w.IsBitDepthSupported(24), 1);
    EXPECT_EQ(w.IsBitDepthSupported(12), 0);
    // Each size is packed as width in the high 16 bits and height in the low 16.
    const std::vector<std::uint32_t> sizes = {160u << 16 | 120, 320u << 16 | 240, 640u << 16 | 480};
    EXPECT_EQ(w.SupportedSizes(), sizes);
    EXPECT_EQ(w.CompressedSizes(), (std::vector<bool>{false, false, false}));
    int width = 0, height = 0;
    EXPECT_EQ(w.GetSupportedSize(&width, &height, 1), 1);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // Three sizes have indexes 0 to 2, so index 3 gives 0.
    EXPECT_EQ(w.GetSupportedSize(&width, &height, 3), 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"Testing resolutions...", "Seaching for PAL/SECAM formats...",
                                                "Seaching for NTSC formats...", "Seaching for buffers..."}));
    EXPECT_EQ(w.VideoFormat()->biWidth, 640) << "the probes restore the format";

    // The count comes from the clock steps above: two grabs return at once and the third has to
    // wait.
    EXPECT_EQ(w.CountInternalBuffers(), 2);
    ASSERT_EQ(w.SetBitDepth(8), 1);
    EXPECT_EQ(w.VideoFormat()->biBitCount, 8);
    EXPECT_EQ(w.SetBitDepth(4), 0);
}

TEST_F(AviCapTest, GrabSkipsTheQueuedFrames)
{
    CAviCapWnd w;
    w.Create(0, QRect(0, 0, 10, 10), nullptr, false);
    int readsAtStart = 0, lastStarts = -1;
    a->onRead = [&] {
        std::lock_guard lock(a->mutex);
        if (a->starts != lastStarts) {
            lastStarts = a->starts;
            readsAtStart = a->readCount - 1;
        }
        clockMs += a->readCount - readsAtStart <= 2 ? 1 : 40;
    };
    ASSERT_EQ(w.ConnectDriver(0), 1);
    EXPECT_EQ(w.GrabFrame(), 0) << "no frame callback yet";
    // The buffers must be counted before the grab, because their number tells it how many old
    // frames to pass over.
    ASSERT_EQ(w.CountInternalBuffers(), 2);
    ASSERT_EQ(w.SetFrameCallback(onFrame), 1);
    frames.clear();
    const int before = a->readCount;
    ASSERT_EQ(w.GrabFrame(), 1);
    EXPECT_EQ(a->readCount - before, 3) << "two queued frames are passed over";
    // Two skipped reads and one delivered make before + 3, and the callback sees the last one
    // only. The comparison holds while the read number fits in a byte.
    EXPECT_EQ(frames, std::vector<int>{before + 3});
    // These queued results take the place of frames, so the grab meets a lost camera and then
    // timeouts, and must end with 0.
    a->reads.push_back({v4l2::ReadStatus::Gone, {}});
    for (int i = 0; i < 10; ++i)
        a->reads.push_back({v4l2::ReadStatus::Timeout, {}});
    EXPECT_EQ(w.GrabFrame(), 0) << "a camera that sends nothing gives no frame";
}

TEST_F(AviCapTest, StreamingCallsTheStreamCallback)
{
    // Static, so that the callback needs no capture. It is set to 0 separately because a repeated
    // run in the same process would keep the old count.
    static int streamed = 0;
    streamed = 0;
    CAviCapWnd w;
    w.Create(0, QRect(0, 0, 10, 10), nullptr, false);
    ASSERT_EQ(w.ConnectDriver(0), 1);
    ASSERT_EQ(w.SetStreamCallback([](CAviCapWnd*, VIDEOHDR*) { return ++streamed; }), 1);
    ASSERT_EQ(w.EnableStreaming(true), 1);
    EXPECT_TRUE(w.Streaming());
    // Ends at the first callback; the 20 seconds are only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([] { return streamed > 0; }, 20000));
    EXPECT_EQ(w.EnableStreaming(false), 1);
    EXPECT_FALSE(w.Streaming());
    const int after = streamed;
    CAPTUREPARMS parms{};
    ASSERT_EQ(w.GetCaptureParms(&parms), 1);
    const std::chrono::milliseconds period(parms.dwRequestMicroSecPerFrame / 1000);
    // One whole timer period passes with events handled, so a timer still running after the stop
    // would raise the count. A request of 20000 microseconds makes a period of 20 ms.
    ASSERT_TRUE(zt::test::pumpThroughTimerPeriod(period));
    EXPECT_EQ(streamed, after);
}

TEST_F(AviCapTest, FitsToTheFormatAndPaintsStretched)
{
    QWidget parent;
    parent.resize(800, 600);
    CAviCapWnd w;
    w.Create(CAviCapWnd::kWsVisible, QRect(0, 0, 10, 10), &parent, true);
    EXPECT_EQ(w.objectName(), "65535");
    EXPECT_EQ(w.windowTitle(), "AviCap_Basic");
    ASSERT_EQ(w.ConnectDriver(0), 1);
    // The window takes the format's size in place of its 10 x 10 and is centred in the parent:
    // (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60.
    EXPECT_EQ(w.frameGeometry(), QRect(80, 60, 640, 480));

    std::vector<bool> paints;
    w.setStretchPaint(true);
    w.setPaintCallback([&](bool stretched) { paints.push_back(stretched); });
    ASSERT_EQ(w.FlushBufferedFrame(), 1);
    // The window now differs from the 640 x 480 picture, so the frame has to be scaled to fit.
    w.resize(320, 200);
    // grab paints at once, so the callback has run before the list is checked.
    w.grab();
    ASSERT_FALSE(paints.empty());
    EXPECT_TRUE(paints.back());
}

}  // namespace
}  // namespace lumera
