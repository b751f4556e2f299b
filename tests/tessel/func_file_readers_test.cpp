// The function dialogs' readers of a function file and the caption rule.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/funcdlg/function_file.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace tessel::funcdlg;

// Feeds small function files to the dialogs' readers and compares the titles, line counts,
// chapters and captions they return. Lines starting with "@@" split a file into chapters, but the
// readers differ in what they accept as a title and which lines they take, so each has its own
// cases. The fixture writes the files below a root of its own; the caption and single-line parsers
// work on strings and need no fixture. A missing file gives an empty optional, except from
// readSliderChapter, which gives an empty list.
class FuncFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path p = env.root() / name;
        fs::create_directories(p.parent_path());
        // Binary mode keeps CR LF as written. The temporary stream closes at the end of the
        // statement, so the text is on disk before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    zt::test::TestEnv env;
};

TEST_F(FuncFileTest, FunctionListNamesAndLineCounts)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::vector<int> counts;
        int count;
    };
    // In "@@Gamma" the fourth character is the first 'a', hence "amma". "@@ Last" has no line end,
    // and its final 't' is dropped in place of one. In the comment block case only "# 42 2 2" and
    // "  42 3 3" are counted, giving 2. Without titles or register lines the default name is still
    // listed, but count is 0.
    const Case cases[] = {
        // Register lines before the first title form "Default Control ".
        {"42 00 01\n@@ A\n42 01 10\n42 02 20\n", {"Default Control ", "A"}, {1, 2}, 2},
        // The first title replaces it; CR LF line ends read alike.
        {"@@ A\r\n42 01 10\r\n@@ B\r\n", {"A", "B"}, {1, 0}, 2},
        // The name starts at the fourth character; the last title loses its last letter.
        {"@@Gamma\n42 1 1\n@@ Last", {"amma", "Las"}, {1, 0}, 2},
        // Lines in comment blocks are not counted; titles inside them still are; '#' lines count
        // after the leading run.
        {"@@ A\n/*\n42 1 1\n*/\n# 42 2 2\n  42 3 3\nsl 5\n;; note\n", {"A"}, {2}, 1},
        {"; only text\n", {"Default Control "}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto list = readFunctionList(write("f.txt", c.text));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->names, c.names);
        EXPECT_EQ(list->lineCounts, c.counts);
        EXPECT_EQ(list->count, c.count);
    }
    // A file that cannot be read is told apart from one without titles, which still returns a
    // list.
    EXPECT_FALSE(readFunctionList((env.root() / "missing.txt").string()));
}

TEST_F(FuncFileTest, SliderNamesAndTheirDefaultPosition)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;
        int defaultIndex;
    };
    std::string many;
    // 70 titles exceed the limit of 64: n63 is the last one kept, and the default is worked out
    // from the kept names, 64 / 2 = 32.
    for (int i = 0; i < 70; ++i)
        many += "@@ n" + std::to_string(i) + "\n";
    // The default position is the number of names halved and rounded down: 3 gives 1, 5 gives 2, 2
    // gives 1. With one name or none it is 0. A third '@' does not become part of the name.
    const Case cases[] = {
        {"@@ Low\n@@@ Mid\n@@ High\n", {"Low", "Mid", "High"}, 1},
        {"@@ a\n@@ b\n@@ c\n@@ d\n@@ e\n", {"a", "b", "c", "d", "e"}, 2},
        {"@@ a\n@@ b\n", {"a", "b"}, 1},
        {"@@ a\n", {"a"}, 0},
        {"42 1 1\n", {}, 0},
        // Titles are read as they stand: a title behind blanks is no title.
        {"  @@ x\n@@ y\n", {"y"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto names = readSliderNames(write("s.txt", c.text));
        ASSERT_TRUE(names);
        EXPECT_EQ(names->names, c.names);
        EXPECT_EQ(names->defaultIndex, c.defaultIndex);
    }
    const auto capped = readSliderNames(write("many.txt", many));
    ASSERT_TRUE(capped);
    ASSERT_EQ(capped->names.size(), 64u);
    EXPECT_EQ(capped->names.back(), "n63");
    EXPECT_EQ(capped->defaultIndex, 32);
}

TEST_F(FuncFileTest, SliderChapterListsLinesWithTheNarrowMask)
{
    // Chapter 1 is the one under the first title, so the leading "42 1 1" belongs to none of the
    // chapters read here.
    const std::string file = write("s.txt",
                                   "42 1 1\n"
                                   "@@ Low\n42 12 180\n# 42 13 5 1ff\n"
                                   "@@ Mid\n/*\n42 14 7 3\n*/\nsl 1\n"
                                   "@@ High\n42 15 9\n");
    // A line without a mask gets ff, and the mask 1ff is cut to ff. The value 180 is wider than
    // the mask but stays as written. The line behind '#' is read too.
    EXPECT_EQ(readSliderChapter(file, 1), (std::vector<std::string>{"42 12 180 ff", "42 13 5 ff"}));
    // Unlike the function list's counts, a chapter includes lines inside a comment block. "sl 1"
    // is not a register line and is left out.
    EXPECT_EQ(readSliderChapter(file, 2), std::vector<std::string>{"42 14 7 3"});
    EXPECT_EQ(readSliderChapter(file, 3), std::vector<std::string>{"42 15 9 ff"});
    // A chapter past the last title and a missing file both give an empty list, so a caller cannot
    // tell them apart.
    EXPECT_TRUE(readSliderChapter(file, 4).empty());
    EXPECT_TRUE(readSliderChapter((env.root() / "none.txt").string(), 1).empty());
}

TEST_F(FuncFileTest, BarTitlesAfterTheirLeadingRun)
{
    // Blanks and '#' before "@@" are skipped here, whereas the slider reader rejects an indented
    // title. Blanks after "@@" are optional, those inside "B c" stay, and the carriage return is
    // dropped.
    const auto titles = readBarTitles(write("b.cfg", "42 1 1\n@@ A\n42 2 2\n  @@   B c\r\n# @@C\n"));
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, (std::vector<std::string>{"A", "B c", "C"}));
    EXPECT_FALSE(readBarTitles((env.root() / "no.cfg").string()));
}

TEST(FuncFile, CaptionComesFromTheLastPathComponent)
{
    // The name ends at the first dot after its first character: "gamma.set.old" gives "gamma",
    // while ".hidden" keeps its leading dot. Dots in folder names have no effect. The second
    // argument is appended as it stands.
    const struct {
        const char* path;
        const char* caption;
    } cases[] = {
        {"/cfg/gamma.set", "gamma v1.0.6"},
        {"/a.b/gamma.set", "gamma v1.0.6"},
        {"/home/u/.local/share/x.y/gamma.set.old", "gamma v1.0.6"},
        {"/cfg/gamma", "gamma v1.0.6"},
        {"gamma.set", "gamma v1.0.6"},
        {"/cfg/.hidden", ".hidden v1.0.6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(functionCaption(c.path, " v1.0.6"), c.caption) << c.path;
}

TEST(FuncFile, ShownAndFileLines)
{
    ASSERT_TRUE(parseShownLine("42 350a 10 ffff"));
    EXPECT_EQ(parseShownLine("42 350a 10 ffff")->reg, 0x350A);
    EXPECT_FALSE(parseShownLine("sl 100\n"));
    // A shown line needs its mask field; a file line may omit it and gets the mask passed in.
    EXPECT_FALSE(parseShownLine("42 350a 10"));
    // The value is printed as unsigned 32-bit hex, so -1 becomes ffffffff.
    EXPECT_EQ(formatRegLine({0x42, 0x350A, -1, 0xFF}), "42 350a ffffffff ff");
    // The line's own mask is limited to the width passed in: 1ffff & ffff = ffff.
    const auto masked = parseFileLine("42 1 2 1ffff", 0xFFFF, 0xFFFF);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->mask, 0xFFFF);
    EXPECT_EQ(parseFileLine("42 1 2", 0xFF, 0xFF)->mask, 0xFF);
    EXPECT_FALSE(parseFileLine("add this", 0xFF, 0xFF));
}

}  // namespace
