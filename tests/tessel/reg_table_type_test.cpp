// Classifying register text files as function, slider and range tables.
#include "tessel/regcontrol/reg_table_type.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {
namespace fs = std::filesystem;
using namespace tessel;

// Checks how a register text file is classified from its first line and its "@@" heads. Each
// TableCase pairs a file's text with the expected type; the test writes it to a file of its own
// and passes that path to ChekRegTableType. Further tests cover paths that cannot be opened and
// names that differ in case.
struct TableCase {
    const char* what;
    std::string text;
    RegTableType expected;
};

TEST(RegTableType, ClassifiesByFirstLineAndHeads)
{
    // A slider mark on the first line decides before any head is counted. Otherwise a head counts
    // as a range when its name is followed by two numbers, the first from 1 to 16777215, and range
    // heads must outnumber plain ones: two against one gives a range table, one against one a
    // function table.
    const TableCase cases[] = {
        {"empty file", "", kRegTableNoHead},
        {"register lines only", "78 12 80\n78 11 01\n", kRegTableNoHead},
        {"function table", "@@@ Color\n@@ Normal\n78 11 01\n@@ Sepia\n78 11 02\n", kRegTableFunction},
        {"plain heads with names", "@@Normal\n78 11 01\n@@Night\n78 11 02\n", kRegTableFunction},
        {"slider mark", ";SL\n@@Gain 1 255\n78 11 01\n", kRegTableSlider},
        {"slider mark in any case", ";sL gain\n", kRegTableSlider},
        {"slider mark after leading blanks and #", " \t#;Sl\n", kRegTableSlider},
        {"blank between ; and the letters", "; SL\n@@Gain\n", kRegTableFunction},
        {"slider mark on a later line", "@@Gain\n;SL\n", kRegTableFunction},
        {"range table", "@@Gain 1 255\n78 11 01\n@@Exposure 16 4096\n78 12 01\n", kRegTableRange},
        {"range heads after leading blanks", "  @@Gain 1 255\n\t@@Exp 2 3\n", kRegTableRange},
        {"range heads outnumber plain ones", "@@A 1 2\n@@B 3 4\n@@C\n", kRegTableRange},
        {"equal range and plain heads", "@@A 1 2\n@@B\n", kRegTableFunction},
        {"blank after @@ reads no numbers", "@@ Gain 1 255\n@@ Exp 1 255\n", kRegTableFunction},
        {"upper bound in range", "@@A 16777215 1\n", kRegTableRange},
        {"above upper bound", "@@A 16777216 1\n", kRegTableFunction},
        {"zero", "@@A 0 5\n", kRegTableFunction},
        {"one number only", "@@A 5\n", kRegTableFunction},
        {"overlong number", "@@A 99999999999999999999999 5\n", kRegTableFunction},
        {"hexadecimal reads as 0", "@@A 0x10 0x20\n", kRegTableFunction},
        {"CR LF lines", ";sl\r\n@@A 1 2\r\n", kRegTableSlider},
        {"range heads with CR LF", "@@A 1 2\r\n@@B 3 4\r\n", kRegTableRange},
    };
    zt::test::TestEnv env;
    int n = 0;
    for (const TableCase& c : cases) {
        const fs::path file = env.root() / ("table" + std::to_string(n++) + ".txt");
        // The text is written in binary mode, so the CR LF cases reach the classifier with their
        // CR intact.
        zt::test::writeText(file, c.text);
        EXPECT_EQ(ChekRegTableType(file.string()), c.expected) << c.what;
    }
}

TEST(RegTableType, UnopenableFileIsMinusOne)
{
    zt::test::TestEnv env;
    EXPECT_EQ(ChekRegTableType((env.root() / "missing.txt").string()), kRegTableUnopened);
    // A directory exists and on Linux may even open for reading, yet it must give the same answer
    // as a missing file.
    EXPECT_EQ(ChekRegTableType(env.root().string()), kRegTableUnopened);
    EXPECT_EQ(ChekRegTableType(""), kRegTableUnopened);
}

TEST(RegTableType, FindsTheFileIgnoringCase)
{
    zt::test::TestEnv env;
    // On a case-sensitive file system the exact name is missing, so only a search that ignores
    // case finds this file.
    zt::test::writeText(env.root() / "Slider.TXT", ";SL\n");
    EXPECT_EQ(ChekRegTableType((env.root() / "slider.txt").string()), kRegTableSlider);
}

}  // namespace
