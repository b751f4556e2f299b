// The register check model: chapters, comparisons under the line's mask, listing and the banner.
#include "pictal/model/register_check.h"

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::RegisterCheck;

// Each test puts known values into the simulated sensor's registers, writes a short check file to
// the fixture's folder and runs checkFile on it. In these files lines starting 43 or 61 compare a
// register, while 42 and 10 write one. Results are then read from the model's lines and
// differences, from the registers or from the recorded message boxes.
class RegisterCheckTest : public zt::test::SensorTest {};

const std::vector<std::string> kPerfect = {std::string(21, '%'), "%        The Setting is Perfect!!        %",
                                           std::string(21, '%')};

TEST_F(RegisterCheckTest, MatchingReadsGiveOnlyTheBanner)
{
    setReg(0x5700, 0x12);
    RegisterCheck check(kSensor);
    // 0x5701 is not set here, so its match relies on the simulated register starting at 0.
    EXPECT_EQ(check.checkFile(writeFile("ok.txt", "43 5700 12 ff\n43 5701 0\n"), 0, 0), 1);
    EXPECT_EQ(check.lines, kPerfect);
}

TEST_F(RegisterCheckTest, ADifferenceIsListedWithTheTextAfterIt)
{
    setReg(0x5700, 0x10);
    setReg(0x5701, 0x80);
    RegisterCheck check(kSensor);
    // 0x10 and 0x12 differ in bit 1, so the first line and the note after it are listed; 0x5701
    // matches, so its note is dropped. The one difference also keeps the banner out.
    const std::string file = writeFile("diff.txt", "**Header\n43 5700 12 ff\nnote after diff\n43 5701 80 ff\nnote after match\n");
    EXPECT_EQ(check.checkFile(file, 0, 0), 1);
    EXPECT_EQ(check.lines, (std::vector<std::string>{
                               "Header", std::string(69, '#'),
                               "In addr(0x5700) : Read Value(0x10) is different with Recommendation(0x12)",
                               "43 5700 12 ff", "note after diff"}));
    EXPECT_EQ(check.differences, 1);
}

TEST_F(RegisterCheckTest, TheLinesMaskDecidesWhatIsComparedWithinTheLowByte)
{
    // The register holds 0x180: only masks of at most 0xFF are taken as written; a missing, negative
    // or wider mask compares the low 8 bits.
    struct Case {
        const char* line;
        int differences;
    };
    // 0x180 cut to its low byte is 0x80. Mask 1ff therefore matches 80 although bit 8 is set, and
    // 0x80 under 7f gives 0.
    const Case cases[] = {
        {"61 5702 80\n", 0},       {"61 5702 80 1ff\n", 0}, {"61 5702 80 100\n", 0},
        {"61 5702 80 -1\n", 0},    {"61 5702 80 ffff\n", 0}, {"61 5702 0 80\n", 1},
        {"61 5702 0 7f\n", 0},     {"61 5702 81 ff\n", 1},  {"61 5702 181 1ff\n", 1},
    };
    setReg(0x5702, 0x180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new model for each row keeps one row's count and lines out of the next.
        RegisterCheck check(kSensor);
        EXPECT_EQ(check.checkFile(writeFile("m.txt", c.line), 0, 0), 1);
        EXPECT_EQ(check.differences, c.differences);
        if (c.differences == 0) {
            EXPECT_EQ(check.lines, kPerfect);
        }
    }
}

TEST_F(RegisterCheckTest, CommentsSkipAllButDriverLinesAndWritesUseTheBusId)
{
    setReg(0x5703, 0);
    RegisterCheck check(kSensor);
    // Inside the comment the 60 line must leave 0x5703 at 0, while the 88 line still reaches the
    // driver.
    check.checkFile(writeFile("c.txt", "/*\n60 5703 55 ff\n88 1010 3 ff\n*/\n10 5704 7 ff\n"), 0, 0);
    EXPECT_EQ(reg(0x5703), 0);
    EXPECT_EQ(ReadDriver(0x1010), 3);
    EXPECT_EQ(reg(0x5704), 7) << "written to the dialog's device, whatever id the line names";
}

TEST_F(RegisterCheckTest, ChaptersRunUpToTheNextTitle)
{
    RegisterCheck check(kSensor);
    // The 2 picks the second chapter, which ends at "@@ three".
    check.checkFile(writeFile("ch.txt", "@@ one\n42 5705 1 ff\n@@ two\n42 5706 2 ff\n@@ three\n42 5707 3 ff\n"), 2, 0);
    EXPECT_EQ(reg(0x5705), 0);
    EXPECT_EQ(reg(0x5706), 2);
    EXPECT_EQ(reg(0x5707), 0);
}

TEST_F(RegisterCheckTest, AMissingFileIsNeverPerfect)
{
    RegisterCheck quiet(kSensor);
    EXPECT_EQ(quiet.checkFile(path("none.txt"), 0, 0), -2);
    EXPECT_TRUE(quiet.lines.empty());
    RegisterCheck loud(kSensor);
    EXPECT_EQ(loud.checkFile(path("none.txt"), 0, 1), -2);
    EXPECT_TRUE(loud.lines.empty());
    // Exactly one text is expected after both runs, which also proves that the run with 0 as last
    // argument showed no box.
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Can't find '" + path("none.txt") + "' file"}));
}

}  // namespace
