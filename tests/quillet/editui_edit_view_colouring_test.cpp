// The document editor's line colouring: blocks per line and the state carried between lines.
#include <gtest/gtest.h>

#include "quillet/editui/edit_view_colouring.h"

namespace quillet {
namespace {

// One letter per character: n normal, k keyword, c comment, s string.
std::string classes(const std::string& line, unsigned& state)
{
    std::vector<ColourBlock> blocks;
    state = ColourLine(line, state, blocks);
    std::string out;
    for (const EditColour c : BlockColours(line.size(), blocks))
        out += "nkcs"[static_cast<int>(c)];
    return out;
}

struct LineCase {
    const char* line;
    const char* expected;
};

TEST(EditViewColouring, LinesStartingWithoutState)
{
    const LineCase cases[] = {
        // A register line with a remark: comment from the ';' on.
        {"60 1A 0033 ; gain", "nnnnnnnnnnncccccc"},
        // A group line: ";{" is a keyword, the title normal text.
        {";{ Sensor setup", "kknnnnnnnnnnnnn"},
        // "#define" is a keyword; the name and the number are normal.
        {"#define GAIN 10", "kkkkkkknnnnnnnn"},
        // Case is kept: capitals are no keyword.
        {"#DEFINE GAIN 10", "nnnnnnnnnnnnnnn"},
        // ";#define" is a comment: ';' followed by '#' opens one.
        {";#define X", "cccccccccc"},
        {"delay 5 // wait", "kkkkknnnccccccc"},
        {"chk \"text\" x", "kkknssssssnn"},
        // Keywords only as whole words; numbers are never coloured.
        {"delayed 1234", "nnnnnnnnnnnn"},
        {"@@ chapter", "kknnnnnnnn"},
        {"}} ;}}", "kknkkk"},
        {"a;", "nc"},
    };
    for (const LineCase& c : cases) {
        unsigned state = 0;
        EXPECT_EQ(classes(c.line, state), c.expected) << c.line;
        EXPECT_EQ(state, 0u) << c.line;
    }
}

TEST(EditViewColouring, BlockCommentRunsOverLinesUpToItsCloseOnly)
{
    unsigned state = 0;
    EXPECT_EQ(classes("60 01 02 /* start", state), "nnnnnnnnncccccccc");
    EXPECT_EQ(state, kBlockCommentState);
    EXPECT_EQ(classes("still comment", state), "ccccccccccccc");
    EXPECT_EQ(state, kBlockCommentState);
    // An empty line passes the block state on.
    EXPECT_EQ(classes("", state), "");
    EXPECT_EQ(state, kBlockCommentState);
    EXPECT_EQ(classes("end */ delay", state), "ccccccnkkkkk");
    EXPECT_EQ(state, 0u);
    // "/*/" does not close the comment it opens.
    EXPECT_EQ(classes("x /*/ y", state), "nnccccc");
    EXPECT_EQ(state, kBlockCommentState);
}

TEST(EditViewColouring, OnlyABackslashAtTheEndCarriesLineStates)
{
    unsigned state = 0;
    classes("\"open string", state);
    EXPECT_EQ(state, 0u);
    classes("\"open string\\", state);
    EXPECT_EQ(state, kStringState);
    EXPECT_EQ(classes("still\" delay", state), "ssssssnkkkkk");
    EXPECT_EQ(state, 0u);
    classes("// note \\", state);
    EXPECT_EQ(state, kLineCommentState);
    EXPECT_EQ(classes("delay", state), "ccccc");
}

TEST(EditViewColouring, KeywordTableHoldsTwentySevenEntries)
{
    EXPECT_EQ(EditViewKeywords().size(), 27u);
    for (const char* word : {"Murdale", "@@", "#elseifndef", ";{{", "}}", "chk", "private"})
        EXPECT_TRUE(IsEditViewKeyword(word)) << word;
    for (const char* word : {"murdale", "#If", "{{", "", "chk "})
        EXPECT_FALSE(IsEditViewKeyword(word)) << word;
}

}  // namespace
}  // namespace quillet
