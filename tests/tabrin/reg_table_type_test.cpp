// Telling register tables from panel scripts by their text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tabrin/panel/reg_table_type.h"

namespace tabrin {
namespace {

// Writes short texts to a temporary file and checks which kind GetRegTableType reports for each.
// The kind follows from the lines left once comments are skipped: a panel header in first place,
// or "@@" lines judged good or bad. MatchPrefix is tested directly on strings.
struct KindCase {
    const char* text;
    int kind;
};

class RegTableKinds : public testing::TestWithParam<KindCase> {};

TEST_P(RegTableKinds, FollowTheText)
{
    // All cases reuse this name within a process, so each must remove its file before the next
    // runs.
    const auto path = std::filesystem::temp_directory_path() / ("tabrin_kind_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << GetParam().text;
    EXPECT_EQ(GetRegTableType(path.string()), GetParam().kind) << GetParam().text;
    std::filesystem::remove(path);
}

// A good "@@" line has two numbers, neither zero nor as large as 16777216. Good lines must
// outnumber bad ones: one against one gives FunctionTable, two against one gives RangeTable.
INSTANTIATE_TEST_SUITE_P(Values, RegTableKinds,
    testing::Values(KindCase{"; comment\n[zts]\n", PanelScriptTable},
        KindCase{"  #[ZTS]\n", PanelScriptTable},
        KindCase{"/* block\n*/\n[ZTS]\n", NoTable},  // the "*/" line is the first line delivered
        KindCase{"\n[ZTS]\n", NoTable},              // a blank first line
        KindCase{"60 3000 1 ff\n", NoTable},
        KindCase{"@@ 16 32\n", RangeTable},
        KindCase{"@@ 0 32\n", FunctionTable},
        KindCase{"@@ 16\n", FunctionTable},
        KindCase{"@@ 16 16777216\n", FunctionTable},
        KindCase{"@@ 16 32\n@@ 0 1\n", FunctionTable},          // one good, one bad
        KindCase{"@@ 16 32\n@@ 1 2\n@@ x\n", RangeTable},       // two good, one bad
        KindCase{"@@ 1 2\n;\n;", RangeTable},                  // ends inside a comment run
        KindCase{"@@ 1 2\n/* never closed\n", RangeTable}));

TEST(RegTableKinds, UnreadableFile)
{
    EXPECT_EQ(GetRegTableType("/nonexistent/table.txt"), TableUnreadable);
    // On Linux a folder can be opened as a stream and fails only when read, so a check of the open
    // alone would miss it.
    EXPECT_EQ(GetRegTableType(std::filesystem::temp_directory_path().string()), TableUnreadable)
        << "a folder is no table";
}

TEST(MatchPrefix, IsCaseSensitiveAndStopsAtZero)
{
    // A zero ends the pattern, so only two characters are compared here and the "x" is ignored.
    EXPECT_EQ(MatchPrefix("@@x", '@', '@', 0), 1);
    EXPECT_EQ(MatchPrefix("/*", '/', '*', 0), 1);
    EXPECT_EQ(MatchPrefix("abc", 'a', 'b', 'c'), 1);
    EXPECT_EQ(MatchPrefix("abC", 'a', 'b', 'c'), 0);
    EXPECT_EQ(MatchPrefix("a", 'a', 'b', 0), 0);
    EXPECT_EQ(MatchPrefix("", ';', 0, 0), 0);
}

}  // namespace
}  // namespace tabrin
