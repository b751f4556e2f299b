// The white-balance dialog's configuration, sensor reads and writes, and value display.
#include "pictal/model/awb_control.h"

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::AwbControl;
using pictal::AwbValue;

// Roles on 0x51xx registers of the simulated sensor; Ec and Fc share 0x510a in the 4-bit format.
constexpr const char* kAwbCfg =
    "// white balance of the simulated sensor\n"
    "1 5106 ff 0\n2 5107 ff 0\n3 5102 ff 0\n4 5103 ff 0\n5 5104 ff 0\n6 5105 ff 0\n"
    "7 5108 ff 0\n8 5109 ff 0\n9 510a f 0\na 510a f0 0\nb 5100 ff 0\nc 5101 ff 0\nd 510b 3f 0\n"
    "12 510c 1 0\n13 510c 2 0\n14 510c 4 0\n"
    "200 5110 f0 Gain\n202 0 0 0\n201 5111 8 Mirror\n200 5112 3ff Wide\n"
    "@@ Debug\n42 5120 1 ff\n@@ Normal\n42 5120 2 ff\n@@ Read\n42 5121 3 ff\n@@ Write\n42 5122 4 ff\n";

// Each test runs on a control that has read its rows from a real file, so the parsing and the
// register traffic are tested together.
class AwbControlTest : public zt::test::SensorTest {
protected:
    // The control comes back by value after its one readConfig call. A test that opens two
    // controls gives the second its own file name, so neither configuration replaces the other on
    // disk.
    AwbControl open(const std::string& text, const std::string& name = "awb.cfg")
    {
        AwbControl awb(kSensor, writeFile(name, text));
        EXPECT_EQ(awb.readConfig(), 1);
        return awb;
    }
};

// Slots count the 200, 201 and 202 rows in file order: Gain 0, the empty row 1, Mirror 2, Wide 3.
// Shift and maximum come from the mask: f0 starts at bit 4 and spans four bits, which gives 15.
TEST_F(AwbControlTest, RowsTakeTheirSlotsShiftsAndMaxima)
{
    AwbControl awb = open(kAwbCfg);
    const auto& c = awb.config();
    ASSERT_EQ(c.edits.size(), 2u);
    ASSERT_EQ(c.checks.size(), 1u);
    EXPECT_EQ(c.edits[0].reg, 0x5110);
    EXPECT_EQ(c.edits[0].shift, 4);
    EXPECT_EQ(c.edits[0].maximum, 15);
    EXPECT_EQ(c.edits[0].label, "Gain");
    EXPECT_EQ(c.edits[0].slot, 0);
    EXPECT_EQ(c.checks[0].bit, 3);
    EXPECT_EQ(c.checks[0].label, "Mirror");
    EXPECT_EQ(c.checks[0].slot, 2) << "the empty slot 202 leaves a place";
    EXPECT_EQ(c.edits[1].maximum, 255) << "a 10-bit mask cut to 8 bits";
    EXPECT_EQ(c.edits[1].slot, 3);
    // The 8x slope counts as present because the text binds id 14; the short configurations of the
    // next test leave it out.
    EXPECT_TRUE(c.hasSlope8x());
}

// Ids are hex, so role 10 is the line starting with "a". Its mask picks the register layout and
// with it the upper limits of the edits.
TEST_F(AwbControlTest, WindowFormatFollowsTheMaskOfRole10)
{
    EXPECT_EQ(open("a 3e ff 0\n").params().maxSs, 255);
    // Mask 30 selects the 4-bit format: Ec and Fc stop at 15 and Ss at 63, where the mask 3e
    // before it lets Ss run to 255.
    const AwbControl four = open("a 3e 30 0\n");
    EXPECT_EQ(four.params().maxEc, 15);
    EXPECT_EQ(four.params().maxFc, 15);
    EXPECT_EQ(four.params().maxSs, 63);
    EXPECT_FALSE(four.config().hasSlope8x());
}

// A read fills three places: the named values, the params and the row arrays. It runs twice to
// show that later register contents replace the earlier state.
TEST_F(AwbControlTest, ReadingClampsIntoTheEditRangesAndSetsTheSlopeMode)
{
    AwbControl awb = open(kAwbCfg);
    setReg(0x5100, 0x80);    // XCT
    setReg(0x5101, 0x1FF);   // YCT beyond 8 bits
    // Id 9 takes the low half through mask f and id a the high half through f0, so one register
    // byte yields both values.
    setReg(0x510a, 0x9C);    // Ec 0xC, Fc 9
    setReg(0x510b, 0x3F);    // SS
    // Binary 110 leaves bit 0 clear and sets bits 1 and 2. With both slope bits set the 8x one
    // decides, which gives mode 2; bit 1 alone gives mode 1 further down.
    setReg(0x510c, 0x06);    // slp 4x and slp 8x, no awb 4x
    setReg(0x5110, 0xA5);
    setReg(0x5111, 0x08);
    awb.readFromSensor();
    EXPECT_EQ(awb.value(AwbValue::Xct), 0x80);
    EXPECT_EQ(awb.value(AwbValue::Yct), 255);
    EXPECT_EQ(awb.value(AwbValue::Ec), 0xC);
    EXPECT_EQ(awb.value(AwbValue::Fc), 9);
    EXPECT_EQ(awb.value(AwbValue::Ss), 0x3F);
    EXPECT_EQ(awb.params().slopeMode, 2);
    EXPECT_EQ(awb.params().awb4x, 0);
    EXPECT_EQ(awb.rowValues[0], 0xA);
    EXPECT_TRUE(awb.rowChecks[0]);
    EXPECT_EQ(reg(0x5121), 3) << "chapter 3 was sent first";

    setReg(0x510c, 0x02);
    // All bits but bit 3 are set here, so the check box must look at its own mask bit and not at
    // the whole register being nonzero.
    setReg(0x5111, 0xF7);
    awb.readFromSensor();
    EXPECT_EQ(awb.params().slopeMode, 1);
    EXPECT_FALSE(awb.rowChecks[0]);
}

// The values may hold anything a user typed, so the write has to limit them itself. Registers
// shared by several fields are changed under their masks only.
TEST_F(AwbControlTest, WritingClampsToTheRegistersWidthsAndKeepsTheOtherBits)
{
    AwbControl awb = open(kAwbCfg);
    // The upper four bits belong to no role and must survive. Awb 4x adds bit 0 and slope 8x adds
    // bit 2, so F0 becomes F5.
    setReg(0x510c, 0xF0);
    // The low half lies outside the Gain row's mask. 99 is limited to 15 and shifted by 4 to F0,
    // and together with the kept 0F the register reads FF.
    setReg(0x5110, 0x0F);
    awb.value(AwbValue::Xct) = 300;  // typed, not clamped by the edit
    // 20 is limited to 15 and fills the low half; Fc 3 goes above it, so the shared register ends
    // as 3F.
    awb.value(AwbValue::Ec) = 20;
    awb.value(AwbValue::Fc) = 3;
    awb.value(AwbValue::Ss) = -4;
    awb.params().awb4x = 1;
    awb.slope8x = 1;
    awb.rowValues[0] = 99;
    awb.rowValues[1] = 0x1234;
    awb.rowChecks[0] = true;
    awb.writeToSensor();
    EXPECT_EQ(reg(0x5100), 0xFF);
    EXPECT_EQ(reg(0x510a), 0x3F);
    EXPECT_EQ(reg(0x510b), 0);
    EXPECT_EQ(reg(0x510c), 0xF5);
    EXPECT_EQ(reg(0x5110), 0xFF);
    EXPECT_EQ(reg(0x5112), 0xFF);
    EXPECT_EQ(reg(0x5111) & 0x08, 0x08);
    EXPECT_EQ(reg(0x5122), 4) << "chapter 4 was sent first";
}

// Two controls live side by side here. Bindings held in shared state would let the second file
// redirect the first control, or let the first one's registers leak into the second.
TEST_F(AwbControlTest, BindingsBelongToEachDialogAndUnboundRolesWriteNothing)
{
    AwbControl first = open(kAwbCfg);
    // A second sensor's file names only XCT, on another register.
    AwbControl second = open("b 5200 ff 0\n", "other.cfg");
    // A known value in register 0 shows up any write that uses a zero address for a role without a
    // binding.
    setReg(0, 0x77);
    setReg(0x5100, 0x11);
    second.value(AwbValue::Xct) = 0x22;
    // Yct gets a value although the second file has no line for it. The register the first control
    // uses for Yct must therefore stay as it was.
    second.value(AwbValue::Yct) = 0x33;
    const int yct = reg(0x5101);
    second.writeToSensor();
    EXPECT_EQ(reg(0x5200), 0x22);
    EXPECT_EQ(reg(0x5100), 0x11) << "the first dialog's binding is not used";
    EXPECT_EQ(reg(0x5101), yct);
    EXPECT_EQ(reg(0), 0x77) << "an unbound role never writes register 0";
    EXPECT_EQ(first.config().role(pictal::AwbXct).reg, 0x5100);
}

// Re-reading treats the two kinds of lines differently: role bindings add to what is there, while
// the edit and check rows start afresh.
TEST_F(AwbControlTest, ALaterFileKeepsBindingsItDoesNotName)
{
    AwbControl awb(kSensor, writeFile("awb.cfg", kAwbCfg));
    ASSERT_EQ(awb.readConfig(), 1);
    // The same path now holds a new XCT register and, under id 700, the bus id 44 in hex. It has
    // no rows, so the edits of the first read must be gone.
    writeFile("awb.cfg", "b 5300 ff 0\n700 44 0 0\n");
    ASSERT_EQ(awb.readConfig(), 1);
    EXPECT_EQ(awb.config().role(pictal::AwbXct).reg, 0x5300);
    EXPECT_EQ(awb.config().role(pictal::AwbYct).reg, 0x5101);
    EXPECT_EQ(awb.config().busId, 0x44);
    EXPECT_TRUE(awb.config().edits.empty());
}

TEST_F(AwbControlTest, AMissingFileIsReportedAndKeepsTheBindings)
{
    AwbControl awb(kSensor, path("awb.cfg"));
    EXPECT_EQ(awb.readConfig(), 0);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Can not find CFG file"}));
}

// Only 64 edits are stored, but the slot counter runs on for the dropped ones. The 66 edit rows
// use slots 0 to 65, so the check after them lands on 66.
TEST_F(AwbControlTest, RowsBeyondSixtyFourStillTakeTheirSlots)
{
    std::string text;
    for (int i = 0; i < 66; ++i)
        text += "200 5140 ff E" + std::to_string(i) + "\n";
    text += "201 5141 1 Last\n";
    AwbControl awb = open(text);
    EXPECT_EQ(awb.config().edits.size(), 64u);
    EXPECT_EQ(awb.config().checks.at(0).slot, 66);
}

// The three lines fail for different reasons: a leading blank, a comment sign before the id, and
// too few fields. Each would bind XCT if it were accepted.
TEST_F(AwbControlTest, ShortLinesAndNonHexLinesBindNothing)
{
    AwbControl awb = open(" b 5100 ff 0\n//b 5100 ff 0\nb 5100\n");
    EXPECT_FALSE(awb.config().role(pictal::AwbXct).bound);
}

// The switch is static and needs no control object. Its state lives in the virtual register, and
// ending on false leaves that register at 0 for the tests that follow.
TEST_F(AwbControlTest, ClassificationSwitchSetsVirtualRegisterCB)
{
    AwbControl::setClassification(true);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0xCB, 0xFFFF), 1);
    AwbControl::setClassification(false);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0xCB, 0xFFFF), 0);
}

// Bytes 8 to 10 hold the R, G and B means, printed in hex. The factors are G over the channel:
// 0x80 / 0x40 = 2.00 and 0x80 / 0x20 = 4.00. Bytes 13 and 14 form the count, high byte first:
// 0x03E8 = 1000.
TEST(AwbValueLines, ModeZeroReadsTheWhitePixelMeansAndCount)
{
    std::uint8_t wp[16] = {};
    wp[8] = 0x40, wp[9] = 0x80, wp[10] = 0x20, wp[13] = 0x03, wp[14] = 0xE8;
    const pictal::AwbChartParams p;
    EXPECT_EQ(AwbControl::valueLines(0, wp, p),
              (std::array<std::string, 3>{"R=40 2.00", "G=80 1000", "B=20 4.00"}));
    // A zero mean is divided by as if it were 1, so the factor becomes G itself, 128.
    wp[8] = 0;
    EXPECT_EQ(AwbControl::valueLines(0, wp, p)[0], "R=0 128.00");
}

// Only g is set, so a quotient of 2.000 means the divisor counts as 1. The null pointer shows that
// these modes take nothing from the pixel bytes.
TEST(AwbValueLines, OtherModesNeverDivideByZero)
{
    pictal::AwbChartParams p;
    p.g = 2;
    EXPECT_EQ(AwbControl::valueLines(1, nullptr, p)[0], "G/R = 2.000");
    EXPECT_EQ(AwbControl::valueLines(5, nullptr, p)[2], "Max/B = 2.000");
    EXPECT_EQ(AwbControl::valueLines(3, nullptr, p)[1], "G = 2");
}

// Direction 0 steps up and 1 steps down, within 0 to 128; another direction leaves the radius
// alone.
TEST(AwbRadius, StepsStayWithinTheRegion)
{
    EXPECT_EQ(AwbControl::stepRadius(0, 1), 0);
    EXPECT_EQ(AwbControl::stepRadius(128, 0), 128);
    EXPECT_EQ(AwbControl::stepRadius(32, 0), 33);
    EXPECT_EQ(AwbControl::stepRadius(32, 5), 32);
    // The radius is packed twice into one number, once in each 16-bit half.
    EXPECT_EQ(AwbControl::regionParam(33), 33 * 65536 + 33);
}

}  // namespace
