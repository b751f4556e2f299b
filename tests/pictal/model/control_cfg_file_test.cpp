// Reading control configuration files: sections, line limits, numbers and chapter copies.
#include "pictal/model/control_cfg_file.h"

#include <gtest/gtest.h>

#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::ParseCfgLine;
using pictal::ReadCfgSection;

// Needed only for the temporary files; the line scanners further down work on strings and use
// plain tests.
class CfgFileTest : public zt::test::SensorTest {};

// The carriage returns are stripped and the "@@" line itself is not returned. Comment lines do
// come through, so the caller has to skip them.
TEST_F(CfgFileTest, SectionEndsAtTheFirstAtLineAndAcceptsCrlf)
{
    const auto lines = ReadCfgSection(writeFile("a.cfg", "1 10 ff 0\r\n// note\r\n@@ Mode\r\n2 20 ff 0\r\n"), 511);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"1 10 ff 0", "// note"}));
    EXPECT_FALSE(ReadCfgSection(path("missing.cfg"), 511));
}

TEST_F(CfgFileTest, TheRestOfAnOverLongLineIsDroppedNotReadAsALine)
{
    // The tail "@@" would end the section and "2 3 4 5" would bind if pieces were lines of their own.
    const std::string longLine = "1 10 ff 0" + std::string(600, ' ') + "2 3 4 5";
    // The line has 616 characters and is cut to 511. The next entry must be the following real
    // line, not the 105 characters left over.
    const auto lines = ReadCfgSection(writeFile("long.cfg", longLine + "\n" + "3 30 ff 0\n"), 511);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].size(), 511u);
    EXPECT_EQ((*lines)[1], "3 30 ff 0");
}

// On a case-sensitive file system opening the given name fails, so the reader has to look for a
// name that differs only in case.
TEST_F(CfgFileTest, AFileFoundUnderAnotherCaseIsRead)
{
    writeFile("Sensor.CFG", "1 2 3 4\n");
    EXPECT_TRUE(ReadCfgSection(path("sensor.cfg"), 255));
}

// The second argument is how many fields must be present for a line to count; fields beyond those
// found stay 0. "Gain" is no hex number, so asking for four fields fails there.
TEST(CfgLine, FieldsReadAsHexWithSignsPrefixesAndSaturation)
{
    struct Case {
        const char* text;
        int minFields;
        bool parsed;
        std::uint32_t id;
        std::int32_t a, b, extra;
    } cases[] = {
        {"200 3a f0 Gain", 3, true, 0x200, 0x3A, 0xF0, 0},
        {"200 3a f0 Gain", 4, false, 0, 0, 0, 0},
        {"  0x10 -1 FFFF0000 7", 4, true, 0x10, -1, std::int32_t(0xFFFF0000), 7},
        {"1 123456789abc 0 0", 4, true, 1, -1, 0, 0},
        {"1 2", 3, false, 0, 0, 0, 0},
        {"1,2,3,4", 1, true, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // FFFF0000 keeps its bits and so becomes negative, while a number wider than 32 bits ends
        // as all ones, which reads as -1. In "1,2,3,4" the comma stops the scan after the id.
        const auto line = ParseCfgLine(c.text, c.minFields);
        ASSERT_EQ(line.has_value(), c.parsed) << c.text;
        if (!line)
            continue;
        EXPECT_EQ(line->id, c.id) << c.text;
        EXPECT_EQ(line->a, c.a) << c.text;
        EXPECT_EQ(line->b, c.b) << c.text;
        EXPECT_EQ(line->extra, c.extra) << c.text;
    }
}

// The second argument is how many numbers to step over. One word is taken, and without one the
// label is empty.
TEST(CfgLine, LabelIsTheWordAfterTheNumbersCutTo255)
{
    EXPECT_EQ(pictal::ScanLabel("200 3a f0 Gain extra", 3), "Gain");
    EXPECT_EQ(pictal::ScanLabel("201 3b 8", 3), "");
    EXPECT_EQ(pictal::ScanLabel("200 1 1 " + std::string(300, 'x'), 3).size(), 255u);
}

// The result counts the numbers read before the first thing that isn't one, so "20 x" gives 1.
// Unlike the hex fields, too large a decimal stops at the largest int.
TEST(CfgLine, DecimalNumbersSaturate)
{
    std::int32_t v[3] = {};
    EXPECT_EQ(pictal::ScanDecNumbers("20 -3 99999999999", v, 3), 3);
    EXPECT_EQ(v[0], 20);
    EXPECT_EQ(v[1], -3);
    EXPECT_EQ(v[2], 2147483647);
    EXPECT_EQ(pictal::ScanDecNumbers("20 x", v, 3), 1);
}

// A field's maximum is its mask shifted down to bit 0: f0 gives 15. A zero mask has no lowest bit
// and yields 33, a shift no 32-bit value allows, so its maximum has to be handled apart.
TEST(CfgLine, LowestSetBitAndFieldMaximum)
{
    EXPECT_EQ(pictal::LowestSetBit(0xF0), 4);
    EXPECT_EQ(pictal::LowestSetBit(0), 33);
    EXPECT_EQ(pictal::FieldMaximum(0xF0), 15);
    EXPECT_EQ(pictal::FieldMaximum(0), 0);
    EXPECT_EQ(pictal::FieldMaximum(-1), 2147483647);
}

TEST_F(CfgFileTest, ChapterCopiesKeepPausesAndEveryLineButLeaveOutComments)
{
    std::string text = "1 2 3 4\n@@ first\n42 10 1 ff\nsl 100\n/* 42 11 1 ff\n42 12 1 ff */\n// remark\n"
                       "#42 13 1 ff\n@@ second\n";
    for (int i = 0; i < 200; ++i)
        text += "42 " + std::to_string(i) + " 0 ff\n";
    text += "@@ third\n42 99 9 ff\n";
    const std::string cfg = writeFile("chap.cfg", text);
    EXPECT_EQ(*pictal::ReadChapterLines(cfg, 1),
              (std::vector<std::string>{"42 10 1 ff", "sl 100", "#42 13 1 ff"}));
    EXPECT_EQ(pictal::ReadChapterLines(cfg, 2)->size(), 200u) << "no cap on the lines kept";
    EXPECT_EQ(*pictal::ReadChapterLines(cfg, 0), (std::vector<std::string>{"1 2 3 4"}));
    // A chapter beyond the last one is an empty list, but a file that can't be found gives no list
    // at all.
    EXPECT_TRUE(pictal::ReadChapterLines(cfg, 7)->empty());
    EXPECT_FALSE(pictal::ReadChapterLines(path("none.cfg"), 1));
}

}  // namespace
