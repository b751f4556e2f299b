// The output window model: defaults, configuration, reads, writes, steps and the display notice.
#include "pictal/model/window_control.h"

#include <array>
#include <climits>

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
}

// H start typed and written through the fields the configuration gives (the defaults: 0x17 whole above
// bits 0-2 of 0x32, shift 3): it is held to the largest number up to it that the two fields hold, and
// the registers read back what the dialog holds.
struct HeldCase {
    const char* name;
    const char* cfg;
    int typed;
    int held;
    int high;  // 0x17 after the write (it and 0x32 start at 0)
    int low;   // 0x32
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

const HeldCase kHeld[] = {
    {"DefaultsStopAtTheirLargest", "", 5000, 2047, 0xFF, 0x07},
    {"OneBeyondTheDefaults", "", 2048, 2047, 0xFF, 0x07},
    {"LargestInt", "", INT_MAX, 2047, 0xFF, 0x07},
    // H end's low field moved off bit 3 of 0x32.
    {"FourBitLowFieldAndShift4", "1 32 f 0\n3 33 38 0\n11 4 0 0\n", 5000, 4095, 0xFF, 0x0F},
    {"SixBitHighField", "2 17 3f 0\n", 600, 511, 0x3F, 0x07},
    {"HighFieldInTheUpperBits", "2 17 f0 0\n", 300, 127, 0xF0, 0x07},
    // Shift 2 over a 3-bit low field: bit 2 is in both, which write the same bit of the number.
    {"ShiftInsideTheLowField", "11 2 0 0\n", 5000, 1023, 0xFF, 0x07},
    // Shift 4 over a 3-bit low field: no register holds bit 3.
    {"ShiftBeyondTheLowField", "11 4 0 0\n", 4008, 4007, 0xFA, 0x07},
    {"ShiftBeyondTheLowFieldTop", "11 4 0 0\n", 5000, 4087, 0xFF, 0x07},
    // Bits 0 and 2 of 0x32: the field holds 0, 1, 4 and 5.
    {"LowMaskWithAGap", "1 32 5 0\n", 6, 5, 0x00, 0x05},
    {"LowMaskWithAGapBelow", "1 32 5 0\n", 2, 1, 0x00, 0x01},
    // A shift beyond the number's bits leaves the high part out; reading does the same.
    {"ShiftBeyondTheNumber", "11 20 0 0\n", 5000, 7, 0x00, 0x07},
    {"NoHighField", "2 17 0 0\n", 300, 7, 0x00, 0x07},
};

class WindowHeldTest : public WindowTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(WindowHeldTest, AValueStopsAtWhatItsFieldsHoldAndReadsBack)
{
    const HeldCase& c = GetParam();
    WindowControl w(kSensor, writeFile("wnd.cfg", c.cfg));
    ASSERT_EQ(w.readConfig(), 1);
    setReg(0x17, 0);
    setReg(0x32, 0);
    w.hStart = c.typed;
    w.writeAll(false);
    EXPECT_EQ(w.hStart, c.held) << "the value the dialog shows";
    EXPECT_EQ(reg(0x17), c.high);
    EXPECT_EQ(reg(0x32), c.low);
    w.hStart = 0;
    w.readAll();
    EXPECT_EQ(w.hStart, c.held) << "read back from the registers";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowHeldTest, ::testing::ValuesIn(kHeld),
                         [](const auto& info) { return std::string(info.param.name); });

// A step at the top of a value's fields: the values stay where the registers can follow.
struct StepCase {
    const char* name;
    const char* cfg;
    std::array<int, 4> before;  // H start, H end, V start, V end
    int spin;
    int code;
    std::array<int, 4> after;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

const StepCase kSteps[] = {
    {"HorizontalStartUpAtTheTop", "", {2047, 2047, 0, 480}, WindowControl::HStartSpin, 0,
     {2047, 2047, 0, 480}},
    {"HorizontalEndUpAtTheTop", "", {0, 2047, 0, 480}, WindowControl::HEndSpin, 0, {0, 2047, 0, 480}},
    {"HorizontalShiftUpStopsTheEnd", "", {100, 2047, 0, 480}, WindowControl::HShiftSpin, 0,
     {101, 2047, 0, 480}},
    {"VerticalEndUpAtTheTop", "", {0, 640, 8, 2047}, WindowControl::VEndSpin, 0, {0, 640, 8, 2047}},
    {"VerticalShiftUpStopsTheEnd", "", {0, 640, 8, 2047}, WindowControl::VShiftSpin, 0, {0, 640, 9, 2047}},
    {"VerticalStartUpInASixBitHighField", "6 19 3f 0\n", {0, 640, 511, 600}, WindowControl::VStartSpin, 0,
     {0, 640, 511, 600}},
    // The end's down arrow at 0 wraps to the range, which is held to the end's fields like a number typed.
    {"WrapToARangeBeyondTheFields", "10 900 0 0\n", {0, 0, 0, 480}, WindowControl::HEndSpin, 1,
     {0, 2047, 0, 480}},
    {"WrapToARangeBeyondANarrowField", "4 18 7f 0\n", {0, 0, 0, 480}, WindowControl::HEndSpin, 1,
     {0, 1023, 0, 480}},
};

class WindowStepTest : public WindowTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(WindowStepTest, StepsStopWhereTheFieldsEnd)
{
    const StepCase& c = GetParam();
    WindowControl w(kSensor, writeFile("wnd.cfg", c.cfg));
    ASSERT_EQ(w.readConfig(), 1);
    w.hStart = c.before[0], w.hEnd = c.before[1], w.vStart = c.before[2], w.vEnd = c.before[3];
    ASSERT_TRUE(w.step(c.spin, c.code));
    EXPECT_EQ((std::array{w.hStart, w.hEnd, w.vStart, w.vEnd}), c.after);
    w.writeAll(false);
    w.hStart = w.hEnd = w.vStart = w.vEnd = -1;
    w.readAll();
    EXPECT_EQ((std::array{w.hStart, w.hEnd, w.vStart, w.vEnd}), c.after) << "read back from the registers";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowStepTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(w.hStart, 1000) << "within its fields";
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
    EXPECT_EQ(w.hEnd, 0x7FF) << "the range, held to the largest the end's fields hold";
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
