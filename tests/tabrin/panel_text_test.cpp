// The panel script's line source and attribute value forms.
#include <gtest/gtest.h>

#include "tabrin/panel/panel_text.h"

namespace tabrin {
namespace {

std::vector<std::pair<int, std::string>> lines(const std::string& text, std::size_t piece = SectionPiece)
{
    PanelLineSource source(text);
    std::vector<std::pair<int, std::string>> out;
    while (auto l = source.next(piece))
        out.emplace_back(source.lineNumber(), *l);
    return out;
}

using Lines = std::vector<std::pair<int, std::string>>;

TEST(PanelLineSource, SkipsCommentsAndCountsEveryPhysicalLine)
{
    EXPECT_EQ(lines("a\r\n; one\n;two\n  #b\n\nc"), (Lines{{1, "a"}, {4, "b"}, {5, ""}, {6, "c"}}));
    // A block opened and closed on one line runs on to the next line that begins with "*/".
    EXPECT_EQ(lines("/* x */\nhidden\n*/ back\nd\n"), (Lines{{3, "*/ back"}, {4, "d"}}));
    // The end inside a comment ends the text.
    EXPECT_EQ(lines("a\n;x\n;y"), (Lines{{1, "a"}}));
    EXPECT_EQ(lines("a\n/*\nnever closed\n"), (Lines{{1, "a"}}));
    // A long line comes in pieces, each read as a line.
    EXPECT_EQ(lines("abcdefgh\n", 3), (Lines{{1, "abc"}, {2, "def"}, {3, "gh"}}));
}

TEST(PanelText, AttributeValues)
{
    EXPECT_TRUE(matchKeyword("Location = 1", "Loc"));
    EXPECT_TRUE(matchKeyword("loc=1", "Loc"));
    EXPECT_FALSE(matchKeyword("Lo", "Loc"));
    EXPECT_EQ(valueAfterEquals("Name = \t#OK ; go").value(), "OK ; go");
    EXPECT_FALSE(valueAfterEquals("Name OK"));
    EXPECT_EQ(commandText("A(1);B(2)"), "A(1)");
    EXPECT_EQ(commandText("Go() ;x"), "Go() ");
    EXPECT_EQ(commandText(std::string(2000, 'x')).size(), CommandTextLength);
    EXPECT_EQ(parseBlockReference("VBS 100"), 100);
    EXPECT_EQ(parseBlockReference("100"), -1);  // the word is required
    EXPECT_EQ(parseBlockReference(""), -1);
    EXPECT_EQ(parseVariableName("Val = Gain"), "Gain");
    EXPECT_EQ(parseVariableName("Val=Gain"), "");
    EXPECT_EQ(parseMaskNumber("Mas = 0x04").value(), 4u);
    EXPECT_EQ(parseMaskNumber("Mas = 80000000").value(), 0x80000000u);
    EXPECT_FALSE(parseMaskNumber("Mas = zz"));
    EXPECT_EQ(parseDecimal(" 0xFF").value(), 0);  // "%d" reads the 0 only
    EXPECT_EQ(parseDecimal("99999999999").value(), INT_MAX);
}

TEST(PanelText, Locations)
{
    EXPECT_EQ(parseLocation("10 20 100 30"), (Rect{10, 52, 110, 82}));
    EXPECT_FALSE(parseLocation("10 20 100"));
    const Rect huge = parseLocation("2147483647 2147483647 2147483647 2147483647").value();
    EXPECT_EQ(huge.bottom, INT_MAX);  // saturated, not wrapped
}

struct StyleCase {
    const char* value;
    int flags;
};

class StyleWords : public testing::TestWithParam<StyleCase> {};

TEST_P(StyleWords, SetTheirBits)
{
    EXPECT_EQ(parseStyleWords(GetParam().value), GetParam().flags) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, StyleWords,
    testing::Values(StyleCase{"TAB|RIG", 0x13}, StyleCase{"TAB | RIG", 0x10}, StyleCase{"tabstop", 0x10},
        StyleCase{"FLO|DEC|TOP", 0x62}, StyleCase{"RIG|LEF", 0x01}, StyleCase{"|TAB", 0},
        StyleCase{"TAB||RIG", 0x10}, StyleCase{"BOT", 0}));

}  // namespace
}  // namespace tabrin
