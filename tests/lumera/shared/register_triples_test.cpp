// Register-triple readers: skipped lines, the list of first appearances and the table bounds.
#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lumera/shared/register_triples.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

// Each test but the missing-file one writes a short text of hex triples under the test's own root,
// reads it back through a reader and checks the result code and the tables. The arrays start
// zeroed, so an entry still 0 shows that its line was skipped.
class RegisterTriples : public ::testing::Test {
protected:
    zt::test::TestEnv env;
    std::string write(const char* text)
    {
        const auto path = env.root() / "regs.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a reader opens the path.
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(RegisterTriples, SoftResetAndDriverLinesAreSkipped)
{
    const std::string path = write("60 12 80\r\n60 11 01\n88 00 05\n; comment\n60 11 02\n");
    std::array<std::uint8_t, 256> list {};
    std::array<std::uint8_t, 256> table {};
    EXPECT_EQ(ReadRegisterTriplesWithList(path, list, table), 1);
    // The first byte counts the registers listed: 0x11 is written twice but listed once, while the
    // table keeps the later value, 0x02.
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 0x11);
    EXPECT_EQ(table[0x11], 0x02);
    EXPECT_EQ(table[0x12], 0);
    EXPECT_EQ(table[0x00], 0);
}

TEST_F(RegisterTriples, RegistersOutsideTheTableAreRefused)
{
    const std::string path = write("60 10 1234\n60 FFFFFF 7\n60 100 9\n");
    std::array<std::uint32_t, 256> words {};
    EXPECT_EQ(ReadRegisterTriplesWords(path, words), 1);
    EXPECT_EQ(words[0x10], 0x1234u);
    // One entry more than 256 makes 0x100 the last valid index.
    std::array<std::uint8_t, 0x101> bytes {};
    EXPECT_EQ(ReadRegisterTriplesBytes(path, bytes), 1);
    // A byte table keeps the low byte of 0x1234.
    EXPECT_EQ(bytes[0x10], 0x34);
    EXPECT_EQ(bytes[0x100], 9);
    std::array<std::uint8_t, 4> shortList {};
    std::array<std::uint8_t, 0x101> table {};
    EXPECT_EQ(ReadRegisterTriplesWithList(path, shortList, table), 1);
    EXPECT_EQ(shortList[0], 1); // 0x100 does not fit a byte of the list
}

TEST_F(RegisterTriples, MissingFileGivesMinusOne)
{
    std::array<std::uint8_t, 256> table {};
    EXPECT_EQ(ReadRegisterTriplesBytes((env.root() / "none.txt").string(), table), -1);
}

} // namespace
} // namespace lumera
