// The colour matrix model: packing, register access on the simulated sensor and the calculations.
#include "pictal/model/colour_matrix_model.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::ColourMatrixModel;
using pictal::MatrixRows;
using Coefficients = std::array<int, 9>;

// The result for the neutral setting at scale 128. The luma row sums to 128 and both chroma rows
// to 0, so grey input gives no chroma. Entries 3, 4, 7 and 8 are negative, which the sign word
// tests rely on.
constexpr Coefficients kCalRgb = {38, 76, 14, -38, -76, 114, 90, -76, -14};

// Nine coefficient registers with sign positions 0..8, the sign word's low byte and bit 8, an extra
// register; chapters 1 and 2 are copied by "Save to File", 2 and 3 sent around single accesses.
constexpr const char* kMatrixCfg =
    "0 5300 ff 0\n1 5301 ff 1\n2 5302 ff 2\n3 5303 ff 3\n4 5304 ff 4\n5 5305 ff 5\n6 5306 ff 6\n"
    "7 5307 ff 7\n8 5308 ff 8\n9 5309 ff 0\na 530a 10 0\nb 530b ff 0\n10 530c 1 0\n11 530c 2 0\n"
    "@@ Save head\n42 5310 1 ff\n// not copied\n42 5311 1 ff\n@@ Save tail and read\n42 5312 2 ff\n"
    "42 5313 2 ff\n@@ Write\n42 5314 3 ff\n";

// Used by the tests that need files or registers; the pure calculations below build a model
// directly and set its fields.
class MatrixTest : public zt::test::SensorTest {
protected:
    // Every call writes the same matrix.cfg, so a later open replaces the text on disk. A model
    // opened earlier keeps the table it has already read.
    ColourMatrixModel open(const std::string& text)
    {
        ColourMatrixModel m(kSensor, writeFile("matrix.cfg", text));
        EXPECT_EQ(m.readConfig(), 1);
        return m;
    }
};

// Both row formats share the luma row. In YCbCr the chroma rows are scaled down until their
// largest coefficient is 64, and each entry becomes an integer on its own, so the Cb row sums to
// -1 and not exactly 0.
TEST(ColourMatrixCalculation, MatrixCalOfTheNeutralSetting)
{
    ColourMatrixModel m(0x42, "");
    m.rows = MatrixRows::Rgb;
    m.calculateMatrix();
    EXPECT_EQ(m.c, kCalRgb);
    m.rows = MatrixRows::YCbCr;
    m.calculateMatrix();
    EXPECT_EQ(m.c, (Coefficients{38, 76, 14, -22, -43, 64, 64, -54, -10}));
}

// A quarter turn maps each chroma axis onto the other and flips one sign: the first chroma row
// becomes minus the second row of a, the second becomes the first.
TEST(ColourMatrixCalculation, HueNinetySwapsTheChromaRows)
{
    ColourMatrixModel m(0x42, "");
    m.rows = MatrixRows::Rgb;
    // At this scale one integer step is about 1e-6, below the 1e-5 tolerance, so rounding can't
    // hide a wrong angle. The limit is raised along with it, or the coefficients would be cut.
    m.scale = 1 << 20;
    m.limit = 1 << 30;
    m.hue = 90;
    m.calculateMatrix();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.c[3 + i] / double(m.scale), -m.a[6 + i], 1e-5);
        EXPECT_NEAR(m.c[6 + i] / double(m.scale), m.a[3 + i], 1e-5);
    }
}

// At gain 0 all nine entries are 0.333, so the three inputs weigh the same in each row. At gain 2
// the distance from the identity doubles: 1 + 2 x (1.5 - 1) = 2.0 on the diagonal and 2 x -0.3 =
// -0.6 beside it.
TEST(ColourMatrixCalculation, SignedModeGainBlendsTheCorrection)
{
    ColourMatrixModel m(ColourMatrixModel::kSignedDevice, "");
    m.cc = {1.5, -0.3, -0.2, -0.1, 1.2, -0.1, 0, -0.5, 1.5};
    m.globalGain = 0;
    for (double e : m.buildCorrection())
        EXPECT_DOUBLE_EQ(e, 0.333);
    m.globalGain = 2;
    const pictal::Matrix3 t = m.buildCorrection();
    EXPECT_DOUBLE_EQ(t[0], 2.0);
    EXPECT_DOUBLE_EQ(t[1], -0.6);
    EXPECT_DOUBLE_EQ(t[8], 2.0);
    // The mode follows from the device field at the time of the call, so changing the field on a
    // live model is enough to switch.
    m.device = 0x42;
    EXPECT_EQ(m.buildCorrection(), m.cc) << "sensor mode takes the edits as they are";
}

// For a sensor the registers hold magnitudes, and the signs travel apart from them in a nine-bit
// word: the low byte in v[9], the ninth bit in v[10].
TEST(ColourMatrixPacking, MagnitudesAndTheSignWord)
{
    ColourMatrixModel m(0x42, "");
    // The ninth sign bit is stored as this entry's mask value, so without a mask it could not be
    // represented.
    m.main[10].mask = 0x10;
    for (int i = 0; i < 9; ++i)
        m.signPosition[i] = std::uint8_t(i);
    m.c = kCalRgb;
    m.packSigns();
    EXPECT_EQ((std::array<std::int32_t, 9>{m.v[0], m.v[1], m.v[2], m.v[3], m.v[4], m.v[5], m.v[6], m.v[7], m.v[8]}),
              (std::array<std::int32_t, 9>{38, 76, 14, 38, 76, 114, 90, 76, 14}));
    // Coefficients 3, 4, 7 and 8 are negative, which sets those bits and gives 0x198. The low byte
    // 0x98 stays here, and bit 8 turns into 0x10 in the next entry.
    EXPECT_EQ(m.v[9], 0x98);
    EXPECT_EQ(m.v[10], 0x10);
    // Cleared so that the comparison below can only succeed if unpackSigns rebuilds the values
    // from v.
    m.c.fill(0);
    m.unpackSigns();
    EXPECT_EQ(m.c, kCalRgb);
}

// Position 255 marks a coefficient that has no bit in the sign word. Such a coefficient loses its
// sign when packed, and coefficient 0 decides the bits nobody claims.
TEST(ColourMatrixPacking, LimitsUnclaimedPositionsAndSignedMode)
{
    ColourMatrixModel m(0x42, "");
    m.main[10].mask = 0x10;
    // 300 is cut to 255. Only -2 owns a sign bit, bit 1, which gives 0x02; the sign of -9 has
    // nowhere to go.
    m.c = {300, -2, -9, 0, 0, 0, 0, 0, 0};
    m.signPosition = {0, 1, 255, 255, 255, 255, 255, 255, 255};
    m.packSigns();
    EXPECT_EQ(m.v[0], 255);
    EXPECT_EQ(m.v[9], 0x02) << "positions no coefficient claims carry coefficient 0's sign (+)";
    EXPECT_EQ(m.v[10], 0);
    // With coefficient 0 negative its own bit 0 and all unclaimed bits are set. Bit 1 is still set
    // by -2, so the low byte is full.
    m.c[0] = -5;
    m.packSigns();
    EXPECT_EQ(m.v[9], 0xFF);
    EXPECT_EQ(m.v[10], 0x10) << "bit 8 set gives entry 10's mask";
    m.unpackSigns();
    EXPECT_EQ(m.c[0], -5);
    EXPECT_EQ(m.c[2], 9) << "a coefficient without a sign position reads back positive";

    // In signed mode the entry carries the sign itself, and the limit works in both directions.
    m.device = ColourMatrixModel::kSignedDevice;
    m.c[0] = -300;
    m.packSigns();
    EXPECT_EQ(m.v[0], -255);
}

// A level counts from 200 in steps of 50: 512 gives 312 / 50 = 6.24, 0 gives -4.0 and 200 changes
// nothing.
TEST(ColourMatrixAdjust, LevelsAndSteps)
{
    EXPECT_DOUBLE_EQ((*ColourMatrixModel::levelDelta(0, 200, 0, 0, 0))[0], 0.0);
    EXPECT_DOUBLE_EQ((*ColourMatrixModel::levelDelta(3, 512, 0, 0, 0))[1], 6.24);
    EXPECT_DOUBLE_EQ((*ColourMatrixModel::levelDelta(5, 0, 0, 0, 0))[2], -4.0);
    // With a black customer colour there is no delta to give, so the result is empty and a caller
    // has to check it before use.
    EXPECT_FALSE(ColourMatrixModel::levelDelta(6, 300, 0, 0, 0));
    const auto customer = *ColourMatrixModel::levelDelta(6, 250, 100, 100, 200);
    EXPECT_DOUBLE_EQ(customer[2], 0.5);

    ColourMatrixModel m(0x42, "");
    m.rows = MatrixRows::Rgb;
    m.q = pictal::kIdentity3;
    // Raising the diagonal by 0.5 takes 0.25 from each neighbour, so the row still sums to 1. At
    // scale 128 the row becomes 192, -32, -32, which again adds up to 128.
    m.adjustCorrection(0.5, 0, 0);
    EXPECT_DOUBLE_EQ(m.d[0], 1.5);
    EXPECT_DOUBLE_EQ(m.d[1], -0.25);
    EXPECT_EQ(m.c, (Coefficients{192, -32, -32, 0, 128, 0, 0, 0, 128})) << "row sums kept, truncated";
}

// Converting a double that does not fit into an int is undefined in C++, so the limits have to be
// applied before the conversion. Infinite or huge results go to the nearest int and NaN to 0.
TEST(ColourMatrixAdjust, HugeGainsSaturate)
{
    ColourMatrixModel m(0x42, "");
    m.c = {0, 0, 0, 100, -100, 1, 0, 0, 0};
    m.uGain = 1e300;
    m.localGain();
    EXPECT_EQ(m.c[3], 2147483647);
    EXPECT_EQ(m.c[4], -2147483647 - 1);
    // The earlier gain has already pushed c[5] to the top of the range, so the 0 below comes from
    // the NaN and not from a value left alone.
    m.uGain = std::nan("");
    m.localGain();
    EXPECT_EQ(m.c[5], 0);
    m.rows = MatrixRows::Rgb;
    m.q.fill(1e200);
    m.adjustCorrection(0, 0, 0);
    EXPECT_EQ(m.c[0], 2147483647);
}

// The first argument says how often each component is divided by ten: once turns 1234, 50, 9 into
// 123, 5, 0. Zero and negative counts leave the colour unchanged, and a huge count must end
// quickly with zeros.
TEST(ColourMatrixCustomer, TheExponentCountIsCapped)
{
    EXPECT_EQ(ColourMatrixModel::customerColour(1, 1234, 50, 9), (std::array<int, 3>{123, 5, 0}));
    EXPECT_EQ(ColourMatrixModel::customerColour(0, 7, 8, 9), (std::array<int, 3>{7, 8, 9}));
    EXPECT_EQ(ColourMatrixModel::customerColour(-3, 7, 8, 9), (std::array<int, 3>{7, 8, 9}));
    EXPECT_EQ(ColourMatrixModel::customerColour(2147483647, 2147483647, 1, 1), (std::array<int, 3>{0, 0, 0}));
}

// Ids and registers are hex, but the preset fractions are decimal. Ids from 20 fill the cc
// overrides, from 30 the YUV ones and from 40 the b values, so "20 3 2" stores 1.5 and "42 1 4"
// stores 0.25.
TEST_F(MatrixTest, ConfigurationResetsAndFillsTheTable)
{
    ColourMatrixModel m = open("0 5300 ff 3\n101 5341 ff 0\n18 40 0 0\n20 3 2\n34 -1 0\n42 1 4\n701 3ff 0 0\n"
                               "900 0 0 0\n901 5350 ff 0\n902 5351 ff 0\n8ff 0 0 0\nc 9999 ff 0\n");
    EXPECT_EQ(m.main[0].reg, 0x5300);
    EXPECT_EQ(m.signPosition[0], 3);
    EXPECT_EQ(m.signPosition[1], 255);
    // Id 101 gives coefficient 1 only a low-byte register. That turns on 16-bit access but does
    // not count as configuring the coefficient.
    EXPECT_FALSE(m.main[1].configured());
    EXPECT_TRUE(m.sixteenBit);
    EXPECT_EQ(m.limit, 0x3FF) << "0x701 after the low-byte line sets M";
    EXPECT_EQ(m.scale, 0x40);
    EXPECT_DOUBLE_EQ(*m.ccPresetOverride[0], 1.5);
    EXPECT_DOUBLE_EQ(*m.yuvPresetOverride[4], -1.0) << "a zero denominator divides by 1";
    EXPECT_DOUBLE_EQ(m.b[2], 0.25);
    EXPECT_TRUE(m.indirect);
    EXPECT_EQ(m.indexPort.reg, 0x5350);
    EXPECT_TRUE(m.debugMode);

    // The same model reads again, and the matrix table is reset each time. The white-balance
    // control differs here, as it keeps the bindings a later file does not name.
    writeFile("matrix.cfg", "1 5301 ff 1\n");
    ASSERT_EQ(m.readConfig(), 1);
    EXPECT_FALSE(m.main[0].configured()) << "every read starts from an empty table";
    EXPECT_FALSE(m.sixteenBit);
    EXPECT_EQ(m.limit, 255);
    EXPECT_FALSE(m.indirect);
}

// "%x %d %d": the numerator is read where the id ends, whatever blank or sign follows it.
TEST_F(MatrixTest, PresetOverridesReadTheFractionRightAfterTheId)
{
    // Vertical tab, form feed and tab all separate fields, and in "21+5 4" the plus sign alone
    // ends the hex id. A parser that expects one space would misplace these numerators.
    ColourMatrixModel m = open("20\v3 2\n21+5 4\n32\f-1 2\n40\t\t1 8\n");
    EXPECT_DOUBLE_EQ(*m.ccPresetOverride[0], 1.5);
    EXPECT_DOUBLE_EQ(*m.ccPresetOverride[1], 1.25);
    EXPECT_DOUBLE_EQ(*m.yuvPresetOverride[2], -0.5);
    EXPECT_DOUBLE_EQ(m.b[0], 0.125);
}

// After a failed read the model stays usable: writes skip entries without a register, and reads
// set their coefficients to 0.
TEST_F(MatrixTest, AMissingConfigurationLeavesAnEmptyTable)
{
    ColourMatrixModel m(kSensor, path("none.cfg"));
    EXPECT_EQ(m.readConfig(), 0);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Can not find CFG file"}));
    // An entry without configuration has no address of its own, so a stray write would show in
    // register 0.
    setReg(0, 0x66);
    m.c = kCalRgb;
    m.rbusWrite();
    EXPECT_EQ(reg(0), 0x66) << "unconfigured entries are not written";
    m.rbusRead();
    EXPECT_EQ(m.c, Coefficients{});
}

// The registers end up with magnitudes, so -38 is stored as 38 and its sign sits in the two sign
// registers.
TEST_F(MatrixTest, WritesTheMatrixToTheSensorAndReadsItBack)
{
    ColourMatrixModel m = open(kMatrixCfg);
    // The bits outside entry 10's mask start partly set, so the result shows that the write
    // changes only the masked bit.
    setReg(0x530a, 0xE0);
    setReg(0x530b, 0x77);
    m.c = kCalRgb;
    m.rbusWrite();
    EXPECT_EQ(reg(0x5303), 38);
    EXPECT_EQ(reg(0x5305), 114);
    EXPECT_EQ(reg(0x5309), 0x98);
    EXPECT_EQ(reg(0x530a), 0xF0) << "bit 8 of the sign word as entry 10's bit, the rest kept";
    EXPECT_EQ(reg(0x530b), 0x77) << "entry 11 is never written";
    EXPECT_EQ(reg(0x5314), 3) << "chapter 3 before the writes";

    // A fresh model has no coefficients of its own, so a match proves that they came from the
    // registers.
    ColourMatrixModel again = open(kMatrixCfg);
    again.rbusRead();
    EXPECT_EQ(again.c, kCalRgb);
    EXPECT_EQ(again.v[11], 0x77);
    EXPECT_EQ(reg(0x5312), 2) << "chapter 2 before the reads";
}

// In 16-bit mode id 0 names the high-byte register and id 100 the low-byte one, so 0x1234 is split
// into 0x12 and 0x34.
TEST_F(MatrixTest, SixteenBitAndIndirectAccess)
{
    ColourMatrixModel wide = open("0 5320 ff 0\n100 5321 ff 0\n");
    wide.v[0] = 0x1234;
    wide.writeMatrixRegisters();
    EXPECT_EQ(reg(0x5320), 0x12);
    EXPECT_EQ(reg(0x5321), 0x34);
    wide.v[0] = 0;
    wide.readMatrixRegisters();
    EXPECT_EQ(wide.v[0], 0x1234);

    // With id 900 the coefficient's register number is no longer a bus address. It is written to
    // the index port, and the value then passes through the data port.
    ColourMatrixModel indirect = open("0 21 ff 0\n900 0 0 0\n901 5330 ff 0\n902 5331 ff 0\n");
    indirect.v[0] = 0x55;
    indirect.writeMatrixRegisters();
    EXPECT_EQ(reg(0x5330), 0x21) << "the index port names the register";
    EXPECT_EQ(reg(0x5331), 0x55) << "the data port carries the value";
    EXPECT_EQ(indirect.readCoefficientRegister(0x21, 0xFF), 0x55);
}

// Both switches share one register, each with its own mask. Starting from 80, bits 0 and 1 give
// 83, and switching the doubler off leaves 81.
TEST_F(MatrixTest, SwitchesWriteTheirBitsOnlyWhenConfigured)
{
    ColourMatrixModel m = open(kMatrixCfg);
    setReg(0x530c, 0x80);
    m.writeSwitch(m.colourMatrixOn, true);
    m.writeSwitch(m.doublerOn, true);
    EXPECT_EQ(reg(0x530c), 0x83);
    m.writeSwitch(m.doublerOn, false);
    EXPECT_EQ(reg(0x530c), 0x81);
    setReg(0, 0x12);
    m.writeSwitch(ColourMatrixModel::Entry{}, true);
    EXPECT_EQ(reg(0), 0x12);
}

// Device 102 selects signed mode, where the ids point to virtual registers. These hold negative
// numbers directly, so no sign word is involved, and -300 is still limited to -255.
TEST_F(MatrixTest, SignedModeWritesSignedVirtualRegisters)
{
    ColourMatrixModel m = open("700 102 0 0\n0 120 ffff 0\n4 124 ffff 0\n");
    ASSERT_TRUE(m.signedMode());
    m.c = {-300, 0, 0, 0, 40, 0, 0, 0, 0};
    m.rbusWrite();
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0x120, 0xFFFF), -255);
    m.c.fill(0);
    m.rbusRead();
    EXPECT_EQ(m.c[0], -255);
    EXPECT_EQ(m.c[4], 40);
}

// This runs the calculation backwards. kCalRgb belongs to the neutral setting, so the solution
// must be the identity, but only roughly because the coefficients are rounded to integers.
TEST_F(MatrixTest, DerivationReturnsTheCorrectionBehindTheCoefficients)
{
    ColourMatrixModel m = open(kMatrixCfg);
    m.rows = MatrixRows::Rgb;
    m.c = kCalRgb;
    ASSERT_TRUE(m.deriveCorrection(path("cmat.tmp")));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.q[i], pictal::kIdentity3[i], 0.05) << i;
    EXPECT_EQ(m.cc, m.q);
    const auto written = pictal::ReadCorrectionFile(path("cmat.tmp"));
    ASSERT_TRUE(written);
    // The tolerance matches the six decimals a correction file keeps.
    EXPECT_NEAR((*written)[4], m.q[4], 1e-6);

    // A path whose folder does not exist makes the file step fail, which is reported both by the
    // result and by a message.
    EXPECT_FALSE(m.deriveCorrection(path("no/folder/cmat.tmp")));
    EXPECT_EQ(boxes.texts().back(), "Can not find '" + path("no/folder/cmat.tmp") + "' file\nNo such file or directory.");
}

// The saved file is a plain list of register writes: the commands of chapter 1, one line for each
// of the 12 configured entries, then the commands of chapter 2.
TEST_F(MatrixTest, SaveToFileThenLoadRestoresEveryCoefficient)
{
    ColourMatrixModel m = open(kMatrixCfg);
    m.c = kCalRgb;
    // Makes coefficient 0 negative, so its sign bit takes part as well; in kCalRgb that
    // coefficient is positive.
    m.c[0] = -7;
    ASSERT_EQ(m.saveRegisterFile(path("saved.dat")), 0);
    const std::string text = readFile(path("saved.dat"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 12 + 2);
    EXPECT_EQ(text.substr(0, 25), "42 5310 1 ff\n42 5311 1 ff");
    // The coefficient's line carries the magnitude only; the minus sign of -7 must come back
    // through the sign entries.
    EXPECT_NE(text.find("42 5300 7 ff\n"), std::string::npos);

    ColourMatrixModel loaded = open(kMatrixCfg);
    ASSERT_TRUE(loaded.loadRegisterFile(path("saved.dat")));
    EXPECT_EQ(loaded.c, m.c);
    EXPECT_FALSE(loaded.loadRegisterFile(path("none.dat")));
}

// restoreOriginal is static and works from the file alone. It changes the sensor and not the
// model, so the coefficients have to be read back afterwards.
TEST_F(MatrixTest, OriginalSendsTheSavedRegistersOrSaysItCannot)
{
    ColourMatrixModel m = open(kMatrixCfg);
    EXPECT_FALSE(ColourMatrixModel::restoreOriginal(path("matori.tmp")));
    EXPECT_EQ(boxes.texts().back(), "Can't find '" + path("matori.tmp") + "' file");

    m.c = kCalRgb;
    m.rbusWrite();
    ASSERT_EQ(m.saveRegisterFile(path("matori.tmp")), 0);
    // Different values go to the sensor first; otherwise the registers would still match without
    // the restore doing anything.
    m.c.fill(1);
    m.rbusWrite();
    ASSERT_EQ(reg(0x5300), 1);
    EXPECT_TRUE(ColourMatrixModel::restoreOriginal(path("matori.tmp")));
    m.rbusRead();
    EXPECT_EQ(m.c, kCalRgb);
}

// The text keeps six decimals. None of these values has more, so reading them back gives exactly
// the same doubles. A NaN or fewer than nine numbers makes the whole file invalid.
TEST_F(MatrixTest, CorrectionFilesRoundTripAndRefuseBadValues)
{
    const pictal::Matrix3 m = {1.780214, -0.96883, 0.188617, -0.7987, 1.790752, 0.007949, -0.67645, -1.60901,
                               3.285467};
    const std::string text = pictal::CorrectionFileText(m);
    EXPECT_EQ(text.substr(0, 31), "1.780214 -0.968830 0.188617\n-0.");
    writeFile("cc.txt", text);
    EXPECT_EQ(*pictal::ReadCorrectionFile(path("cc.txt")), m);
    writeFile("nan.txt", "1 0 0\n0 nan 0\n0 0 1\n");
    EXPECT_FALSE(pictal::ReadCorrectionFile(path("nan.txt")));
    writeFile("short.txt", "1 0 0\n0 1 0\n");
    EXPECT_FALSE(pictal::ReadCorrectionFile(path("short.txt")));
}

// Swatch 0 puts the level into red only, and swatch 4 into red and blue; levels are limited to 0
// to 255. Swatch 6 starts from the customer colour and uses the level to scale its chroma.
TEST(ColourMatrixSwatches, LevelsAndTheCustomerChroma)
{
    using pictal::ColourMatrixModel;
    EXPECT_EQ(ColourMatrixModel::swatchColour(0, 300, {}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(ColourMatrixModel::swatchColour(4, 100, {}), (std::array<int, 3>{100, 0, 100}));
    EXPECT_EQ(ColourMatrixModel::swatchColour(5, -4, {}), (std::array<int, 3>{0, 0, 0}));
    // 200 is the neutral level, so the customer colour comes back unchanged.
    EXPECT_EQ(ColourMatrixModel::swatchColour(6, 200, {200, 200, 200}), (std::array<int, 3>{200, 200, 200}));
    const auto grey = ColourMatrixModel::swatchColour(6, 0, {255, 0, 0});
    EXPECT_EQ(grey[0], grey[1]) << "level 0 takes the chroma away";
    EXPECT_EQ(grey[1], grey[2]);
    EXPECT_GT(grey[0], 0);
    const auto red = ColourMatrixModel::swatchColour(6, 200, {255, 0, 0});
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 40);
    // The customer components are out of range on both sides here, so the chroma arithmetic has to
    // cope with them and still end in valid bytes.
    const auto huge = ColourMatrixModel::swatchColour(6, 512, {0x7FFFFFFF, -5, 0x7FFFFFFF});
    for (int c : huge)
        EXPECT_TRUE(c >= 0 && c <= 255);
}

}  // namespace
