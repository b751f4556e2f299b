// The virtual camera on the simulated sensor with the real broker, detection component and
// capture driver: converted frames of every pixel mode reach the in-memory sink, and the property
// page switches the sensor mode.
#include <array>
#include <filesystem>

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "platform/core/settings.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"
#include "vispera/vcam_filter.h"
#include "vispera/ztdb_prop.h"

namespace vispera {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

// The simulated sensor's colour bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr Rgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                          {255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}};

// Each test gets its own settings, databases and filter. The filter delivers converted frames to
// the sink, while the tests steer it through the sensor registers and the words of the pin's
// record, then judge what arrives.
class VirtualCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Detection writes beside the databases: a copy keeps the source tree clean.
        const fs::path db = env.root() / "ztdb";
        fs::create_directories(db);
        fs::copy_file(fs::path(ZT_SOURCE_DIR) / "data" / "ZTDB" / "SimSensor.ztd", db / "SimSensor.ztd");
        // The folders have to be in the settings before the filter is made, because its pin is
        // expected to be ready as soon as the constructor returns.
        platform::RegistryKey key("Software\\Velkaro App\\ZTDB");
        key.setString("ZTDB Dir", db.string());
        key.setString("Misc Dir", (env.root() / "work").string());
        filter = std::make_unique<CZTTLVCamFilter>();
        ASSERT_TRUE(filter->pin().ready());
        rec = filter->pin().record();
    }
    void TearDown() override
    {
        // A fatal failure in SetUp still leads here, possibly before the filter exists. The filter
        // is stopped and destroyed by hand because the sink is declared after it: left to the
        // destructors, the sink would go first, under a filter that may still deliver to it.
        if (filter)
            filter->Stop();
        filter.reset();
    }

    // Waits until a frame of that size arrived after `skip` more frames, and returns it.
    MemoryFrameSink::Frame nextFrame(int width, int height, int skip = 2)
    {
        // Each round notes the count, waits for more than `skip` further frames and looks at the
        // newest one. With 10 frames seen and a skip of 2, the count has to reach 13. Frames still
        // under way from the previous mode are passed over like this, and a frame of another size
        // starts a new round.
        for (const zt::test::Deadline limit(std::chrono::seconds(20)); !limit.passed();) {
            const std::size_t seen = sink.count();
            // Every wait gets only what is left of the one deadline, so repeated rounds cannot add
            // up to more than the 20 seconds.
            if (!sink.waitForMoreThan(seen + skip, static_cast<int>(limit.left().count())))
                break;
            const auto frames = sink.frames();
            const auto& f = frames.back();
            if (f.type.format.bmiHeader.biWidth == width && f.type.format.bmiHeader.biHeight == height)
                return f;
        }
        // This failure does not end the test. The caller goes on with an empty frame, so it has to
        // check the byte count before relying on the pixels.
        ADD_FAILURE() << "no " << width << "x" << height << " frame";
        return {};
    }

    // The bar colour at the middle row of a bottom-up BGR24 frame.
    static Rgb at(const MemoryFrameSink::Frame& f, int x)
    {
        const int w = f.type.format.bmiHeader.biWidth, h = f.type.format.bmiHeader.biHeight;
        // Rows are stored from the bottom up, so in a 480-line frame the row 240 from the top is
        // stored row 239. For x = 40 and a width of 640 the index is (239 * 640 + 40) * 3 =
        // 459000. Row padding is not counted: at widths of 640 and 320 a row is already a multiple
        // of four bytes.
        const std::size_t i = (std::size_t(h - 1 - h / 2) * w + x) * 3;
        if (i + 2 >= f.bytes.size())
            return {-1, -1, -1};
        // The bytes lie as blue, green, red and are turned round to match kBars.
        return {f.bytes[i + 2], f.bytes[i + 1], f.bytes[i]};
    }

    static void expectBars(const MemoryFrameSink::Frame& f, int tolerance)
    {
        const int w = f.type.format.bmiHeader.biWidth;
        for (int bar = 0; bar < 8; ++bar) {
            // The sample is taken in the centre of the bar, away from edges where neighbouring
            // colours may blend. At a width of 640, bar 3 is read at 240 + 40 = 280.
            const Rgb got = at(f, w * bar / 8 + w / 16);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], kBars[bar][c], tolerance) << "bar " << bar << " channel " << c;
        }
    }

    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    std::unique_ptr<CZTTLVCamFilter> filter;
    MemoryFrameSink sink;
    std::int32_t* rec = nullptr;
};

TEST_F(VirtualCameraTest, EveryPixelModeArrivesConverted)
{
    ASSERT_EQ(filter->Run(sink), S_OK);
    filter->pin().WriteModeReg(kModeRegisterId, 0x77, 1, 0xFFFF);  // VGA YUV
    // The high byte of the width: 640 is 0x280.
    ASSERT_EQ(ReadRBUS(0x43, 0x3808), 0x02);
    WriteRBUS(0x42, 0x5000, 1);  // colour bars

    const struct {
        int mode;
        int tolerance;
    } modes[] = {{0, 12}, {1, 12}, {2, 8}, {3, 8}, {4, 8}, {5, 16}, {6, 24}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        // The sensor's format register and the record's pixel format have to name the same mode.
        // They change one after the other, so a frame in between may be converted with the wrong
        // one; the frames nextFrame skips cover that gap.
        WriteRBUS(0x42, 0x4300, m.mode);
        storeWord(rec, word::kPixelFormat, m.mode);
        storeWord(rec, word::kBilinear, 1);
        const MemoryFrameSink::Frame f = nextFrame(640, 480);
        ASSERT_EQ(f.bytes.size(), 640u * 480 * 3);
        EXPECT_EQ(f.type.subtype, MEDIASUBTYPE_RGB24);
        expectBars(f, m.tolerance);
    }
    // The check runs over all the frames the sink holds, so the mode switches above must not leave
    // a gap or an overlap in time either.
    const auto frames = sink.frames();
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].start, frames[i - 1].end) << "time stamps follow one another";
    EXPECT_GT(loadWord(rec, word::kFrameCount), 0);
}

TEST_F(VirtualCameraTest, PropertyPageSwitchesTheSensorMode)
{
    zt::test::qtApp();
    ASSERT_EQ(filter->Run(sink), S_OK);

    CZTDBProp page;
    int dirtyNotices = 0;
    page.SetPageSite([&] { ++dirtyNotices; });
    // The page itself is no camera filter, so it is turned down, and the page can still be
    // connected to the real one afterwards.
    EXPECT_EQ(page.Connect(&page), E_NOINTERFACE);
    ASSERT_EQ(page.Connect(filter.get()), S_OK);
    ASSERT_EQ(page.Activate(), S_OK);
    auto* combo = page.findChild<QComboBox*>("201");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "VGA 640x480 YUV422");
    EXPECT_EQ(combo->itemText(2), "QVGA 320x240 RGB565");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(page.IsPageDirty(), S_FALSE);

    page.show();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(page.IsPageDirty(), S_OK);
    // Two selection changes may be reported once or twice; only that the site heard of them
    // matters.
    EXPECT_GE(dirtyNotices, 1);
    ASSERT_EQ(page.Apply(), S_OK);
    EXPECT_EQ(page.IsPageDirty(), S_FALSE);

    // Mode 3 reached the sensor: its size and format registers read back.
    EXPECT_EQ(ReadRBUS(0x43, 0x3808), 0x01);
    // Together with the 0x01 above this gives 0x0140 = 320 for the width; 0xF0 below is the
    // height, 240.
    EXPECT_EQ(ReadRBUS(0x43, 0x3809), 0x40);
    EXPECT_EQ(ReadRBUS(0x43, 0x380B), 0xF0);
    EXPECT_EQ(ReadRBUS(0x43, 0x4300), 0x02);
    EXPECT_EQ(loadWord(rec, word::kPixelFormat), 2);
    EXPECT_EQ(loadWord(rec, word::kFrameRate), 0x1E);
    // Frames of the old 640x480 mode may still arrive after Apply, and nextFrame passes over them.
    const MemoryFrameSink::Frame f = nextFrame(320, 240);
    EXPECT_EQ(f.bytes.size(), 320u * 240 * 3);

    EXPECT_EQ(page.Disconnect(), S_OK);
    // Once disconnected, the page has no filter to work on, so both a second Disconnect and an
    // Apply have to be refused.
    EXPECT_EQ(page.Disconnect(), E_UNEXPECTED);
    EXPECT_EQ(page.Apply(), E_UNEXPECTED);
}

}  // namespace
}  // namespace vispera
