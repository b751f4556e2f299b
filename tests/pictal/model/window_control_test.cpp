// The output window model: defaults, configuration, reads, writes, steps and the display notice.
#include "pictal/model/window_control.h"

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::WindowControl;

class WindowTest : public zt::test::SensorTest {};

TEST_F(WindowTest, DefaultFieldsSplitEachValueOverTwoRegisters)
{
    WindowControl w(kSensor, "");
    EXPECT_EQ(w.readConfig(), 0) << "an empty path is a missing file";
    setReg(0x17, 0x20);
    setReg(0x32, 0xC5);
    w.readAll();
    EXPECT_EQ(w.hStart, 261);

    setReg(0x32, 0xC0);
    w.hStart = 261;
    w.writeAll(false);
    EXPECT_EQ(reg(0x17), 0x20);
    EXPECT_EQ(reg(0x32) & 0xC7, 0xC5) << "the low field takes bits 0-2, the other bits stay";

    w.hStart = 5000;  // 5000 >> 3 does not fit the high register
    w.writeAll(false);
    EXPECT_EQ(reg(0x17), 0xFF);
    EXPECT_EQ(reg(0x32) & 0x07, 5000 & 7);
}

TEST_F(WindowTest, WidthsInPositionAndSizeMode)
{
    WindowControl w(kSensor, "");
    w.hStart = 1000, w.hEnd = 200, w.vStart = 10, w.vEnd = 490;
    EXPECT_EQ(w.width(), 720);
    EXPECT_EQ(w.height(), 480);
    WindowControl sized(kSensor, writeFile("wnd.cfg", "15 1 0 0\n16 104 0 0\n"));
    ASSERT_EQ(sized.readConfig(), 1);
    EXPECT_EQ(sized.hScale, 4) << "the low byte of the value";
    sized.hEnd = 160;
    EXPECT_EQ(sized.width(), 640);
}

TEST_F(WindowTest, StepsWrapTheHorizontalEndAndStopTheRestAtZero)
{
    WindowControl w(kSensor, "");
    EXPECT_TRUE(w.step(WindowControl::HEndSpin, 1));
    EXPECT_EQ(w.hEnd, 1520);
    w.step(WindowControl::VShiftSpin, 1);
    EXPECT_EQ(w.vStart, 0);
    w.step(WindowControl::HShiftSpin, 0);
    EXPECT_EQ(w.hStart, 1);
    EXPECT_EQ(w.hEnd, 1521);
    EXPECT_FALSE(w.step(2099, 0));
}

TEST_F(WindowTest, HeldValuesStopAtZeroAndTheHorizontalEndWraps)
{
    WindowControl w(kSensor, "");
    w.range = 800;
    w.hStart = -7, w.hEnd = -1, w.vStart = -40, w.vEnd = -2;
    w.holdValues();
    EXPECT_EQ(w.hStart, 0);
    EXPECT_EQ(w.hEnd, 800);
    EXPECT_EQ(w.vStart, 0);
    EXPECT_EQ(w.vEnd, 0);
    w.hStart = 1000, w.hEnd = 0, w.vStart = 3, w.vEnd = 9;
    w.holdValues();
    EXPECT_EQ(w.hStart, 1000) << "no upper limit";
    EXPECT_EQ(w.hEnd, 0);
    EXPECT_EQ(w.vStart, 3);
    EXPECT_EQ(w.vEnd, 9);

    // A step holds the values it does not move too, and the shift stops the end at 0 rather than wrap it.
    w.hEnd = 0, w.vStart = -3;
    w.step(WindowControl::HShiftSpin, 1);
    EXPECT_EQ(w.hStart, 999);
    EXPECT_EQ(w.hEnd, 0);
    EXPECT_EQ(w.vStart, 0);
}

TEST_F(WindowTest, ConfiguredFieldsAndRangeReplaceTheDefaults)
{
    WindowControl w(kSensor, writeFile("wnd.cfg", "1 5600 f 0\n2 5601 ff 0\n11 4 0 0\n10 800 0 0\n"));
    ASSERT_EQ(w.readConfig(), 1);
    setReg(0x5600, 0x3);
    setReg(0x5601, 0x2);
    w.readAll();
    EXPECT_EQ(w.hStart, 0x23);
    EXPECT_EQ(w.range, 0x800);
    w.hEnd = 0;
    w.step(WindowControl::HEndSpin, 1);
    EXPECT_EQ(w.hEnd, 0x800);
}

TEST_F(WindowTest, ChangeDisplayStoresTheSizeAndPostsTheNotice)
{
    WindowControl w(kSensor, "");
    w.hStart = 0, w.hEnd = 640, w.vStart = 0, w.vEnd = 480;
    auto* block = static_cast<std::int32_t*>(DisplayDDEInit());
    ASSERT_NE(block, nullptr);
    w.writeAll(true);
    EXPECT_EQ(block[2], 640);
    EXPECT_EQ(block[3], 480);
}

}  // namespace
