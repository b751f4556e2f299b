// Queries on register text files: chapters, base information, file kinds, register and line lists.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plinth/register_files.h"
#include "tests/plinth/register_file_fixture.h"

namespace {

using zt::test::RegisterFileTest;
using QueryTest = RegisterFileTest;

// Asks questions about register text files without sending them anywhere: how many chapters there
// are, a chapter's picture settings, the kind of file, and the registers or lines in a chapter.
// Answers come back as a result, through output pointers or in arrays the caller provides, which
// must be large enough since no size is passed. The functions do not number chapters alike, so a
// chapter number that is right for one may be off by one for another. The last test sets out how
// each of them reports a missing file.
TEST_F(QueryTest, ChapterCountIncludesCommentBlocksAndLeadingRuns)
{
    EXPECT_EQ(GetNumofChapterVer1(fixture("modes.txt"), 1), 4);
    EXPECT_EQ(GetNumofChapterVer1(fixture("windows.txt"), 1), 0);
    // Blanks, tabs and '#' before the "@@" are skipped, so the first two lines count. A single "@"
    // starts no chapter, which leaves 2.
    EXPECT_EQ(GetNumofChapterVer1(writeFile("run.txt", " \t# @@ A\r\n@@@ B\r\n@ C\r\n"), 1), 2);
    EXPECT_TRUE(messages().empty());
}

TEST_F(QueryTest, BaseInformationOfEachChapter)
{
    struct Case {
        int chapter;
        int width, height, format, order, rate;
    };
    // A value that the file does not give: an output still holding it was not written. Chapter 3
    // sets no order or rate, and there is no chapter 4, so those outputs stay.
    const int keep = -7;
    const Case cases[] = {
        {1, 320, 240, 2, 1, 30},
        // Only "@@" lines start a chapter here: chapter 0 reaches into the first one.
        {0, 320, 240, 2, 1, 30},
        // Comment lines are read too; the size line overrides the commented width.
        {2, 640, 480, 0, 3, 15},
        {3, 1280, 720, 1, keep, keep},
        {4, keep, keep, keep, keep, keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        int width = keep, height = keep, format = keep, order = keep, rate = keep;
        GetBaseInfoVer4(fixture("modes.txt"), c.chapter, 1, &width, &height, &format, &order, &rate);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(rate, c.rate);
    }
    // Outputs the caller does not want may be left out.
    int width = keep;
    GetBaseInfoVer4(fixture("modes.txt"), 1, 1, &width, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(width, 320);
    EXPECT_TRUE(messages().empty());
}

TEST_F(QueryTest, FileKinds)
{
    // Ten register lines and format 6 give 0xA06: the number of lines sits above the low byte and
    // the format in it.
    std::string formatFile = "# 98 6\n";
    for (int i = 0; i < 10; ++i)
        formatFile += "42 " + std::to_string(i) + " 1\n";
    struct Case {
        const char* name;
        std::string path;
        int kind;
    };
    // A chapter line anywhere, even unfinished at the end, makes the kind 80 whatever the format
    // line says, and no count is added. Without chapter or format line the low byte is 120, so an
    // empty file gives just 120.
    const Case cases[] = {
        {"format line and ten register lines", writeFile("format.txt", formatFile), 0xA06},
        {"chapters", fixture("modes.txt"), 80},
        {"chapter line at the end", writeFile("late.txt", "# 98 6\r\n42 1 1\r\n@@ A"), 80},
        // Only lines that begin with a digit count; indented and '#' lines do not.
        {"plain", writeFile("plain.txt", "42 1 2\r\n42 3 4\r\n  42 5 6\r\n# 42 7 8\r\n"), (2 << 8) | 120},
        {"empty", writeFile("empty.txt", ""), 120},
        {"short path", "ab", -1},
        {"missing", path("missing.txt"), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InternalCheckRegFile(c.path), c.kind);
    }
}

TEST_F(QueryTest, RegisterListsOfAChapter)
{
    int regs[32] = {};
    // Ver4 keeps file order and repeats, so 0x11 is listed twice.
    ASSERT_EQ(GetRegListVer4(fixture("reglist.txt"), 1, 1, regs), 4);
    EXPECT_EQ(std::vector<int>(regs, regs + 4), (std::vector<int>{0x11, 0x13, 0x11, 0x55}));
    ASSERT_EQ(GetRegListVer4(fixture("reglist.txt"), 0, 1, regs), 1);
    EXPECT_EQ(regs[0], 0x10);
    ASSERT_EQ(GetRegListVer4(fixture("reglist.txt"), 2, 1, regs), 1);
    EXPECT_EQ(regs[0], 0x15);

    // The last argument says how many registers the array already holds. Ver5 adds only new ones
    // behind them: 0x12 is not added again and 0x11 goes in once. The 0x55 that Ver4 lists is not
    // taken here.
    int unique[32] = {0x12};
    ASSERT_EQ(GetRegListVer5(fixture("reglist.txt"), 1, 1, unique, 1), 3);
    EXPECT_EQ(std::vector<int>(unique, unique + 3), (std::vector<int>{0x12, 0x11, 0x13}));
    // Chapter -1 means the whole file. With 0 registers held, the list starts again at the front
    // of the array.
    ASSERT_EQ(GetRegListVer5(fixture("reglist.txt"), -1, 1, unique, 0), 5);
    EXPECT_EQ(std::vector<int>(unique, unique + 5), (std::vector<int>{0x10, 0x11, 0x12, 0x13, 0x15}));
    EXPECT_EQ(GetRegListVer5(fixture("reglist.txt"), 1, 1, nullptr, 0), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(QueryTest, LineListsOfAChapter)
{
    using Lines = std::vector<std::string>;
    const std::string file = fixture("lines.txt");
    // The line array has 16 places, so a chapter used here must not have more lines. A result of
    // -1 is raised to 0, since a negative length would make an invalid range.
    auto list = [](int (*fn)(std::string, int, std::string*, int), const std::string& p, int chapter) {
        std::string lines[16];
        const int n = fn(p, chapter, lines, 1);
        return Lines(lines, lines + std::max(n, 0));
    };
    // Register lines are rebuilt with single blanks, no line end and mask ffff where none is
    // given; the "sl" line keeps its line end.
    const Lines chapterA{"42 11 2 ff", "sl 20\n", "100 98 0 83"};
    EXPECT_EQ(list(GetRegListStringVer5, file, 1), chapterA);
    EXPECT_EQ(list(GetRegListStringVer5, file, 0), Lines{"42 10 1 ffff"});
    EXPECT_EQ(list(GetRegListStringVer5, file, -1),
              (Lines{"42 10 1 ffff", "42 11 2 ff", "sl 20\n", "100 98 0 83", "42 13 4 ffff"}));
    // Ver6 counts the lines before the first title as chapter 1, where Ver5 calls them chapter 0,
    // so each later chapter is one higher.
    EXPECT_EQ(list(GetRegListStringVer6, file, 1), Lines{"42 10 1 ffff"});
    EXPECT_EQ(list(GetRegListStringVer6, file, 2), chapterA);

    Lines appended{"kept"};
    // Returns the 3 lines added, not the size of the list, which is 4 with the line kept from
    // before.
    EXPECT_EQ(GetRegListStringVer6a(file, 2, &appended, 1), 3);
    EXPECT_EQ(appended, (Lines{"kept", "42 11 2 ff", "sl 20\n", "100 98 0 83"}));

    // Lines up to 1023 characters are one line here.
    const std::string wide = writeFile("wide.txt", "42" + std::string(400, ' ') + "16 1\n");
    EXPECT_EQ(list(GetRegListStringVer5, wide, -1), Lines{"42 16 1 ffff"});
    EXPECT_TRUE(messages().empty());
}

TEST_F(QueryTest, MissingFiles)
{
    const std::string missing = path("missing.txt");
    const std::vector<std::string> message{"Can't find '" + missing + "' file"};
    int regs[4] = {};
    std::string lines[4];
    std::vector<std::string> list;
    struct Case {
        const char* name;
        std::function<int(int flag)> query;
        int flag;  // showErr, or noMsg for the function lists
        int result;
        bool shows;
    };
    // With flag 0 each query gives -1 and stays quiet. With flag 1 the list queries show the
    // message and return what the caller already had: 0, or 3 for Ver5, which was told of three
    // registers. The chapter count gives -1 either way.
    const Case cases[] = {
        {"chapters quiet", [&](int f) { return GetNumofChapterVer1(missing, f); }, 0, -1, false},
        {"chapters", [&](int f) { return GetNumofChapterVer1(missing, f); }, 1, -1, true},
        {"Ver4 quiet", [&](int f) { return GetRegListVer4(missing, 1, f, regs); }, 0, -1, false},
        {"Ver4", [&](int f) { return GetRegListVer4(missing, 1, f, regs); }, 1, 0, true},
        {"Ver5 quiet", [&](int f) { return GetRegListVer5(missing, 1, f, regs, 3); }, 0, -1, false},
        {"Ver5", [&](int f) { return GetRegListVer5(missing, 1, f, regs, 3); }, 1, 3, true},
        {"strings quiet", [&](int f) { return GetRegListStringVer5(missing, 1, lines, f); }, 0, -1, false},
        {"strings", [&](int f) { return GetRegListStringVer5(missing, 1, lines, f); }, 1, 0, true},
        {"strings 6", [&](int f) { return GetRegListStringVer6(missing, 1, lines, f); }, 1, 0, true},
        {"strings 6a quiet", [&](int f) { return GetRegListStringVer6a(missing, 1, &list, f); }, 0, -1, false},
        {"strings 6a", [&](int f) { return GetRegListStringVer6a(missing, 1, &list, f); }, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder collects across calls, so each case starts with an empty one.
        boxes.clear();
        EXPECT_EQ(c.query(c.flag), c.result);
        EXPECT_EQ(messages(), c.shows ? message : std::vector<std::string>{});
    }

    int width = 5;
    boxes.clear();
    // Gives no result to check, so a missing file shows only by the message and by outputs left
    // unchanged.
    GetBaseInfoVer4(missing, 1, 0, &width, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(messages().empty());
    GetBaseInfoVer4(missing, 1, 1, &width, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(messages(), message);
    EXPECT_EQ(width, 5);
}

}  // namespace
