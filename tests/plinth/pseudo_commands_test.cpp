// Pseudo device lines and their read side.
#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/plinth/gate_fixture.h"

namespace {

using zt::test::Notice;

using PseudoCommandsTest = zt::test::SensorGateTest;

// Feeds register lines (id, register, value, mask) to SFormatParsing and SFormatParsing2 and
// checks where each one ends up: a word of the ViewerState record, the display block, the
// simulated sensor or a broadcast. A result of 1 says that the line was handled as a pseudo
// command, 0 that the caller still has to send it to the bus. The fixture supplies zeroed local
// blocks, and tests first write the sensor registers whose change they want to see. The last test
// covers the read side, which accepts fewer ids.
TEST(FakeHextoDecTest, HexDigitsReadAsDecimal)
{
    // Digits are taken from the highest one down and reading stops at the first that is not
    // decimal: 0x12A4 gives 12, 0x1E0 gives 1, 0xABC gives 0. As -1 is all F digits, it gives 0
    // too.
    struct Case {
        int n, expected;
    } cases[] = {
        {0x640, 640}, {0x480, 480}, {0x280, 280}, {0x1E0, 1}, {0xABC, 0}, {0, 0},
        {-1, 0},      {int(0x99999999), 99999999}, {0x12A4, 12}, {0x7, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FakeHextoDec(c.n), c.expected) << std::hex << c.n;
}

TEST_F(PseudoCommandsTest, FormatAndSizeLinesStoreTheirWords)
{
    // For id 0x100 the mask field carries data. With register 0x98, mask 0x83 puts its low four
    // bits (3) in word 129 and bit 7 (1) in word 132; 0x7F gives 0xF and 0. With register 0x99 the
    // value is the width and the mask the height. Id 0x102 stores the value unchanged in the word
    // numbered by the register.
    struct Case {
        int id, reg, value, mask;
        std::vector<std::pair<int, int>> words;  // word, value
    } cases[] = {
        {0x99, 0x640, 0x480, 0xFFFF, {{130, 640}, {131, 480}}},
        {0x99, 0x280, 0x1E0, 0xFFFF, {{130, 280}, {131, 1}}},
        {0x98, 5, 0, 0xFFFF, {{128, 5}}},
        {0x100, 0x98, 5, 0x83, {{128, 5}, {129, 3}, {132, 1}}},
        {0x100, 0x98, 2, 0x7F, {{128, 2}, {129, 0xF}, {132, 0}}},
        {0x100, 0x99, 0x320, 0x240, {{130, 320}, {131, 240}}},
        {0x100, 0x96, 4, 0, {{144, 4}}},
        {0x102, 300, -5, 0, {{300, -5}}},
    };
    for (const auto& c : cases) {
        // Filled with -1 so that a stored 0, as in word 132, differs from a word left alone.
        state.fill(-1);
        EXPECT_EQ(SFormatParsing(c.id, c.reg, c.value, c.mask), 1) << std::hex << c.id << " " << c.reg;
        for (const auto& [word, value] : c.words)
            EXPECT_EQ(state[word], value) << std::hex << c.id << " " << c.reg << " word " << std::dec << word;
    }
}

TEST_F(PseudoCommandsTest, SizeLinePostsTheSizeNotice)
{
    clearNotices();
    SFormatParsing(0x99, 0x640, 0x480, 0xFFFF);
    // The height is in the upper half and the width in the lower: 0x01E0 is 480, 0x0280 is 640.
    EXPECT_EQ(notices(vcam), (std::vector<Notice>{{vcam, 16, 0x01E00280}}));
    clearNotices();
    // The second variant stores the same words but posts no notice.
    EXPECT_EQ(SFormatParsing2(0x99, 0x640, 0x480, 0xFFFF, 4), 1);
    EXPECT_EQ(state[130], 640);
    EXPECT_TRUE(notices(vcam).empty());
}

TEST_F(PseudoCommandsTest, LinesThatAreNoPseudoCommand)
{
    struct Case {
        int id, reg, value;
    } cases[] = {{0x100, 0x55, 1}, {0x100, 1, 1}, {0x42, 0x10, 1}, {0x103, 8, 1}, {0x89, 0, 1}, {0x101, 0x98, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SFormatParsing(c.id, c.reg, c.value, 0xFFFF), 0) << std::hex << c.id << " " << c.reg;
        EXPECT_EQ(SFormatParsing2(c.id, c.reg, c.value, 0xFFFF, 4), 0) << std::hex << c.id << " " << c.reg;
    }
    // The record starts as zeros, so this shows that no refused line stored anything.
    for (std::int32_t word : state)
        ASSERT_EQ(word, 0);
    EXPECT_EQ(WriteRBUSMP(0x100, 0x55, 1, 0xFFFF), 1);  // the caller sends it to the bus
    EXPECT_EQ(sensor->read(0x100, 0x55), 1);
}

TEST_F(PseudoCommandsTest, DriverControlLines)
{
    sensor->write(0x88, 0x13, 1);  // 8-bit addresses
    EXPECT_EQ(SFormatParsing(0x88, 0x13, 1, 0xFF), 1);
    EXPECT_EQ(sensor->addressBits(), 8);
    EXPECT_EQ(SFormatParsing(0x88, 0x13, 2, 0xFF), 1);
    EXPECT_EQ(sensor->addressBits(), 16);

    EXPECT_EQ(SFormatParsing(0x88, 0x0F, 5, 0xFF), 1);
    EXPECT_EQ(sensor->read(0x88, 0x0F), 5);
    // Values 0 and 0x1D are handled without reaching the register, which keeps the 5 written
    // before.
    EXPECT_EQ(SFormatParsing(0x88, 0x0F, 0, 0xFF), 1);
    EXPECT_EQ(SFormatParsing(0x88, 0x0F, 0x1D, 0xFF), 1);
    EXPECT_EQ(sensor->read(0x88, 0x0F), 5);
    EXPECT_EQ(SFormatParsing(0x88, 0x0F, 0x1F, 0xFF), 1);  // driver reset
    EXPECT_EQ(sensor->read(0x88, 0x0F), 0x08);

    EXPECT_EQ(SFormatParsing(0x88, 0, 0x60, 0xFF), 1);
    EXPECT_EQ(sensor->currentId(), 0x60);
    // These registers are swallowed: the line counts as handled, but nothing is written.
    for (const int reg : {0x1B, 0xF0, 0xF1, 0xFE})
        EXPECT_EQ(SFormatParsing(0x88, reg, 9, 0xFF), 1);
    for (const int reg : {0x1B, 0xF0, 0xF1, 0xFE})
        EXPECT_EQ(sensor->read(0x88, reg), 0) << std::hex << reg;
    sensor->write(0x88, 0x30, 0xA5);
    // The value is used in place, not shifted: 0xA5 keeps its low digit 5 and takes the 0x10 that
    // mask 0xF0 leaves of 0x12, which makes 0x15.
    EXPECT_EQ(SFormatParsing(0x88, 0x30, 0x12, 0xF0), 1);  // masked driver write
    EXPECT_EQ(sensor->read(0x88, 0x30), 0x15);
    // Id 0x188 reaches the same driver registers as 0x88.
    EXPECT_EQ(SFormatParsing(0x188, 0x31, 0x77, 0xFFFF), 1);
    EXPECT_EQ(sensor->read(0x88, 0x31), 0x77);
}

TEST_F(PseudoCommandsTest, PlainDriverModeWritesEveryDriverLine)
{
    // Mode 3 writes the 0x1F itself, where mode 4 below takes it as a reset.
    EXPECT_EQ(SFormatParsing2(0x88, 0x0F, 0x1F, 0xFF, 3), 1);
    EXPECT_EQ(sensor->read(0x88, 0x0F), 0x1F);
    EXPECT_EQ(SFormatParsing2(0x88, 0x1B, 4, 0xFF, 3), 1);
    EXPECT_EQ(sensor->read(0x88, 0x1B), 4);
    EXPECT_EQ(SFormatParsing2(0x88, 0x0F, 0x1F, 0xFF, 4), 1);  // other modes keep the table
    EXPECT_EQ(sensor->read(0x88, 0x0F), 0x08);
}

TEST_F(PseudoCommandsTest, SizeCommandMarksTheDisplayBlockInTheReadBackVariant)
{
    display[0] = 4;
    EXPECT_EQ(SFormatParsing(0x100, 0x99, 0x640, 0x480), 1);
    EXPECT_EQ(display[0], 4);
    EXPECT_EQ(SFormatParsing2(0x100, 0x99, 0x640, 0x480, 4), 1);
    EXPECT_EQ(display[0], 5);
    EXPECT_EQ(state[131], 480);

    plinth::setDisplayLinkBlock(nullptr);  // no display block: skipped
    EXPECT_EQ(SFormatParsing2(0x100, 0x99, 0x320, 0x240, 4), 1);
    EXPECT_EQ(state[130], 320);
}

TEST_F(PseudoCommandsTest, DriverCommands)
{
    EXPECT_EQ(SFormatParsing(0x100, 0, 0x30, 0), 1);
    EXPECT_EQ(sensor->currentId(), 0x30);
    // A value other than the reset value 0x08, so that the reset can be seen.
    sensor->write(0x88, 0x0F, 3);
    EXPECT_EQ(SFormatParsing(0x100, 0x12, 0, 0), 1);
    EXPECT_EQ(sensor->read(0x88, 0x0F), 0x08);
    EXPECT_EQ(SFormatParsing(0x100, 0x97, 5, 5), 1);
    const std::uint32_t start = platform::tickCount();
    // Register 6 waits for as many milliseconds as the value says.
    EXPECT_EQ(SFormatParsing(0x100, 6, 60, 0), 1);
    EXPECT_GE(int(platform::tickCount() - start), 60);
}

TEST_F(PseudoCommandsTest, ReadSideHandlesVirtualAndRawDriverIdsOnly)
{
    sensor->write(0x88, 0x40, 0xA5);
    int out = 12345;
    // Unlike a masked write, a masked read is shifted down: 0xA5 under 0xF0 gives 0xA, not 0xA0.
    EXPECT_EQ(SFormatReadParsing(0x188, 0x40, &out, 0xF0), 1);
    EXPECT_EQ(out, 0xA);
    // An id that is not handled must leave the caller's variable as it was.
    for (const int id : {0x99, 0x98, 0x100, 0x88, 0x42}) {
        out = 12345;
        EXPECT_EQ(SFormatReadParsing(id, 0x40, &out, 0xFFFF), 0) << std::hex << id;
        EXPECT_EQ(out, 12345);
    }
    // Without a broker a virtual register reads 0 and still counts as handled.
    EXPECT_EQ(SFormatReadParsing(0x103, 0x40, &out, 0xFFFF), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(ReadRBUSMP(0x188, 0x40, 0xFFFF), 0xA5);
    // A caller without a place for the value still gets the answer whether the id is handled.
    for (const int id : {0x102, 0x103, 0x188, 0x42})
        EXPECT_EQ(SFormatReadParsing(id, 0x40, nullptr, 0xFFFF), id == 0x42 ? 0 : 1) << std::hex << id;
}

}  // namespace
