// The gamma model: configuration, point access on the simulated sensor and the curve tools.
#include "pictal/model/gamma_model.h"

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::GammaModel;

// Set 0 on 0x5401..0x540f (points 1..15) and 0x5400 (slope); set 1 named and holding only its slope.
std::string gammaCfg(const std::string& extra = "")
{
    // Ids 1 to 15 are the curve points and id 0 is the slope, while the model's arrays put the
    // points at 0 to 14 and the slope at 15. A point's register is therefore one id higher than
    // its index.
    std::string text = "# gamma of the simulated sensor\n";
    char line[32];
    for (int id = 0; id < 16; ++id) {
        std::snprintf(line, sizeof line, "%x %x ff 0\n", id, 0x5400 + id);
        text += line;
    }
    // The "n" line names set 1. The id's upper hex digit selects the set, so id 10 is that set's
    // slope.
    text += "n 1 Night\n10 5480 ff 0\n";
    return text + extra + "@@ read\n@@ around reads\n42 5490 2 ff\n@@ around writes\n42 5491 3 ff\n";
}

// Opens models on the simulated sensor, so the tests can compare the stored points with what
// reached the registers.
class GammaTest : public zt::test::SensorTest {
protected:
    // Reuses the name gamma.cfg, so opening another model replaces the file, though not what an
    // earlier model has read from it.
    GammaModel open(const std::string& text)
    {
        GammaModel g(kSensor, writeFile("gamma.cfg", text));
        EXPECT_EQ(g.readConfig(), 1);
        return g;
    }
    // Reads past the model, straight from the simulated registers, and leaves out the slope in
    // 0x5400.
    static std::array<int, 15> pointRegisters()
    {
        std::array<int, 15> out{};
        for (int k = 0; k < 15; ++k)
            out[std::size_t(k)] = reg(0x5401 + k);
        return out;
    }
};

// Computing a curve also writes it to the sensor. The slope is derived from the last point, so it
// has to be worked out after the points.
TEST_F(GammaTest, PowerCurveOfAnExponent)
{
    GammaModel g = open(gammaCfg());
    g.computePowerCurve();
    EXPECT_EQ(pointRegisters(), (std::array<int, 15>{0x27, 0x35, 0x49, 0x64, 0x6F, 0x78, 0x81, 0x89, 0x90, 0x97,
                                                     0xA4, 0xB0, 0xC5, 0xD8, 0xE9}));
    EXPECT_EQ(reg(0x5400), 30) << "(255 - 0xE9 + 1) x 40 / 30";
    EXPECT_EQ(g.y[15], 30u * 64);
    EXPECT_EQ(reg(0x5491), 3) << "chapter 3 around the writes";

    // Exponent 1 maps each level to itself, which makes the result easy to check: the last point
    // is 208 and the slope (255 - 208 + 1) x 40 / 30 = 64.
    g.exponent = 1.0;
    g.computePowerCurve();
    EXPECT_EQ(pointRegisters(), (std::array<int, 15>{4, 8, 0x10, 0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x60,
                                                     0x70, 0x90, 0xB0, 0xD0}));
    EXPECT_EQ(reg(0x5400), 0x40);
}

// A negative exponent turns levels below full scale into results above it, and a huge one leaves
// the range of ordinary values. Points are unsigned, so the limit has to be applied before the
// result is stored.
TEST_F(GammaTest, ExponentsThatBlowUpSaturate)
{
    GammaModel g = open(gammaCfg());
    for (double e : {0.0, -1.0, 1e300}) {
        g.exponent = e;
        g.computePowerCurve();
        for (std::uint32_t p : g.y)
            EXPECT_LE(p, GammaModel::kFullScale);
    }
}

// Points count in 1/64 steps, so raising by 2 means 128. Two rules are covered: that change falls
// by 16 for each point of distance, while the raise by 3, 192, is divided by the distance plus
// one, so 192 / 5 gives 38.
TEST_F(GammaTest, SpreadingEditSharesTheChangeWithTheNeighbours)
{
    struct Case {
        int raise;
        std::array<int, 5> shares;  // index 7, then distance 1..4
    } cases[] = {{2, {128, 112, 96, 80, 64}}, {3, {192, 96, 64, 48, 38}}};
    for (const Case& c : cases) {
        GammaModel g = open(gammaCfg());
        GammaModel::Points before{};
        for (int k = 0; k < 15; ++k)
            before[std::size_t(k)] = std::uint32_t(1024 * (k + 1));
        g.y = before;
        // Point 7 starts at 8192, which is 128 in register units, so the new value passed in is
        // 130 or 131.
        g.spreadChange(7, int(before[7] / 64) + c.raise, 16);
        for (int dist = 0; dist < 5; ++dist) {
            EXPECT_EQ(int(g.y[std::size_t(7 - dist)] - before[std::size_t(7 - dist)]), c.shares[std::size_t(dist)]);
            EXPECT_EQ(int(g.y[std::size_t(7 + dist)] - before[std::size_t(7 + dist)]), c.shares[std::size_t(dist)]);
        }
    }
}

// The first point drops from 10 to 0 and takes its neighbours along. The points are unsigned, so
// subtracting 320 from 64 would wrap to a huge number unless it is checked first.
TEST_F(GammaTest, PointsPulledBelowZeroStayAtZero)
{
    GammaModel g = open(gammaCfg());
    g.y.fill(64);
    g.y[0] = 640;
    g.spreadChange(0, 0, 16);  // the neighbours lose 320, 213, ... of their 64
    EXPECT_EQ(g.y[0], 0u);
    EXPECT_EQ(g.y[1], 0u) << "not wrapped round to the top of the scale";
}

// The last argument chooses the single-point edit. The curve starts as 10, 20, 30 and so on, and
// setting index 5 from 60 to 5 makes a dip that only the spreading edit has to remove.
TEST_F(GammaTest, MonotoneOnlyForTheSpreadingEdit)
{
    GammaModel g = open(gammaCfg());
    for (int k = 0; k < 15; ++k)
        g.y[std::size_t(k)] = std::uint32_t(64 * (10 + 10 * k));
    const int point5 = reg(0x5405);
    g.pointEdited(5, 5, true);
    EXPECT_EQ(g.y[5], 5u * 64) << "a single-point edit may make the curve fall";
    EXPECT_EQ(reg(0x5406), 5);
    EXPECT_EQ(reg(0x5405), point5) << "only that point's register is written";

    // The same edit in the spreading form may move any point to keep the curve rising, so it has
    // to write them all and not just the edited one.
    g.pointEdited(5, 5, false);
    for (int k = 1; k < 15; ++k)
        EXPECT_GE(g.y[std::size_t(k)], g.y[std::size_t(k - 1)]) << k;
    EXPECT_EQ(reg(0x5405), int(g.y[4] >> 6)) << "all points written";
}

// The slope depends on the last point, so editing index 14 has to update both registers. A value
// typed for the slope itself is replaced by the computed one.
TEST_F(GammaTest, EachControlOnTheLastPointWritesTheSlopeToo)
{
    GammaModel g = open(gammaCfg());
    g.pointEdited(14, 0xE9, true);
    EXPECT_EQ(reg(0x540f), 0xE9);
    EXPECT_EQ(reg(0x5400), 30);
    g.pointEdited(15, 0x99, true);
    EXPECT_EQ(reg(0x5400), 30) << "an 8-bit slope edit does not last";
}

// Device 102 is the virtual one. There the slope isn't derived from the last point but fixed at
// full scale, 255 in the register.
TEST_F(GammaTest, OnTheVirtualDeviceTheSlopeIsAlways255)
{
    GammaModel g = open("700 102 0 0\n0 300 ff 0\n");
    g.computePowerCurve();
    EXPECT_EQ(g.y[15], GammaModel::kFullScale);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0x300, 0xFFFF), 255);
}

// The file gives registers to the first point and the slope only. The other points read as 0, and
// writing the whole curve passes over them.
TEST_F(GammaTest, PointsWithoutARegisterReadAndWriteNothing)
{
    GammaModel g = open("1 5501 ff 0\n0 5500 ff 0\n");
    setReg(0, 0x3C);
    setReg(0x5501, 0x21);
    g.readAllPoints();
    EXPECT_EQ(g.y[0], 0x21u * 64);
    EXPECT_EQ(g.y[1], 0u);
    g.y.fill(0x50 * 64);
    g.writeAllPoints(g.y);
    EXPECT_EQ(reg(0x5501), 0x50);
    EXPECT_EQ(reg(0x5500), 0x50);
    EXPECT_EQ(reg(0), 0x3C) << "no point without a register touches register 0";
}

// A failed read leaves the model with its built-in register numbers, point 1 at 7B and the slope
// at 7A.
TEST_F(GammaTest, AMissingFileKeepsThePresetRegisters)
{
    GammaModel g(kSensor, path("none.cfg"));
    EXPECT_EQ(g.readConfig(), 0);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Can not find CFG file"}));
    EXPECT_EQ(g.reg[0], 0x7Bu);
    EXPECT_EQ(g.reg[15], 0x7Au);
}

// Two lines with the same id make a pair: mask ffff0000 gives the high-byte register and the next
// line the low-byte one. The model keeps both addresses in one 32-bit number, high register on
// top.
TEST_F(GammaTest, PairRegistersHoldSixteenBits)
{
    GammaModel g = open("1 5510 ffff0000 0\n1 5511 ff 0\n");
    EXPECT_EQ(g.reg[0], 0x55105511u);
    EXPECT_EQ(g.limit(), 65535u);
    g.writeGammaRegister(g.reg[0], 0x1234);
    EXPECT_EQ(reg(0x5510), 0x12);
    EXPECT_EQ(reg(0x5511), 0x34);
    EXPECT_EQ(g.readGammaRegister(g.reg[0]), 0x1234);
    // The value doesn't fit in 16 bits and is limited to FFFF. Plain truncation would have left
    // 0x23 in the high register.
    g.writeGammaRegister(g.reg[0], 0x12345);
    EXPECT_EQ(reg(0x5510), 0xFF) << "clamped to the pair's width";
}

// A single register takes 8 bits, so 1FF must become FF. With id 900 the register number 33 goes
// to the index port and the value to the data port.
TEST_F(GammaTest, SingleRegistersAreClampedAndIndirectAccessUsesThePorts)
{
    GammaModel g = open(gammaCfg());
    g.writeGammaRegister(0x5401, 0x1FF);
    EXPECT_EQ(reg(0x5401), 0xFF);

    GammaModel indirect = open("900 0 0 0\n901 5520 0 0\n902 5521 0 0\n1 33 ff 0\n");
    indirect.writeGammaRegister(0x33, 0x44);
    EXPECT_EQ(reg(0x5520), 0x33);
    EXPECT_EQ(reg(0x5521), 0x44);
}

// Stepping back from the first set stays there, and stepping past the last defined set returns to
// the first.
TEST_F(GammaTest, RegisterSetsStepToDefinedSets)
{
    GammaModel g = open(gammaCfg());
    EXPECT_EQ(g.sets[1].name, "Night");
    g.stepRegisterSet(false);
    EXPECT_EQ(g.currentSet, 0);
    g.stepRegisterSet(true);
    EXPECT_EQ(g.currentSet, 1);
    // Set 1 has only the slope line, so index 15 is named and the points aren't; these flags
    // belong to the current set.
    EXPECT_TRUE(g.regNamed[15]);
    EXPECT_FALSE(g.regNamed[0]);
    g.stepRegisterSet(true);
    EXPECT_EQ(g.currentSet, 0) << "set 2 is not defined";
}

// Ids 300 and 320 set the first and last input level, in hex. Any such line also changes the model
// code, which decides which example rows apply.
TEST_F(GammaTest, InputLevelsFromTheConfigurationChangeTheModel)
{
    GammaModel g = open("300 5 0 0\n320 c8 0 0\n");
    EXPECT_EQ(g.modelCode, 0x3819);
    EXPECT_EQ(g.inputLevels[0], 5);
    EXPECT_EQ(g.inputLevels[14], 0xC8);
    GammaModel other = open(gammaCfg());
    EXPECT_EQ(other.inputLevels[0], 4) << "levels belong to each dialog";
}

// Both tools compute from the base passed in and not from the current curve, so repeated calls
// don't add up.
TEST_F(GammaTest, OffsetAndSlopeWorkFromTheBackup)
{
    GammaModel g = open(gammaCfg());
    GammaModel::Points base{};
    for (int k = 0; k < 15; ++k)
        base[std::size_t(k)] = std::uint32_t(64 * (10 * k + 20));
    g.offset = 3;
    g.applyOffset(base);
    EXPECT_EQ(g.y[0], 23u * 64);
    EXPECT_EQ(reg(0x5401), 23);
    g.offset = 1000;
    g.applyOffset(base);
    EXPECT_EQ(g.y[3], GammaModel::kFullScale);

    // The selected point is the pivot and distances from it are multiplied. Index 6 lies 10 below
    // and ends 20 below; index 0 lies 70 below, and 90 - 140 is cut to 0.
    g.selected = 7;
    g.slopeScale = 2.0;
    g.applySlope(base);
    EXPECT_EQ(g.y[7], base[7]);
    EXPECT_EQ(g.y[6], base[7] - 20 * 64);
    EXPECT_EQ(g.y[0], 0u) << "limited to 0";
}

// A row holds the model code, a name, the slope and then the 15 points, all in hex. The folder
// needs its trailing slash, as the file name is simply appended.
TEST_F(GammaTest, ExampleTableRowsForTheModelCode)
{
    GammaModel g = open(gammaCfg());
    ASSERT_EQ(GammaModel::writeExampleTable(folder.string() + "/"), 0);
    const std::string table = readFile(path("GamEx.ogg"));
    EXPECT_EQ(table.substr(0, 80), "4120 General                   40   8 15 24 45 55 6a 78 87 96 a3 b4 c3 d6 e6 f2\n");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 10);
    EXPECT_EQ(*g.exampleNames(folder.string() + "/"),
              (std::vector<std::string>{"General", "Outdoor", "Indoor", "Lowlight", "Linear"}));
    // The row number counts only rows with the model's own code. Ten rows are written and five
    // match here, so 4 is the last valid one and 5 is refused with a message.
    ASSERT_TRUE(g.applyExampleRow(folder.string() + "/", 4));
    EXPECT_EQ(g.y[15], 0x40u * 64);
    EXPECT_EQ(g.y[14], 0xD0u * 64);
    EXPECT_FALSE(g.applyExampleRow(folder.string() + "/", 5));
    EXPECT_EQ(boxes.texts().back(), "something wrong");

    // The input level line gives this model the other code, so the same table offers its other
    // five rows.
    GammaModel old = open("300 4 0 0\n");
    EXPECT_EQ(old.exampleNames(folder.string() + "/")->size(), 5u);
    ASSERT_TRUE(old.applyExampleRow(folder.string() + "/", 0));
    EXPECT_EQ(old.y[3], 0x38u * 64);
}

// The numbers follow the name wherever its scan stops: a name touching the model code or set off by
// any blank the scan skips.
TEST_F(GammaTest, ExampleRowNamesSetOffByAnyBlank)
{
    // Starts with a blank, which ends the name, then gives the slope 24 and the 15 points.
    const std::string numbers = " 24 4 07 10 28 36 44 52 60 6c 78 8c 9e bb d2 e5\n";
    const struct {
        const char* row;
        const char* name;
    } cases[] = {
        {"4120Touching", "Touching"}, {"4120\vVertical", "Vertical"}, {"4120\fFeed", "Feed"},
        {"4120\rReturn", "Return"},  {"4120 \v Mixed\f", "Mixed"},   {"4120\tTab", "Tab"},
    };
    for (const auto& c : cases) {
        // Adds the row to any failure message with its control characters escaped, so the failing
        // blank can be seen.
        SCOPED_TRACE(testing::PrintToString(std::string(c.row)));
        GammaModel g = open(gammaCfg());
        writeFile("GamEx.ogg", c.row + numbers);
        EXPECT_EQ(*g.exampleNames(folder.string() + "/"), std::vector<std::string>{c.name});
        ASSERT_TRUE(g.applyExampleRow(folder.string() + "/", 0));
        EXPECT_EQ(g.y[15], 0x24u * 64);
        EXPECT_EQ(g.y[0], 0x4u * 64);
        EXPECT_EQ(g.y[14], 0xE5u * 64);
    }
}

// A row needs the slope and 15 points and this one has four numbers. It has to be checked in full
// before anything is stored, or half a curve would remain.
TEST_F(GammaTest, AShortExampleRowIsReported)
{
    GammaModel g = open(gammaCfg());
    writeFile("GamEx.ogg", "4120 Short 40 1 2 3\n");
    g.y.fill(7);
    EXPECT_FALSE(g.applyExampleRow(folder.string() + "/", 0));
    EXPECT_EQ(boxes.texts().back(), "something wrong");
    EXPECT_EQ(g.y[0], 7u) << "nothing changes";
    EXPECT_FALSE(g.exampleNames(path("none") + "/"));
}

}  // namespace
