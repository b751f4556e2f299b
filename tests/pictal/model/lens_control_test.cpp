// The lens correction dialog's reads, steps, writes, presets file and saved register lines.
#include "pictal/model/lens_control.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::LensControl;
using pictal::LensPreset;

// Roles 1 to 6 each get a byte register of their own, 5202 to 5207, while roles 7 to a share
// register 5200 with one bit apiece (masks 1, 2, 4 and 8), so a test can check all four flags as
// one number. The lines under the @@ headings leave a mark in 5210 on a write and in 5211 on a
// read.
constexpr const char* kLensCfg =
    "1 5202 ff 0\n2 5203 ff 0\n3 5204 ff 0\n4 5205 ff 0\n5 5206 ff 0\n 6 5207 ff 0\n"
    "7 5200 1 0\n8 5200 2 0\n9 5200 4 0\na 5200 8 0\n"
    "@@ unused\n@@ Write\n42 5210 2 ff\n@@ Read\n42 5211 3 ff\n";

class LensControlTest : public zt::test::SensorTest {
protected:
    // The config and the presets share the test's folder, so a second open in the same test finds
    // the presets that the first model saved.
    LensControl open(const std::string& text)
    {
        LensControl lens(kSensor, writeFile("lens.cfg", text), folder.string() + "/");
        EXPECT_EQ(lens.readConfig(), 1);
        return lens;
    }
};

TEST_F(LensControlTest, ReadsEveryRoleAndWritesThemBack)
{
    LensControl lens = open(kLensCfg);
    EXPECT_EQ(lens.role(pictal::LensRGain).reg, 0x5207) << "a line beginning with a blank binds too";
    // Each register holds its own low byte, so a role bound to the wrong register shows up as a
    // wrong number.
    for (int r = 0x5202; r <= 0x5207; ++r)
        setReg(r, r & 0xFF);
    setReg(0x5200, 0x0D);  // enable, gain mode, distance mode; no each gain
    lens.readFromSensor();
    EXPECT_EQ(lens.values.xCentre, 0x02);
    EXPECT_EQ(lens.values.rGain, 0x07);
    EXPECT_EQ(lens.values.enable, 1);
    EXPECT_EQ(lens.values.eachGain, 0);
    EXPECT_EQ(lens.values.gainMode, 1);
    EXPECT_EQ(lens.values.distanceMode, 1);
    EXPECT_EQ(reg(0x5211), 3) << "chapter 3 was sent first";

    lens.values.xCentre = 0x1FF;
    lens.values.offset = 0x40;
    lens.values.eachGain = 1;
    lens.values.gainMode = 0;
    lens.writeToSensor();
    EXPECT_EQ(reg(0x5202), 0xFF) << "clamped to the byte register";
    EXPECT_EQ(reg(0x5204), 0x40);
    // 0x0B is 1 + 2 + 8: enable and distance mode as they were read, each gain switched on, gain
    // mode switched off.
    EXPECT_EQ(reg(0x5200), 0x0B);
    EXPECT_EQ(reg(0x5210), 2) << "chapter 2 was sent first";
}

TEST_F(LensControlTest, StepsWriteOneRegisterWithinAByte)
{
    LensControl lens = open(kLensCfg);
    lens.values.xCentre = 0xFF;
    lens.values.yCentre = 0x40;  // typed, not yet written
    // 0x11 differs from the typed 0x40, so a step that wrote every value would show here.
    setReg(0x5203, 0x11);
    lens.step(pictal::LensXCentre, 0);
    EXPECT_EQ(lens.values.xCentre, 0xFF);
    EXPECT_EQ(reg(0x5202), 0xFF);
    EXPECT_EQ(reg(0x5203), 0x11) << "only the stepped register is written";
    lens.values.offset = 0;
    // The offset is already 0 and the step cannot lower it, so only a register write can turn this
    // 9 into 0: a step at the end of the range still writes.
    setReg(0x5204, 9);
    lens.step(pictal::LensOffset, 1);
    EXPECT_EQ(reg(0x5204), 0);
    lens.step(pictal::LensOffset, 5);
    EXPECT_EQ(lens.values.offset, 0);
}

TEST_F(LensControlTest, ModeButtonsWriteTheBitsAndKeepTheValuesInStep)
{
    LensControl lens = open(kLensCfg);
    setReg(0x5200, 0x0C);  // gain and distance mode both set
    lens.readFromSensor();
    lens.setMode(pictal::LensMode::Distance);
    // 0x0C becomes 0x09: the gain bit (4) goes, the distance bit (8) stays, and the enable bit (1)
    // comes on although it was clear before, so choosing a mode also switches the correction on.
    EXPECT_EQ(reg(0x5200), 0x09);
    lens.storePreset("distance");
    EXPECT_EQ(lens.presets[0].distanceMode, 1);
    EXPECT_EQ(lens.presets[0].gainMode, 0);
    EXPECT_EQ(lens.presets[0].enable, 1);
    // With the register cleared, writeToSensor has to build the bits from the values alone.
    setReg(0x5200, 0);
    lens.writeToSensor();
    EXPECT_EQ(reg(0x5200), 0x09) << "the mode as clicked";
    lens.setEnable(false);
    lens.setEachGain(true);
    setReg(0x5200, 0);
    lens.writeToSensor();
    // 0x0A is 2 + 8: each gain on, enable off, distance mode untouched by either call.
    EXPECT_EQ(reg(0x5200), 0x0A);
}

TEST_F(LensControlTest, WithoutAnEachGainBitReadsGiveOneAndNothingIsWritten)
{
    LensControl lens = open("1 5202 ff 0\n8 5200 0 0\n");
    EXPECT_FALSE(lens.hasEachGain());
    // The mark in register 0 would change if a role without a line were written to address 0.
    setReg(0, 0x5A);
    lens.readFromSensor();
    EXPECT_EQ(lens.values.eachGain, 1);
    lens.writeToSensor();
    lens.setMode(pictal::LensMode::Gain);
    lens.setEachGain(false);
    EXPECT_EQ(reg(0), 0x5A) << "roles no line bound write nothing";
    EXPECT_EQ(lens.values.eachGain, 1) << "a sensor without the bit always corrects each gain";
}

TEST_F(LensControlTest, PresetsSurviveTheFileAndTheOldestIsDropped)
{
    LensControl lens = open(kLensCfg);
    lens.loadPresets();
    EXPECT_TRUE(lens.presets.empty());
    // Thirteen stores against room for twelve: each new preset goes to the front, so P0 falls off
    // the back and P12 to P1 remain. The centre equals the number in the name, which lets the
    // check after selectPreset tie a record to its name.
    for (int i = 0; i < 13; ++i) {
        lens.values.xCentre = i;
        lens.storePreset(std::string("P").append(std::to_string(i)));
    }
    ASSERT_EQ(lens.presets.size(), 12u);
    EXPECT_EQ(lens.presetNames.front(), "P12");
    EXPECT_EQ(lens.presetNames.back(), "P1");
    ASSERT_EQ(lens.savePresets(), 0);

    LensControl again = open(kLensCfg);
    again.loadPresets();
    EXPECT_EQ(again.presetNames, lens.presetNames);
    EXPECT_EQ(again.presets, lens.presets);
    ASSERT_TRUE(again.selectPreset(0));
    EXPECT_EQ(again.values.xCentre, 12);
    // Index 12 is one past the last of the twelve presets, and is refused.
    EXPECT_FALSE(again.selectPreset(12));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("LENS4120.icf."), std::string::npos) << "no temporary left";
}

TEST_F(LensControlTest, PresetFileLayout)
{
    LensControl lens = open(kLensCfg);
    ASSERT_EQ(lens.savePresets(), 0);
    // 4 bytes of count, 12 one-byte name lengths and 12 records of ten 4-byte numbers: 4 + 12 +
    // 480 = 496. Unused slots are written too, so the size varies only with the names.
    EXPECT_EQ(std::filesystem::file_size(lens.presetPath()), 496u) << "twelve empty names and records";

    lens.values = LensPreset{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    lens.storePreset("ab");
    ASSERT_EQ(lens.savePresets(), 0);
    const std::string bytes = readFile(lens.presetPath());
    ASSERT_EQ(bytes.size(), 498u);
    // The literal is split before "ab" because the hex escape would otherwise swallow both
    // letters, and the length is given because the text holds zero bytes.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x01\0\0\0\x02" "ab", 7));
    // The records start at 18: 4 bytes of count, 3 for the first name with its length, and 11
    // lengths of empty names.
    EXPECT_EQ(bytes.substr(18, 8), std::string("\x01\0\0\0\x02\0\0\0", 8)) << "records after the names";
}

TEST_F(LensControlTest, ATruncatedPresetFileCountsAsNone)
{
    LensControl lens = open(kLensCfg);
    lens.storePreset("kept");
    ASSERT_EQ(lens.savePresets(), 0);
    const std::string bytes = readFile(lens.presetPath());
    // The missing byte belongs to an unused slot at the end, so the stored preset is still
    // complete in the file, yet the file is refused as a whole. The load also clears the list that
    // was in memory.
    writeFile(pictal::LensControl::kPresetFileName, bytes.substr(0, bytes.size() - 1));
    lens.loadPresets();
    EXPECT_TRUE(lens.presets.empty());
    EXPECT_TRUE(lens.presetNames.empty());
}

TEST_F(LensControlTest, SavedRegisterLines)
{
    LensControl lens = open("1 62 ff 0\n4 64 ff 0\n");
    lens.values.xCentre = 0x80;
    // The low byte of 0x300 is 00, so the ff in the saved line shows that the value is clamped and
    // not cut to its low byte.
    lens.values.globalGain = 0x300;
    ASSERT_EQ(lens.saveRegisterFile(path("lens.dat")), 0);
    EXPECT_EQ(readFile(path("lens.dat")), "60 62 80 ff\n60 64 ff ff\n");
    EXPECT_EQ(lens.saveRegisterFile(path("no/such/folder/lens.dat")), ENOENT);
}

TEST(LensHexEdit, ParsesTheEditsNumber)
{
    EXPECT_EQ(LensControl::parseHex("ff"), 0xFF);
    EXPECT_EQ(LensControl::parseHex(" 40 "), 0x40);
    EXPECT_FALSE(LensControl::parseHex("zz"));
}

}  // namespace
