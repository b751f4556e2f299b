// Path strings and hexadecimal text.
#include "tessel/regcontrol/path_text.h"

#include <gtest/gtest.h>

namespace {

using tessel::DropPrefixLength;
using tessel::GetFileNameFromPath;
using tessel::GetFileTitleFromPath;
using tessel::GetFolderFromPath;
using tessel::InsertBeforeExtension;
using tessel::StripExtension;

// The helpers run while the table is being built, so a row already holds the actual result and the
// loop just compares.
struct PathCase {
    const char* what;
    std::string result;
    std::string expected;
};

TEST(PathText, PathHelpers)
{
    // StripExtension cuts at the first dot after index 0, wherever it stands, so
    // "/my.dir/file.txt" shrinks to "/my". DropPrefixLength goes by length alone: "/Base" has five
    // characters, so "/Xase/sub" loses its first five and "/sub" is left.
    const PathCase cases[] = {
        {"first dot counts, also in a folder", StripExtension("/my.dir/file.txt"), "/my"},
        {"a leading dot is kept", StripExtension(".cfg"), ".cfg"},
        {"no dot", StripExtension("/work/func"), "/work/func"},
        {"replace", tessel::ReplaceExtension("/w/a.txt", ".cfg"), "/w/a.cfg"},
        {"exe name", tessel::MakeExeName("/w/pack.str"), "/w/pack.exe"},
        {"insert before extension", InsertBeforeExtension("/w/a.txt", "_1"), "/w/a_1.txt"},
        {"insert without extension", InsertBeforeExtension("/w/a", "_1"), "/w/a_1"},
        {"drop prefix length", DropPrefixLength("/Base/sub/f.txt", "/Base"), "/sub/f.txt"},
        {"prefix not compared", DropPrefixLength("/Xase/sub", "/Base"), "/sub"},
        {"shorter than prefix", DropPrefixLength("/a", "/Base"), "/a"},
        {"title", GetFileTitleFromPath("/Work/func1.txt"), "func1"},
        {"title of bare name", GetFileTitleFromPath("func1.txt"), "func1"},
        {"name", GetFileNameFromPath("/Work/func1.txt"), "func1.txt"},
        {"name with separator only at index 0", GetFileNameFromPath("/func1.txt"), "/func1.txt"},
        {"folder", GetFolderFromPath("/Work/func1.txt"), "/Work"},
        {"folder of bare name", GetFolderFromPath("func1.txt"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(PathText, HexText)
{
    // Leading blanks and "0x" are skipped and reading stops at the first character that is no
    // digit, so "12 34" gives 0x12 and text without digits gives 0. Eight F digits fill all 32
    // bits, which is -1 as an int.
    const std::pair<const char*, int> cases[] = {
        {"1f", 0x1f}, {"  0x3A0b", 0x3a0b}, {"FFFFFFFF", -1}, {"zz", 0}, {"", 0}, {"12 34", 0x12}, {"0x", 0}, {"-1", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(tessel::HexTextToInt(text), value) << text;
    EXPECT_EQ(tessel::IntToHexText(0x3A0B), "3a0b");
    EXPECT_EQ(tessel::IntToHexText(-1), "ffffffff");
    // 0xF3 & 0x33 is 0x33, so every asked bit is there; 0xF3 & 0x0C is 0.
    EXPECT_TRUE(tessel::AllBitsSet(0xF3, 0x33));
    EXPECT_FALSE(tessel::AllBitsSet(0xF3, 0x0C));
}

}  // namespace
