// The senders write register text files, or chapters of them, to the simulated sensor.
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tests/plinth/register_file_fixture.h"

namespace {

using zt::test::RegisterFileTest;
using Registers = std::map<int, int>;
using Sender = std::function<void(const std::string& path, int chapter)>;

// Sends a file and reads the watched sensor registers back, -1 standing for "not written".
class SenderTest : public RegisterFileTest {
protected:
    // Only the keys of watched are used, so a test can pass its expected map here and compare the
    // result with the same map. A register that is not listed is not looked at, even if the file
    // writes it.
    Registers sendAndRead(const Sender& send, const std::string& file, int chapter, const Registers& watched)
    {
        // The marker goes into each watched register before the send, so a value left by an
        // earlier send cannot pass for one written by this one.
        for (const auto& [reg, _] : watched)
            WriteRBUS(0x42, reg, kUntouched);
        send(file, chapter);
        Registers result;
        for (const auto& [reg, _] : watched) {
            const int v = sensor(reg);
            result[reg] = v == kUntouched ? -1 : v;
        }
        return result;
    }

    // A file sent through sendAndRead must not write this value to a watched register, because the
    // write would be read back as -1.
    static constexpr int kUntouched = 0xEEEE;
};

struct ChapterCase {
    const char* name;
    Sender send;
    const char* file;
    int chapter;
    Registers expected;  // register -> value written, -1 for not written
};

// The last argument is the show-error flag. With 1, Ver4 and Ver8 raise a message when the file is
// not found, so an empty messages() after their sends also shows that the file was opened.
const Sender ver4 = [](const std::string& p, int c) { SendRegFileVer4(p, c, 1); };
const Sender ver4a = [](const std::string& p, int c) { SendRegFileVer4a(p, c, 1); };
const Sender ver5 = [](const std::string& p, int c) { SendRegFileVer5(p, c, 1); };
const Sender ver8 = [](const std::string& p, int c) { SendRegFileVer8(p, c, 1); };

TEST_F(SenderTest, EachSenderWritesItsChapter)
{
    // The same block has different numbers in different senders: the 0x20 of chapters.txt is
    // chapter 2 for Ver4 and Ver8 but chapter 1 for Ver5. In leading.txt, Ver4a counts the lines
    // before the first "@@" as chapter 1, while Ver4 reaches them as chapter 0. Each row lists
    // both registers, so it also fails when a neighbouring block is sent.
    const ChapterCase cases[] = {
        {"Ver4 chapter 2", ver4, "chapters.txt", 2, {{1, -1}, {2, 0x20}}},
        {"Ver4 chapter 1", ver4, "chapters.txt", 1, {{1, 0x10}, {2, -1}}},
        // No register line before the first "@@": chapter 0 is the first chapter.
        {"Ver4 chapter 0", ver4, "chapters.txt", 0, {{1, 0x10}, {2, -1}}},
        {"Ver4 empty chapter 3", ver4, "chapters.txt", 3, {{1, -1}, {2, -1}}},
        {"Ver4 chapter past the end", ver4, "chapters.txt", 9, {{1, -1}, {2, -1}}},
        {"Ver5 counts from 0", ver5, "chapters.txt", 1, {{1, -1}, {2, 0x20}}},
        {"Ver5 chapter 0", ver5, "chapters.txt", 0, {{1, 0x10}, {2, -1}}},
        {"Ver8 chapter 2", ver8, "chapters.txt", 2, {{1, -1}, {2, 0x20}}},
        {"Ver4a leading block is chapter 1", ver4a, "leading.txt", 1, {{0, 1}, {1, -1}}},
        {"Ver4a first @@ opens chapter 2", ver4a, "leading.txt", 2, {{0, -1}, {1, 0x10}}},
        {"Ver4 same file chapter 1", ver4, "leading.txt", 1, {{0, -1}, {1, 0x10}}},
        {"Ver4 same file chapter 0", ver4, "leading.txt", 0, {{0, 1}, {1, -1}}},
    };
    for (const ChapterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendAndRead(c.send, fixture(c.file), c.chapter, c.expected), c.expected);
    }
    // Checked once for all rows: a chapter that is empty or past the end sends nothing and raises
    // no message either.
    EXPECT_TRUE(messages().empty());
}

TEST_F(SenderTest, WindowsFilesAndTheOldestDialect)
{
    const Registers all{{0x3012, 0x80}, {0x3013, 0xAB}, {0x3014, 0xCD}, {0x3015, 1}, {0x3016, 7}};
    EXPECT_EQ(sendAndRead(ver4, fixture("windows.txt"), 0, all), all);
    // Lines as they stand: only a '#' or a hexadecimal digit in the first column makes a register line.
    const Registers oldest{{0x3012, 0x80}, {0x3013, -1}, {0x3014, -1}, {0x3015, 1}, {0x3016, 7}};
    // SendRBUSFile has no chapter parameter, so the lambda drops it. Its 0 leaves the missing-file
    // message on, so the empty messages() below is not merely the result of silencing it.
    EXPECT_EQ(sendAndRead([](const std::string& p, int) { SendRBUSFile(p, 0); }, fixture("windows.txt"), 0, all),
              oldest);
    EXPECT_EQ(sendAndRead([](const std::string& p, int) { SendRegFileVer2(p, 0); }, fixture("windows.txt"), 0, all),
              all);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SenderTest, CommentBlocksHoldBackBusWritesButNotPseudoLines)
{
    // Cleared first, so that the 5 read back can only come from this send. The file's bus writes
    // to 0x11 and 0x12 must stay out while this one still arrives.
    WriteRBUS(0x88, 0x0F, 0);
    const Registers expected{{0x10, 1}, {0x11, -1}, {0x12, -1}};
    EXPECT_EQ(sendAndRead(ver4, fixture("comment.txt"), 0, expected), expected);
    EXPECT_EQ(ReadRBUS(0x88, 0x0F), 5);

    // The oldest dialect knows no pseudo lines, but the same comment blocks.
    WriteRBUS(0x88, 0x0F, 0);
    EXPECT_EQ(sendAndRead([](const std::string& p, int) { SendRBUSFile(p, 1); }, fixture("comment.txt"), 0, expected),
              expected);
    EXPECT_EQ(ReadRBUS(0x88, 0x0F), 0);
}

TEST_F(SenderTest, MaskDefaultAndCeilingOfEachDialect)
{
    // 0x20 holds 0xAA: mask 0x100 is a read-modify-write in the 16-bit dialect, and is lowered to
    // 0xFF (a whole write) in the 8-bit one. 0x21 holds 0xA5: mask 0xF0 merges 0x12 into 0x15.
    struct Case {
        const char* name;
        Sender send;
        Registers expected;
    };
    // In the 16-bit dialect, 0x20 keeps 0xAA outside mask 0x100 and takes 0x100 from 0x155, giving
    // 0x1AA. For 0x21, 0xA5 keeps its low digit 5 and 0x12 gives its high digit 1, so both
    // dialects end at 0x15. 0x22 shows that the 8-bit dialect does not cut a value to eight bits.
    const Case cases[] = {
        {"16-bit dialect", ver4, {{0x20, 0x1AA}, {0x21, 0x15}, {0x22, 0x1234}}},
        {"8-bit dialect", ver8, {{0x20, 0x155}, {0x21, 0x15}, {0x22, 0x1234}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A merge depends on the old content, so each dialect must start from the same values.
        // sendAndRead would not do here, as it fills the registers with its marker.
        preset({{0x20, 0xAA}, {0x21, 0xA5}, {0x22, 0}});
        c.send(fixture("masks.txt"), 0);
        for (const auto& [reg, value] : c.expected)
            EXPECT_EQ(sensor(reg), value) << std::hex << reg;
    }
}

TEST_F(SenderTest, UnknownDriverCommandsAndOddIdsGoToTheBus)
{
    // Fields are hexadecimal. The 43 line must reach the same sensor register as id 42 would, and
    // the last line, register 0 of id 100, changes the id that GetRBUSID reports to 0x44.
    const std::string file = writeFile("commands.txt", "100 55 1 ffff\n43 30 9\n100 0 44\n");
    WriteRBUS(0x100, 0x55, 0);
    preset({{0x30, 0}});
    SendRegFileVer4(file, 0, 1);
    EXPECT_EQ(ReadRBUS(0x100, 0x55), 1);
    EXPECT_EQ(sensor(0x30), 9);
    EXPECT_EQ(GetRBUSID(), 0x44);
}

TEST_F(SenderTest, AChapterLineStopsTheUnchapteredSender)
{
    const std::string file = writeFile("ver2.txt", "42 40 1\n@@ A\n42 41 2\n");
    const Registers expected{{0x40, 1}, {0x41, -1}};
    EXPECT_EQ(sendAndRead([](const std::string& p, int) { SendRegFileVer2(p, 1); }, file, 0, expected), expected);
    // The message comes although noMsg is 1: that flag silences a missing file, not a chapter
    // line. The line before the "@@" has already been sent by then.
    EXPECT_EQ(messages(), std::vector<std::string>{"This error is due to [Tessel.lib removed]"});
    // The oldest sender ignores "@@" lines.
    boxes.clear();
    const Registers both{{0x40, 1}, {0x41, 2}};
    EXPECT_EQ(sendAndRead([](const std::string& p, int) { SendRBUSFile(p, 1); }, file, 0, both), both);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SenderTest, Ver7SendsTheFixedFileOfTheFolder)
{
    // The file name is fixed, so only the folder is passed, with its closing slash. Chapter 2 is
    // the second "@@" block, hence 0x51 is written and 0x50 stays 0.
    writeFile("SendRegFileVer7.ogg", "@@ A\n42 50 5\n@@ B\n42 51 6 1ff\n");
    preset({{0x50, 0}, {0x51, 0}});
    SendRegFileVer7("Sensor modes", env.root().string() + "/", "unused", 2, 1);
    EXPECT_EQ(sensor(0x50), 0);
    EXPECT_EQ(sensor(0x51), 6);
    SendRegFileVer7("Sensor modes", env.root().string() + "/missing/", "unused", 1, 1);
    // The message quotes the first argument, not the path. As the boxes are not cleared between
    // the two calls, the single entry also shows that the first call raised none.
    EXPECT_EQ(messages(), std::vector<std::string>{"Can't find 'Sensor modes' file"});
}

TEST_F(SenderTest, MissingFileMessagesFollowTheCallersFlag)
{
    const std::string missing = path("missing.txt");
    const std::string expected = "Can't find '" + missing + "' file";
    struct Case {
        const char* name;
        std::function<void()> send;
        bool message;
    };
    // The two flags have opposite senses: showErr 0 silences the message, while for noMsg it is 1
    // that does, and both 0 and 2 let it through.
    const Case cases[] = {
        {"Ver4 showErr 1", [&] { SendRegFileVer4(missing, 1, 1); }, true},
        {"Ver4 showErr 0", [&] { SendRegFileVer4(missing, 1, 0); }, false},
        {"Ver4a showErr 2", [&] { SendRegFileVer4a(missing, 1, 2); }, true},
        {"Ver5 showErr 0", [&] { SendRegFileVer5(missing, 1, 0); }, false},
        {"Ver8 showErr 1", [&] { SendRegFileVer8(missing, 1, 1); }, true},
        {"RBUS noMsg 0", [&] { SendRBUSFile(missing, 0); }, true},
        {"RBUS noMsg 1", [&] { SendRBUSFile(missing, 1); }, false},
        {"Ver2 noMsg 2", [&] { SendRegFileVer2(missing, 2); }, true},
        {"Ver2 noMsg 1", [&] { SendRegFileVer2(missing, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        c.send();
        EXPECT_EQ(messages(), c.message ? std::vector<std::string>{expected} : std::vector<std::string>{});
    }
}

TEST_F(SenderTest, FoundIgnoringCaseAndSurvivesJunk)
{
    // Both lines are longer than the 255-character pieces LineReader hands out by default. The
    // second starts like a register line but has no separate fields.
    std::string junk = std::string(700, 'z') + "\n" + std::string(300, '4') + "\n";
    // "42" and "42 60" lack fields, and the single "/", "*" and "@" are only half of a mark. If
    // "/" opened a comment block, the valid line after it would be held back.
    junk += "\x01\x02 @\n42\n42 60\n/\n*\n@\n";
    writeFile("Start.TXT", junk + "42 61 3\n");
    preset({{0x61, 0}});
    SendRegFileVer4(path("start.txt"), 0, 1);
    EXPECT_EQ(sensor(0x61), 3);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SenderTest, SleepLinesOfEarlierChapters)
{
    // A sleep that happened takes at least its time: one that is skipped is a minute long, so that
    // the send taking less than that proves it skipped, however slow the machine.
    const auto sleepingFile = [&](const std::string& name, int ms) {
        return writeFile(name, "@@ A\nsl " + std::to_string(ms) + "\n@@ B\n@@ C\n42 70 1\n");
    };
    using Clock = std::chrono::steady_clock;
    auto elapsed = [](const std::function<void()>& f) {
        const auto start = Clock::now();
        f();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    preset({{0x70, 0}});
    const std::string performed = sleepingFile("sleep.txt", 3000);
    EXPECT_GE(elapsed([&] { SendRegFileVer4(performed, 3, 1); }), 3000);
    EXPECT_EQ(sensor(0x70), 1);
    // Reset, or the 1 from the Ver4 send would satisfy the last check even if Ver5 sent nothing.
    preset({{0x70, 0}});
    const std::string skipped = sleepingFile("long_sleep.txt", 60000);
    EXPECT_LT(elapsed([&] { SendRegFileVer5(skipped, 2, 1); }), 60000);
    EXPECT_EQ(sensor(0x70), 1);
}

TEST_F(SenderTest, ChapteredSendersClearTheDisplayFlagsFirst)
{
    zt::test::LocalBlocks blocks;
    const std::string missing = path("missing.txt");
    struct Case {
        const char* name;
        std::function<void()> call;
        bool clears;
    };
    // The rows that name a missing file or folder show that the clearing does not depend on
    // opening it. Ver2 and the oldest sender get a file that exists, so for them even a real send
    // must leave the flag alone.
    const Case cases[] = {
        {"Ver4", [&] { SendRegFileVer4(missing, 1, 0); }, true},
        {"Ver4a", [&] { SendRegFileVer4a(missing, 1, 0); }, true},
        {"Ver5", [&] { SendRegFileVer5(missing, 1, 0); }, true},
        {"Ver7", [&] { SendRegFileVer7("x", path("none/"), "", 1, 0); }, true},
        {"Ver8", [&] { SendRegFileVer8(fixture("chapters.txt"), 1, 0); }, true},
        {"base information", [&] { GetBaseInfoVer4(missing, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr); },
         true},
        {"Ver2", [&] { SendRegFileVer2(fixture("chapters.txt"), 1); }, false},
        {"oldest", [&] { SendRBUSFile(fixture("chapters.txt"), 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since a sender that clears leaves 0 behind. Entry 2 must
        // survive, which shows that the block is not wiped as a whole.
        blocks.display[0] = 5;
        blocks.display[2] = 640;
        c.call();
        EXPECT_EQ(blocks.display[0], c.clears ? 0 : 5);
        EXPECT_EQ(blocks.display[2], 640);
    }
}

TEST_F(SenderTest, PseudoLinesAreStoredNotSent)
{
    zt::test::LocalBlocks blocks;
    // The fields of the 102 line are hexadecimal, so 90 is index 0x90. Those of the 99 line are
    // decimal: 640 is stored as 640, not as 0x640, which would be 1600.
    const std::string file = writeFile("pseudo.txt", "102 90 1234\n98 3 0\n99 640 480\n");
    WriteRBUS(0x102, 0x90, 0);
    SendRegFileVer4(file, 0, 1);
    EXPECT_EQ(blocks.state[0x90], 0x1234);
    EXPECT_EQ(blocks.state[128], 3);
    EXPECT_EQ(blocks.state[130], 640);
    EXPECT_EQ(blocks.state[131], 480);
    EXPECT_EQ(ReadRBUS(0x102, 0x90), 0);

    // The oldest dialect sends the same lines to the bus.
    blocks.state[0x90] = 0;
    SendRBUSFile(file, 1);
    EXPECT_EQ(ReadRBUS(0x102, 0x90), 0x1234);
    EXPECT_EQ(blocks.state[0x90], 0);
}

TEST_F(SenderTest, TheRetiredSenderSendsNothing)
{
    preset({{0x71, 0}});
    // The return value is 1 although nothing is sent, so callers cannot take it as proof of a
    // write.
    EXPECT_EQ(SendRegFile(writeFile("retired.txt", "42 71 5\n")), 1);
    EXPECT_EQ(sensor(0x71), 0);
}

}  // namespace
