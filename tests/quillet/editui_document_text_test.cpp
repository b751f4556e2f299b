// Line ends of the document editor's files: detected on load, kept on save.
#include <gtest/gtest.h>

#include "quillet/editui/document_text.h"

namespace quillet {
namespace {

// For mixed files the first line end found settles the answer, so "a\nb\r\nc" counts as Lf. Text
// without a line end, the empty text included, falls back to CrLf.
TEST(DocumentText, FirstLineEndDecides)
{
    const struct {
        const char* bytes;
        LineEnd expected;
    } cases[] = {
        {"a\r\nb\r\n", LineEnd::CrLf}, {"a\nb\n", LineEnd::Lf}, {"a\rb\r", LineEnd::Cr},
        {"no end", LineEnd::CrLf},     {"", LineEnd::CrLf},     {"a\nb\r\nc", LineEnd::Lf},
        {"a\r", LineEnd::Cr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectLineEnd(c.bytes), c.expected) << c.bytes;
}

TEST(DocumentText, SavedTextUsesTheLoadedLineEndsEverywhere)
{
    const struct {
        const char* text;
        LineEnd end;
        const char* expected;
    } cases[] = {
        {"a\nb\n", LineEnd::CrLf, "a\r\nb\r\n"},
        {"a\r\nb\r\n", LineEnd::Lf, "a\nb\n"},
        {"a\r\nb\nc\rd", LineEnd::Lf, "a\nb\nc\nd"},
        {"a\n\nb", LineEnd::Cr, "a\r\rb"},
        {"single", LineEnd::Lf, "single"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithLineEnds(c.text, c.end), c.expected) << c.text;
}

TEST(DocumentText, LinesKeepAnEmptyLastLineAfterAFinalLineEnd)
{
    EXPECT_EQ(SplitLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
    // A lone \r followed by a \r\n pair: two line ends, and so three empty lines. The number of
    // lines is one more than the number of line ends, which is why empty text still gives one
    // empty line.
    EXPECT_EQ(SplitLines("\r\r\n"), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace quillet
