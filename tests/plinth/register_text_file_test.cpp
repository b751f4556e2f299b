// The line grammar of register text files: reading, line kinds, fields, dialects and chapters.
#include "plinth/register_text_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/in_place_save.h"
#include "plinth/register_files.h"
#include "tests/plinth/register_file_fixture.h"
#include "tests/support/cut_save.h"
#include "tests/support/in_place_faults.h"

namespace {

using plinth::ChapterWalk;
using plinth::LineKind;
using zt::test::RegisterFileTest;

// The reader is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value. The loop therefore tests the reader again, and a file that does not open gives an empty
// list and a failed test.
std::vector<std::string> pieces(const std::string& path, std::size_t piece = plinth::LineReader::kDefaultPiece)
{
    auto reader = plinth::LineReader::open(path, piece);
    EXPECT_TRUE(reader.has_value());
    std::vector<std::string> result;
    std::string line;
    while (reader && reader->next(line))
        result.push_back(line);
    return result;
}

using LineReaderTest = RegisterFileTest;

TEST_F(LineReaderTest, LineEndsOfWindowsAndUnixReadAlike)
{
    // A line keeps its "\n", so a blank line is "\n" and differs from the end of the file. The
    // last line has no line end in the file and gets none here.
    const std::vector<std::string> expected{"42 12 80\n", "\n", "sl 5\n", "42 13 1"};
    EXPECT_EQ(pieces(writeFile("crlf.txt", "42 12 80\r\n\r\nsl 5\r\n42 13 1")), expected);
    EXPECT_EQ(pieces(writeFile("lf.txt", "42 12 80\n\nsl 5\n42 13 1")), expected);
    // The literal is split after the byte order mark because a hexadecimal escape takes in all hex
    // digits that follow, and would swallow the 42.
    EXPECT_EQ(pieces(writeFile("bom.txt", "\xEF\xBB\xBF" "42 12 80\r\n\r\nsl 5\r\n42 13 1")), expected);
    // Two of the three mark bytes are not a mark, so they must come back as content.
    EXPECT_EQ(pieces(writeFile("short.txt", "\xEF\xBB")), std::vector<std::string>{"\xEF\xBB"});
    // A lone CR is no line end.
    EXPECT_EQ(pieces(writeFile("cr.txt", "a\rb\n")), std::vector<std::string>{"a\rb\n"});
}

TEST_F(LineReaderTest, OverLongLinesAreHandedOutInPieces)
{
    const std::string longLine(600, 'x');
    // The 600 characters are split as 255 + 255 + 90, and only the last piece carries the line
    // end. A caller can thus tell a cut piece from a whole line, except at the end of a file
    // without a final line end.
    const auto read = pieces(writeFile("long.txt", longLine + "\n42 1 2\n"));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0], std::string(255, 'x'));
    EXPECT_EQ(read[1], std::string(255, 'x'));
    EXPECT_EQ(read[2], std::string(90, 'x') + "\n");
    EXPECT_EQ(read[3], "42 1 2\n");
    // With pieces of 1023 the long line fits in one, which leaves one entry per line.
    EXPECT_EQ(pieces(path("long.txt"), 1023).size(), 2u);
}

TEST_F(LineReaderTest, NamesAreFoundIgnoringCaseAndFoldersAreNoFiles)
{
    writeFile("Sensor.TXT", "42 1 2\n");
    EXPECT_EQ(pieces(path("sensor.txt")).size(), 1u);
    EXPECT_FALSE(plinth::LineReader::open(path("missing.txt")));
    EXPECT_FALSE(plinth::LineReader::open(env.root().string()));
    EXPECT_FALSE(plinth::LineReader::open(""));
}

// A register file whose save a kill cut in place (it has a second name) reads as it is, with one box,
// also where it is named in another case, that says the save was cut and names the copy of its old lines.
TEST_F(LineReaderTest, AFileWhoseSaveAKillCutSaysSoOnceAndNamesTheCopy)
{
    const std::string old = "42 12 80\nsl 5\n42 13 1\n42 14 2\n";
    const std::string file = writeFile("Regs.txt", old);
    std::filesystem::create_hard_link(file, path("second-name.txt"));
    // Taken after the second name is made, so that the link is not counted as a new entry when the
    // kept copy is looked for.
    const auto before = zt::test::folderEntries(env.root());
    // The new text is as long as the first old line, nine characters. The cut save therefore
    // replaces just that line and leaves the other three, which is why four lines are read below.
    ASSERT_TRUE(zt::test::cutInPlaceSave(file, "42 12 81\n"));
    const std::filesystem::path copy = zt::test::keptCopyIn(env.root(), before);
    ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old file";
    // Drops earlier boxes, so that the one expected below comes from the reads. The file is opened
    // twice and must be reported once.
    boxes.clear();
    EXPECT_EQ(pieces(path("regs.txt")).front(), "42 12 81\n");
    EXPECT_EQ(pieces(path("regs.txt")).size(), 4u);
    EXPECT_EQ(messages(), std::vector<std::string>{"The file " + file + " may be damaged.\n"
                                                   + platform::cutSaveReason(copy) + "."});
}

TEST(LineGrammar, LeadingRunAndLineKinds)
{
    struct Case {
        const char* line;
        const char* afterRun;
        LineKind kind;  // of the line after its leading run
    };
    const Case cases[] = {
        {"@@ Gamma 0 3", "@@ Gamma 0 3", LineKind::Chapter},
        {" \t#@@@ Low", "@@@ Low", LineKind::Chapter},
        {"/* note */", "/* note */", LineKind::CommentStart},
        {"*/", "*/", LineKind::CommentEnd},
        {"sl 100", "sl 100", LineKind::Sleep},
        {"** Sensor A", "** Sensor A", LineKind::Text},
        {"# 42 12 80", "42 12 80", LineKind::Register},
        {"\tAb 12 80", "Ab 12 80", LineKind::Register},
        {"; comment", "; comment", LineKind::Other},
        {"Sl 100", "Sl 100", LineKind::Other},
        {"g1 2 3", "g1 2 3", LineKind::Other},
        {"  ##  ", "", LineKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(plinth::skipLeadingRun(c.line), c.afterRun);
        EXPECT_EQ(plinth::classify(plinth::skipLeadingRun(c.line)), c.kind);
    }
    // Readers that take lines as they stand see a '#' line as a register line.
    EXPECT_EQ(plinth::classify("# 98 6"), LineKind::Register);
    // Without skipLeadingRun even one space in front hides a register line, so a reader must
    // decide whether to strip before it classifies.
    EXPECT_EQ(plinth::classify(" 42 12 80"), LineKind::Other);
}

TEST(LineGrammar, RemoveWhiteSpaceStopsAtTheFirstOtherCharacter)
{
    char line[] = " #\t# 42 12 80";
    // The result points into the caller's buffer, here past the five characters space, #, tab, #
    // and space. It is valid only as long as that buffer, and a line with nothing else yields its
    // terminator.
    EXPECT_EQ(RemoveWhiteSpace(line), line + 5);
    char blank[] = " \t##";
    EXPECT_EQ(*RemoveWhiteSpace(blank), '\0');
    EXPECT_EQ(RemoveWhiteSpace(nullptr), nullptr);
}

TEST(LineGrammar, SleepMilliseconds)
{
    EXPECT_EQ(plinth::sleepMilliseconds("sl 100\n"), 100);
    EXPECT_EQ(plinth::sleepMilliseconds("sl\t25ms"), 25);
    EXPECT_EQ(plinth::sleepMilliseconds("sl"), 0);
    EXPECT_EQ(plinth::sleepMilliseconds("sl -5"), 0);
    // Text after the digits is ignored, a missing or negative number gives 0, and one too large
    // for an int stops at the largest int instead of wrapping.
    EXPECT_EQ(plinth::sleepMilliseconds("sl 99999999999999"), 0x7FFFFFFF);
}

TEST(LineGrammar, RegisterFieldsByDialect)
{
    struct Case {
        const char* line;
        plinth::Dialect dialect;
        bool parsed;
        int id, reg, value, mask;
    };
    // A missing mask becomes the dialect's ceiling, 0xFFFF for Ver4 and 0xFF for Ver5, and a
    // larger one is lowered to it. Ver1 takes no mask, so its f0 is ignored. The nine-digit value
    // overflows 32 bits and comes out as all ones, -1, not as its low digits 0x23456789.
    const Case cases[] = {
        {"42 12 80 ff\n", plinth::kRegFileVer4, true, 0x42, 0x12, 0x80, 0xFF},
        {"42 12 80\n", plinth::kRegFileVer4, true, 0x42, 0x12, 0x80, 0xFFFF},
        {"42 12 80\n", plinth::kRegFileVer5, true, 0x42, 0x12, 0x80, 0xFF},
        {"42 12 80 1ff", plinth::kRegFileVer5, true, 0x42, 0x12, 0x80, 0xFF},
        {"42 12 80 1FFFF", plinth::kRegFileVer4, true, 0x42, 0x12, 0x80, 0xFFFF},
        {"42 12 80 -1", plinth::kRegFileVer4, true, 0x42, 0x12, 0x80, 0xFFFF},
        {"42 3A0b Cd 0f ; note", plinth::kRegFileVer4, true, 0x42, 0x3A0B, 0xCD, 0x0F},
        {"0x42 0X12 0x80", plinth::kRegFileVer4, true, 0x42, 0x12, 0x80, 0xFFFF},
        {"#42 12 80 f0", plinth::kRegFileVer1, true, 0x42, 0x12, 0x80, 0xFFFF},
        {"100 55 1 ffff", plinth::kRegFileVer4, true, 0x100, 0x55, 1, 0xFFFF},
        {"42 12 123456789 ff", plinth::kRegFileVer4, true, 0x42, 0x12, -1, 0xFF},
        // Text that merely begins with a hexadecimal digit is no register line.
        {"Address list", plinth::kRegFileVer4, false, 0, 0, 0, 0},
        {"42 12", plinth::kRegFileVer4, false, 0, 0, 0, 0},
        {"42,12,80", plinth::kRegFileVer4, false, 0, 0, 0, 0},
        {"# 98 6", plinth::kRegFileVer1, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto line = plinth::parseRegisterLine(c.line, c.dialect);
        // This has to be ASSERT, since the fields are read through line afterwards. The zeros in
        // the unparsed rows are not compared.
        ASSERT_EQ(line.has_value(), c.parsed);
        if (!line)
            continue;
        EXPECT_EQ(line->id, c.id);
        EXPECT_EQ(line->reg, c.reg);
        EXPECT_EQ(line->value, c.value);
        EXPECT_EQ(line->mask, c.mask);
    }
}

// Feeds a sequence of 'C' (a "@@" line) and 'R' (a register line, handled when in the chapter) and
// returns which register lines were in the chapter, and where reading stopped.
std::string walk(int chapter, ChapterWalk::Rule rule, const std::string& lines)
{
    ChapterWalk w(chapter, rule);
    std::string taken;
    int registers = 0;
    for (char kind : lines) {
        if (kind == 'C') {
            // A false result means that the wanted chapter is over and the caller must stop
            // reading.
            if (!w.chapterLine())
                return taken + "|stop";
            continue;
        }
        ++registers;
        // Called for register lines outside the chapter too, because LeadingBlock has to know
        // whether any stood before the first "@@".
        w.registerLine();
        if (w.inChapter()) {
            taken += std::to_string(registers);
            w.markStarted();
        }
    }
    return taken;
}

TEST(ChapterWalk, ChaptersUnderEachRule)
{
    struct Case {
        int chapter;
        ChapterWalk::Rule rule;
        const char* lines;
        const char* expected;
    };
    using R = ChapterWalk::Rule;
    const Case cases[] = {
        {2, R::Standard, "CRCRC", "2|stop"},
        {1, R::Standard, "CRCRC", "1|stop"},
        // Nothing handled before the first "@@": chapter 0 is the first chapter.
        {0, R::Standard, "CRCRC", "1|stop"},
        {-3, R::Standard, "CRCRC", "1|stop"},
        {0, R::Standard, "RRCRC", "12|stop"},
        {3, R::Standard, "CRCRC", ""},
        {0, R::Standard, "RR", "12"},
        {1, R::Standard, "RCR", "2"},
        {1, R::LeadingBlock, "RCR", "1|stop"},
        {2, R::LeadingBlock, "RCR", "2"},
        {2, R::LeadingBlock, "CRCR", "2"},
        {-1, R::WholeFile, "RCRCR", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lines) + " chapter " + std::to_string(c.chapter));
        EXPECT_EQ(walk(c.chapter, c.rule, c.lines), c.expected);
    }
}

using FileCheckTest = RegisterFileTest;

TEST_F(FileCheckTest, NWFileCheckReadsAndWritesWithoutTouchingContent)
{
    const std::string file = writeFile("Start.txt", "42 12 80\n");
    // The second argument selects the check: 1 asks whether the file can be read, 0 whether it can
    // be written.
    EXPECT_EQ(NWFileCheck(file, 1), 1);
    EXPECT_EQ(NWFileCheck(path("start.TXT"), 1), 1);
    EXPECT_EQ(NWFileCheck(path("missing.txt"), 1), 0);
    EXPECT_EQ(NWFileCheck(env.root().string(), 1), 0);
    EXPECT_EQ(NWFileCheck("", 1), 0);

    EXPECT_EQ(NWFileCheck(file, 0), 1);
    // Opening a file for writing can empty it or create it, so the write check must leave the
    // content as it was and no new file behind. A missing file passes if its folder exists.
    EXPECT_EQ(readFile(file), "42 12 80\n");
    EXPECT_EQ(NWFileCheck(path("new.txt"), 0), 1);
    EXPECT_FALSE(std::filesystem::exists(path("new.txt")));
    EXPECT_EQ(NWFileCheck(path("no/such/folder/new.txt"), 0), 0);
}

}  // namespace
