// Colourisers of the colour edit window: comment marks, block state carried between lines, keywords.
#include "quillet/edit/line_colorizer.h"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

using quillet::ColorRef;
using quillet::LineColors;

// One letter per character: k keyword, c comment (either kind), n ";;" note, h chapter, . default.
std::string shape(const LineColors& colours)
{
    std::string out;
    for (ColorRef c : colours) {
        switch (c) {
        case quillet::kKeywordColor: out += 'k'; break;
        case quillet::kRegFileCommentColor:
        case quillet::kScriptCommentColor: out += 'c'; break;
        case quillet::kRegFileNoteColor: out += 'n'; break;
        case quillet::kRegFileChapterColor: out += 'h'; break;
        case quillet::kDefaultTextColor: out += '.'; break;
        default: out += '?';
        }
    }
    return out;
}

template <class Colorizer>
std::vector<std::string> colourLines(Colorizer& colorizer, const std::vector<std::string>& lines)
{
    std::vector<std::string> shapes;
    for (const std::string& line : lines) {
        LineColors colours(3, 0x123456);  // stale entries must go
        colorizer.Colorize(line, colours, 0, 0);
        EXPECT_EQ(colours.size(), line.size()) << line;
        shapes.push_back(shape(colours));
    }
    return shapes;
}

TEST(RegFileColorizer, MarksChaptersNotesCommentsAndBlocks)
{
    quillet::CRegFileColorizer colorizer;
    const std::vector<std::string> shapes = colourLines(colorizer, {
        "@@ Mode",        // chapter from the mark
        "60 01 02 ;;n",   // note from ";;"
        "60 01 02 ; x",   // comment
        ";",              // a lone ';'
        "a /* b",         // block opens
        "60 01 02",       // inside the block
        "x */ y",         // closes through the '/'
        "60 01 02",       // outside again
    });
    EXPECT_EQ(shapes, (std::vector<std::string>{
                          "hhhhhhh", ".........nnn", ".........ccc", "c", "..cccc", "cccccccc", "cccc..", "........"}));
}

TEST(RegFileColorizer, BlockOpenedAndClosedOnOneLineStaysOpen)
{
    quillet::CRegFileColorizer colorizer;
    EXPECT_EQ(colourLines(colorizer, {"/* x */", "60 01"}), (std::vector<std::string>{"ccccccc", "ccccc"}));
    EXPECT_TRUE(colorizer.inBlockComment());
}

TEST(ScriptColorizer, CommentsKeywordsAndGroupMarks)
{
    quillet::CScriptColorizer colorizer;
    colorizer.AddKeywords(quillet::ScriptEditKeywords());
    const std::vector<std::string> shapes = colourLines(colorizer, {
        ";{ Group",              // ";{" is no comment, and a keyword
        "#define A 1 ; note",    // keyword, plain, comment from ';'
        "#delay 10",             // the set holds "delay", not "#delay"
        "chk\t30",               // a tab does not end a word
        "chx 30",                // not a keyword
        "/* block chk",          // nothing but comment from the mark
        "chk",                   // inside the block
        "end */ chk",            // closes; keywords after the mark
        "// chk",
    });
    EXPECT_EQ(shapes, (std::vector<std::string>{
                          "kk......", "kkkkkkk.....cccccc", ".........", "......", "......", "cccccccccccc",
                          "ccc", "cccccc.kkk", "cccccc"}));
}

TEST(LineColorizer, LoadsKeywordsFromAFileAndIgnoresMissingOnes)
{
    zt::test::TestEnv env;
    const std::string path = (env.root() / "words.txt").string();
    std::ofstream(path) << "alpha\n  beta\tgamma\n";
    quillet::CLineColorizer colorizer;
    colorizer.LoadFromFile(nullptr);
    colorizer.LoadFromFile("");
    colorizer.LoadFromFile((env.root() / "missing.txt").c_str());
    EXPECT_FALSE(colorizer.IsKeyword("alpha"));
    colorizer.LoadFromFile(path.c_str());
    for (const char* word : {"alpha", "beta", "gamma"})
        EXPECT_TRUE(colorizer.IsKeyword(word)) << word;
    EXPECT_FALSE(colorizer.IsKeyword("Alpha"));
    LineColors colours;
    colorizer.Colorize("x beta, gamma", colours, 0, 0);
    EXPECT_EQ(shape(colours), "........kkkkk");  // "beta," is not the word "beta"
    colorizer.Colorize("beta gamma", colours, 5, 1);  // mode 1: only before the position
    EXPECT_EQ(shape(colours), "kkkk......");
}

}  // namespace
