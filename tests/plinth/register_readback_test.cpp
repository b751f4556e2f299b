// The read-back readers compare a chapter with the simulated sensor and write result files.
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "outside/rbuscore/rbus_backend.h"
#include "outside/rbuscore/sim_sensor.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/plinth/register_file_fixture.h"
#include "tests/support/full_disk.h"

namespace {

using zt::test::RegisterFileTest;
using ReadCompare = int (*)(std::string, std::string, int, int);

// Runs five read-and-compare functions and ReadRegFileVer4 over a chapter of a register file and
// checks the result text, the return value and what reached the simulated sensor. The RWRegFile
// functions write some registers of the chapter and compare others with the file, while
// ReadRegFileVer4 only reads. Most tests loop over kMembers, so each round sets the sensor
// registers anew before it runs the next function. Separate fixtures put in a failing bus, a gate
// started with its broker, or a limit on file size.
struct Member {
    const char* name;
    ReadCompare run;
    const char* diffMark;
    int resultWithDifference;
};

// Ver4 stands apart: it marks a difference in lower case and still returns 1, where the others
// return -1.
const Member kMembers[] = {
    {"RWRegFileVer4", RWRegFileVer4, ":diff", 1},  {"RWRegFileVer5", RWRegFileVer5, ":DIFF", -1},
    {"RWRegFileVer6", RWRegFileVer6, ":DIFF", -1}, {"RWRegFileVer7", RWRegFileVer7, ":DIFF", -1},
    {"RWRegFileVer8", RWRegFileVer8, ":DIFF", -1},
};

class ReadCompareTest : public RegisterFileTest {
protected:
    // All members write to the same file, so each run must replace the text of the one before.
    std::string out() const { return path("result.txt"); }
};

TEST_F(ReadCompareTest, EqualChapterWritesTheEvenLinesAndCopiesText)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        // 0x13 is only compared and so needs the file's value beforehand. 0x12 and 0x15 are
        // cleared so that the writes to them can be seen.
        preset({{0x12, 0}, {0x13, 0x55}, {0x15, 0}});
        EXPECT_EQ(m.run(fixture("readcompare.txt"), out(), 1, 0), 1);
        EXPECT_EQ(readFile(out()), "Sensor A\n"
                                   "42 12 80 ff   \n"
                                   "42 13 55 ff   \n"
                                   "   note in a comment\n");
        EXPECT_EQ(sensor(0x12), 0x80);
        // Register 0x15 is written although no line of the result mentions it.
        EXPECT_EQ(sensor(0x15), 9);
    }
}

TEST_F(ReadCompareTest, DifferencesAreMarkedByEachMember)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        preset({{0x13, 0x56}});
        EXPECT_EQ(m.run(fixture("readcompare.txt"), out(), 1, 0), m.resultWithDifference);
        // An even line shows only the value read; a differing one adds the file's value and the
        // mark, here 56 read against 55.
        EXPECT_EQ(readFile(out()), std::string("Sensor A\n"
                                               "42 12 80 ff   \n"
                                               "42 13 56 ff ; 55 ") +
                                       m.diffMark + "\n   note in a comment\n");
    }
}

TEST_F(ReadCompareTest, ListingComparesNothing)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        preset({{0x13, 0x56}});
        // Option 2 lists the file's value beside each value read and marks nothing, so the result
        // is 1 although 0x56 and 0x55 differ.
        EXPECT_EQ(m.run(fixture("readcompare.txt"), out(), 1, 2), 1);
        EXPECT_EQ(readFile(out()), "Sensor A\n"
                                   "42 12 80 ff ; 80  \n"
                                   "42 13 56 ff ; 55  \n"
                                   "   note in a comment\n");
    }
}

TEST_F(ReadCompareTest, LaterChapterCopiesEarlierTextAndWritesNothingBefore)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        preset({{0x12, 0}, {0x15, 0}, {0x16, 1}});
        // Text lines before the chosen chapter are copied, but the register lines there are not
        // sent: 0x12 and 0x15 keep their 0.
        EXPECT_EQ(m.run(fixture("readcompare.txt"), out(), 2, 0), 1);
        EXPECT_EQ(readFile(out()), "Sensor A\n   note in a comment\n42 16 1 ff   \n after the chapter\n");
        EXPECT_EQ(sensor(0x12), 0);
        EXPECT_EQ(sensor(0x15), 0);
    }
}

TEST_F(ReadCompareTest, NullResultStopsAtTheFirstDifference)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        preset({{0x13, 0x56}, {0x15, 0}});
        // The name "NULL" asks for the comparison alone, without a result file. Here Ver4 returns
        // -1 as well. 0x15 comes after the difference at 0x13, so it stays 0 until the second run
        // gets that far.
        EXPECT_EQ(m.run(fixture("readcompare.txt"), "NULL", 1, 0), -1);
        EXPECT_EQ(sensor(0x15), 0) << "read on after the difference";
        preset({{0x13, 0x55}});
        EXPECT_EQ(m.run(fixture("readcompare.txt"), "NULL", 1, 0), 1);
        EXPECT_EQ(sensor(0x15), 9);
    }
    EXPECT_FALSE(std::filesystem::exists("NULL"));
}

TEST_F(ReadCompareTest, MissingFilesGiveMinusTwo)
{
    const std::string missing = path("missing.txt");
    const std::string badOut = path("no/folder/result.txt");
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        boxes.clear();
        EXPECT_EQ(m.run(missing, out(), 1, 0), -2);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(readFile(out()), "");
        // Option 1 turns messages on. The three calls give three messages in this order; only the
        // one for the result file adds the system's reason.
        EXPECT_EQ(m.run(missing, out(), 1, 1), -2);
        EXPECT_EQ(m.run(fixture("readcompare.txt"), badOut, 1, 1), -2);
        EXPECT_EQ(m.run(missing, "NULL", 1, 1), -2);
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{"Can't find '" + missing + "' file",
                                            "Can't find '" + badOut + "' file\nNo such file or directory.",
                                            "Can't find '" + missing + "' file"}));
    }
}

// A result that does not fit on the disk is not saved: the old result file stays as it was, the
// reader says so by -2 (errno telling why) and by its message when asked for messages, and nothing
// is left beside the file.
TEST_F(ReadCompareTest, AResultThatDoesNotFitKeepsTheOldFileAndSaysWhy)
{
    const std::string old = "an earlier result\n";
    writeFile("result.txt", old);
    // Taken once before the loop: the same list after each run shows that no temporary file stays
    // behind.
    const auto before = zt::test::folderEntries(env.root());
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        preset({{0x12, 0}, {0x13, 0x55}, {0x15, 0}});
        // Covers both option bits: 1 asks for messages, 2 for the listing. Only the first changes
        // what the user is told.
        for (const int options : {0, 1, 2, 3}) {
            SCOPED_TRACE(options);
            boxes.clear();
            int result = 0;
            int error = 0;
            {
                // Room for the first lines of the result, not for all of them.
                zt::test::FileSizeLimit full(20);
                // Cleared first, so that EFBIG can only come from this call, and copied right
                // after it, before the limit's destructor or a check can change it.
                errno = 0;
                result = m.run(fixture("readcompare.txt"), out(), 1, options);
                error = errno;
            }
            EXPECT_EQ(result, -2);
            EXPECT_EQ(error, EFBIG);
            EXPECT_EQ(readFile(out()), old);
            EXPECT_EQ(zt::test::folderEntries(env.root()), before);
            const std::vector<std::string> told{"Cannot save the file " + out() + ".\nFile too large."};
            EXPECT_EQ(messages(), (options & 1) ? told : std::vector<std::string>{});
        }
    }
}

// The simulated sensor, but one register answers a negative value, as a failing bus may.
class NegativeReads final : public outside::RbusBackend {
public:
    static constexpr int kReg = 0xBAD;
    int initMaster(std::uint32_t) override { return 1; }
    int read(int id, int reg) override
    {
        // Answers for that register on whatever device is asked; other reads go to the sensor.
        return reg == kReg ? -5 : outside::SimSensor::instance()->read(id, reg);
    }
    int write(int id, int reg, int value) override
    {
        return outside::SimSensor::instance()->write(id, reg, value) ? 1 : -2;
    }
    // Fixed answers: the current id stays 0x42, and the calls below report success without
    // touching the sensor.
    int currentId() override { return 0x42; }
    int changeId(int) override { return 1; }
    int setAddressLength(int) override { return 1; }
    int driverReset() override { return 1; }
    int release() override { return 1; }
};

class NegativeReadTest : public ReadCompareTest {
protected:
    // The backend is set for the whole process, so the destructor must take it out again or later
    // tests would read through it.
    NegativeReadTest() { outside::setRbusBackend(std::make_unique<NegativeReads>()); }
    ~NegativeReadTest() override { outside::setRbusBackend(nullptr); }
};

TEST_F(NegativeReadTest, ShownWithAMinusWhereTheReaderSaysSo)
{
    // The odd id 43 marks a line to read and compare; device 42 is read and named in the result.
    const std::string file = writeFile("negative.txt", "43 bad 5 ff\n");
    EXPECT_EQ(RWRegFileVer8(file, out(), 0, 0), 1);
    EXPECT_EQ(readFile(out()), "42 bad -5 ff   \n");
    // Ver7 prints the 32-bit pattern of -5, fffffffb, and marks the difference, where Ver8 writes
    // the minus sign and reports none.
    EXPECT_EQ(RWRegFileVer7(file, out(), 0, 0), -1);
    EXPECT_EQ(readFile(out()), "42 bad fffffffb ff ; 5 :DIFF\n");
    ReadRegFileVer4(writeFile("read.txt", "42 bad 5\n"), out(), 0, 0);
    EXPECT_EQ(readFile(out()), "42 bad -5 ffff ; 5  \n");
}

TEST_F(ReadCompareTest, FieldMasksCompareTheRegistersBitsUnderTheMask)
{
    const std::string file = writeFile("field.txt", "43 20 50 f0\n");
    preset({{0x20, 0x5A}});
    // 0x5A under mask f0 is 0x50, which equals the file's value. Ver8 writes the masked 50, Ver7
    // the whole 5a, though both compare under the mask.
    EXPECT_EQ(RWRegFileVer8(file, out(), 0, 0), 1);
    EXPECT_EQ(readFile(out()), "42 20 50 f0   \n");
    EXPECT_EQ(RWRegFileVer7(file, out(), 0, 0), 1);
    EXPECT_EQ(readFile(out()), "42 20 5a f0   \n");
    preset({{0x20, 0x6A}});
    EXPECT_EQ(RWRegFileVer8(file, out(), 0, 0), -1);
    EXPECT_EQ(readFile(out()), "42 20 60 f0 ; 50 :DIFF\n");
}

TEST_F(ReadCompareTest, VirtualRegisterLinesByMember)
{
    zt::test::LocalBlocks blocks;
    // Device 0x102 on the bus holds 7; without a broker a virtual register reads 0.
    WriteRBUS(0x102, 0x20, 7);
    const std::string file = writeFile("virtual.txt", "103 20 0 ff\n");
    struct Case {
        ReadCompare run;
        int result;
        const char* line;
    };
    // Ver5 and Ver6 read 7 from the bus and report a difference from 0; Ver7 and Ver8 ask for the
    // virtual register and get the 0 that the file expects.
    const Case cases[] = {
        {RWRegFileVer5, -1, "102 20 7 ff ; 0 :DIFF\n"},
        {RWRegFileVer6, -1, "102 20 7 ff ; 0 :DIFF\n"},
        {RWRegFileVer7, 1, "102 20 0 ff   \n"},
        {RWRegFileVer8, 1, "102 20 0 ff   \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(file, out(), 0, 0), c.result);
        EXPECT_EQ(readFile(out()), c.line);
    }
}

TEST_F(ReadCompareTest, DriverSizeLinesMarkTheDisplayBlockInTheLaterMembers)
{
    zt::test::LocalBlocks blocks;
    // The width 640 is in the value field and the height 480 in the mask field.
    const std::string file = writeFile("size.txt", "100 99 640 480\n");
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        // Set back in each round, since a member that marks the block leaves 5 there.
        blocks.display[0] = 4;
        EXPECT_EQ(m.run(file, out(), 0, 0), 1);
        const bool marks = m.run == RWRegFileVer6 || m.run == RWRegFileVer7 || m.run == RWRegFileVer8;
        EXPECT_EQ(blocks.display[0], marks ? 5 : 4);
        EXPECT_EQ(blocks.state[130], 640);
    }
    // The height travels in the mask field, which only the 16-bit dialect keeps whole.
    RWRegFileVer4(file, out(), 0, 0);
    EXPECT_EQ(blocks.state[131], 480);
}

// After a real start-up: stores go to the settings block, reads come back through the broker.
class StartedGateReadBackTest : public zt::test::BrokerTest {
protected:
    void TearDown() override
    {
        // The gate must let go of the blocks and the broker before the base class ends what the
        // start-up created.
        plinth::setViewerState(nullptr);
        plinth::setDisplayLinkBlock(nullptr);
        plinth::setBroker(nullptr);
        BrokerTest::TearDown();
    }

    zt::test::MessageBoxRecorder boxes;
};

TEST_F(StartedGateReadBackTest, VirtualRegistersComeBackThroughTheBroker)
{
    ASSERT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    const std::string file = (env.root() / "virtual.txt").string();
    const std::string out = (env.root() / "out.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // reader opens the file. The first line stores 5, the second reads it back.
    std::ofstream(file) << "102 200 5\n103 200 5 ff\n";
    // Gives the bus device of the same number a different value, so the result tells which of the
    // two was read.
    WriteRBUS(0x102, 0x200, 0);
    EXPECT_EQ(RWRegFileVer7(file, out, 0, 0), 1);
    EXPECT_EQ(RegisterFileTest::readFile(out), "102 200 5 ff   \n");
    EXPECT_EQ(RWRegFileVer8(file, out, 0, 0), 1);
    EXPECT_EQ(RegisterFileTest::readFile(out), "102 200 5 ff   \n");
    // The earlier members read device 0x102 of the bus instead.
    EXPECT_EQ(RWRegFileVer6(file, out, 0, 0), -1);
    EXPECT_EQ(RegisterFileTest::readFile(out), "102 200 0 ff ; 5 :DIFF\n");
    // The register number is the index of the word in the settings block.
    EXPECT_EQ(plinth::viewerState()[0x200], 5);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(StartedGateReadBackTest, VirtualRegisterFieldMasksCompareTheWholeWord)
{
    ASSERT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    const std::string file = (env.root() / "field.txt").string();
    const std::string out = (env.root() / "out.txt").string();
    // A virtual register reads back whole: the mask selects its bits in place, like a bus field.
    std::ofstream(file) << "102 201 5a\n103 201 50 f0\n103 201 a f\n103 201 b e\n";
    // The stored word is 5a. Mask f0 leaves 50 and mask f leaves a. In the last line the file's b
    // is masked as well: b under e is a, and so is 5a under e, so the line is even.
    EXPECT_EQ(RWRegFileVer8(file, out, 0, 0), 1);
    EXPECT_EQ(RegisterFileTest::readFile(out), "102 201 50 f0   \n102 201 a f   \n102 201 a e   \n");
    std::ofstream(file) << "102 201 5a\n103 201 60 f0\n";
    EXPECT_EQ(RWRegFileVer8(file, out, 0, 0), -1);
    EXPECT_EQ(RegisterFileTest::readFile(out), "102 201 50 f0 ; 60 :DIFF\n");
}

// Has no members of its own; it gives the ReadRegFileVer4 tests a suite name and the same result
// path.
class ChapterReadBackTest : public ReadCompareTest {};

TEST_F(ChapterReadBackTest, OptionsChooseTheLinesWritten)
{
    struct Case {
        int options;
        int reg14;
        const char* expected;
    };
    // Option 2 means the reverse of what it does for the RWRegFile functions: here it turns
    // comparing on, and without it each line just shows both values. Option 4 writes only lines
    // that differ, so an even chapter gives an empty file, but together with 2 the even lines come
    // back. Option 1 concerns messages and leaves the lines as they are.
    const Case cases[] = {
        {0, 8, "42 13 55 ff ; 55  \n43 14 8 ff ; 7  \n"},
        {2, 8, "42 13 55 ff   \n43 14 8 ff ; 7 :diff\n"},
        {6, 8, "42 13 55 ff   \n43 14 8 ff ; 7 :diff\n"},
        {4, 8, "43 14 8 ff ; 7 :diff\n"},
        {4, 7, ""},
        {1, 7, "42 13 55 ff ; 55  \n43 14 7 ff ; 7  \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        preset({{0x13, 0x55}, {0x14, c.reg14}, {0x17, 0}});
        // Cleared so that the driver line in the chapter would show if it were sent.
        WriteRBUS(0x88, 0x0F, 0);
        ReadRegFileVer4(fixture("readback.txt"), out(), 2, c.options);
        EXPECT_EQ(readFile(out()), c.expected);
        // Nothing is written: neither the driver line nor any register line.
        EXPECT_EQ(ReadRBUS(0x88, 0x0F), 0);
        EXPECT_EQ(sensor(0x13), 0x55);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(ChapterReadBackTest, LinesBeforeTheFirstChapterAreChapterOne)
{
    preset({{0x12, 0x80}});
    ReadRegFileVer4(fixture("readback.txt"), out(), 1, 0);
    // Without a mask in the file the line is read and shown with ffff.
    EXPECT_EQ(readFile(out()), "42 12 80 ffff ; 80  \n");
}

TEST_F(ChapterReadBackTest, MissingFiles)
{
    const std::string missing = path("missing.txt");
    const std::string result = writeFile("result.txt", "old content\n");
    ReadRegFileVer4(missing, result, 1, 0);
    // The result file is emptied even when the register file is missing, so an old result does not
    // stay behind.
    EXPECT_EQ(readFile(result), "");
    EXPECT_TRUE(messages().empty());
    ReadRegFileVer4(missing, result, 1, 1);
    ReadRegFileVer4(fixture("readback.txt"), path("no/folder/out.txt"), 1, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Can't find '" + missing + "' file",
                                                    "Can't find '" + path("no/folder/out.txt") +
                                                        "' file\nNo such file or directory."}));
}

// Its callers open the result file next, so a result that cannot be saved is told even without the
// message option: the old file would pass for this read.
TEST_F(ChapterReadBackTest, AResultThatDoesNotFitKeepsTheOldFileAndSaysWhy)
{
    const std::string old = "an earlier read\n";
    writeFile("result.txt", old);
    const auto before = zt::test::folderEntries(env.root());
    preset({{0x12, 0x80}, {0x13, 0x55}, {0x14, 7}, {0x17, 0}});
    // Options 0 and 2 do not ask for messages, yet the failed save is told each time.
    for (const int options : {0, 1, 2}) {
        SCOPED_TRACE(options);
        boxes.clear();
        int told = 0;
        {
            zt::test::FileSizeLimit full(20);
            ReadRegFileVer4(fixture("readback.txt"), out(), 2, options);
            told = errno;
        }
        EXPECT_EQ(told, EFBIG);
        EXPECT_EQ(readFile(out()), old);
        EXPECT_EQ(zt::test::folderEntries(env.root()), before);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"Cannot save the file " + out() + ".\nFile too large."});
    }
    // Saved whole once there is room.
    errno = EIO;
    ReadRegFileVer4(fixture("readback.txt"), out(), 2, 2);
    // A successful save sets errno to 0 itself; the EIO put there before must not survive.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(readFile(out()), "42 13 55 ff   \n43 14 7 ff   \n");
}

// A result file named without a folder lands in the current one; a failed save names that folder, so
// the user knows which file was not saved.
TEST_F(ChapterReadBackTest, ABareResultNameIsToldWithItsFolder)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is set back below before any check.
    std::filesystem::current_path(env.root());
    const std::string told = "Cannot save the file " + path("bare.txt") + ".\nFile too large.";
    preset({{0x12, 0x80}, {0x13, 0x55}, {0x14, 7}, {0x17, 0}});
    int result = 0;
    {
        // With a limit of 0 not even the first byte can be written.
        zt::test::FileSizeLimit full(0);
        ReadRegFileVer4(fixture("readback.txt"), "bare.txt", 2, 0);
        // Needs option 1 to show the message, while ReadRegFileVer4 above tells it with option 0.
        result = RWRegFileVer5(fixture("readcompare.txt"), "bare.txt", 1, 1);
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, -2);
    EXPECT_EQ(messages(), (std::vector<std::string>{told, told}));
}

}  // namespace
