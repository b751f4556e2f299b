// Scrambled script files: layout, round trip, header test, a write that fails and the substitution
// table setting.
#include "quillet/script_scrambler.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "quillet_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace quillet {
namespace {

TEST(ScriptScrambler, WritesHeaderBlocksAndClearTailAndReadsBack)
{
    test::ScriptFolder folder;
    const ScriptScrambler scrambler;
    const ScrambleTable table = ScriptScrambler::DefaultTable();
    // 0 and 5 have no whole block of eight bytes, 8 and 16 have no tail, and 13 and 1001 have
    // both.
    for (std::size_t length : {0u, 5u, 8u, 13u, 16u, 1001u}) {
        std::string script;
        // The literal has 22 characters and its closing zero, so the remainder of 23 also picks
        // that zero. The longest script therefore contains zero bytes, and the comparisons below
        // must go by length and not stop at the first zero.
        for (std::size_t i = 0; i < length; ++i)
            script.push_back(static_cast<char>("#define A 1\r\n60 12 34\n"[i % 23]));
        const auto plain = folder.write("plain.ztt", script);
        const auto scrambled = folder.path() / "s.ztt";
        ASSERT_EQ(scrambler.Write(plain.string(), scrambled.string()), 1);
        std::string bytes = folder.read("s.ztt");
        ASSERT_EQ(bytes.size(), 8 + length);
        // The header contains zero bytes too, so its length is given explicitly.
        EXPECT_EQ(bytes.compare(0, 8, std::string("\x11\x08\x19\x93\x00\x00\x00\x10", 8)), 0);
        const std::size_t blocks = length / 8;
        for (std::size_t k = 0; k < blocks; ++k) {
            for (int i = 0; i < 8; ++i) {
                // Each block is stored back to front with every byte replaced through the table:
                // for the first block, "#define ", the first stored byte stands for the space and
                // the last one for '#'.
                EXPECT_EQ(static_cast<unsigned char>(bytes[8 + 8 * k + i]),
                          table[static_cast<unsigned char>(script[8 * k + 7 - i])]);
            }
        }
        // Bytes after the last whole block stay as they are: of 13 bytes the last five stand in
        // clear from offset 16.
        EXPECT_EQ(bytes.substr(8 + 8 * blocks), script.substr(8 * blocks));
        EXPECT_EQ(scrambler.IsScrambled(scrambled.string()), 1);

        const int size = static_cast<int>(bytes.size());
        // Unscrambling works in the buffer itself and moves the text to its front, over the
        // header. The eight bytes gained leave room for the closing zero that is tested below.
        ASSERT_EQ(scrambler.Unscramble(bytes.data(), size), 1);
        EXPECT_EQ(std::string(bytes.c_str(), bytes.c_str() + length), script);
        EXPECT_EQ(bytes[length], '\0');

        ASSERT_EQ(scrambler.Write(plain.string(), (folder.path() / "s2.ztt").string()), 1);
        // The same script gives the same bytes each time, so nothing random or dependent on the
        // time goes into the file.
        EXPECT_EQ(folder.read("s2.ztt"), folder.read("s.ztt"));
    }
}

// Save Encryption may name the script file itself as the destination.
TEST(ScriptScrambler, WritingOverTheSourceScramblesItsText)
{
    test::ScriptFolder folder;
    const ScriptScrambler scrambler;
    const std::string script = "#define A 1\n60 12 34 ff\n";
    const auto path = folder.write("s.ztt", script).string();
    // With one path for both, the source has to be read completely before the destination is
    // replaced.
    ASSERT_EQ(scrambler.Write(path, path), 1);
    std::string bytes = folder.read("s.ztt");
    ASSERT_EQ(bytes.size(), 8 + script.size());
    ASSERT_EQ(scrambler.Unscramble(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_STREQ(bytes.c_str(), script.c_str());

    // A folder opens but cannot be read: no file is written and no success reported.
    EXPECT_EQ(scrambler.Write(folder.path().string(), (folder.path() / "o").string()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "o"));
}

// On a full disk a destination that is there, the script itself included, keeps its bytes; the box
// says why and no temporary file is left.
TEST(ScriptScrambler, AWriteThatFailsKeepsTheDestination)
{
    for (const bool overSource : {false, true}) {
        SCOPED_TRACE(overSource ? "over the source" : "over another file");
        test::ScriptFolder folder;
        std::vector<std::string> boxes;
        const ScriptScrambler scrambler(ScriptScrambler::DefaultTable(), [&](const std::string& t) { boxes.push_back(t); });
        const std::string script = "#define A 1\n60 12 34 ff\n";
        const std::string source = folder.write("s.ztt", script).string();
        const std::string old = overSource ? script : std::string("\x11\x08\x19\x93\x00\x00\x00\x10old", 11);
        const std::string destination = overSource ? source : folder.write("s.bin", old).string();
        // The folder is listed before the write, so that a temporary file left by the failure
        // would show up as an extra entry.
        const auto entries = zt::test::folderEntries(folder.path());
        {
            // The scrambled form is eight bytes longer than the script, so a limit of the script's
            // own size lets the write begin but not finish. The limit ends with the inner block,
            // before the files are read back.
            const zt::test::FileSizeLimit fullDisk(script.size());
            EXPECT_EQ(scrambler.Write(source, destination), 0);
        }
        EXPECT_EQ(boxes, std::vector<std::string>{"Write File problem\nFile too large"});
        EXPECT_EQ(folder.read(std::filesystem::path(destination).filename().string()), old);
        EXPECT_EQ(folder.read("s.ztt"), script);
        EXPECT_EQ(zt::test::folderEntries(folder.path()), entries);
    }
}

TEST(ScriptScrambler, IsScrambledAndFailures)
{
    test::ScriptFolder folder;
    std::vector<std::string> boxes;
    const ScriptScrambler scrambler(ScriptScrambler::DefaultTable(), [&](const std::string& t) { boxes.push_back(t); });
    EXPECT_EQ(scrambler.IsScrambled(folder.write("plain.ztt", "60 12 34 ff\n").string()), 0);
    // Five bytes that begin like the header are too few to be one, and the file counts as plain
    // text. An unreadable file gives -1 instead, together with a message box.
    EXPECT_EQ(scrambler.IsScrambled(folder.write("short.ztt", std::string("\x11\x08\x19\x93\x00", 5)).string()), 0);
    EXPECT_EQ(scrambler.IsScrambled((folder.path() / "missing").string()), -1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Read File problem"});
    EXPECT_EQ(scrambler.Write((folder.path() / "missing").string(), (folder.path() / "o").string()), 0);
    EXPECT_EQ(scrambler.Write(folder.write("p", "x").string(), (folder.path() / "no/such/dir/o").string()), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Read File problem", "Read File problem",
                                               "Write File problem\nNo such file or directory"}));
    char small[4] = {1, 2, 3, 4};
    // A buffer shorter than the eight-byte header is refused.
    EXPECT_EQ(scrambler.Unscramble(small, 4), 0);
}

TEST(ScriptScrambler, TableSettingMustBeItsOwnInverse)
{
    const ScrambleTable defaults = ScriptScrambler::DefaultTable();
    // The same table is used for scrambling and for reading back, so replacing a byte twice has to
    // return the byte itself.
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(defaults[defaults[b]], b);
    EXPECT_EQ(ScriptScrambler::ParseTable(ScriptScrambler::FormatTable(defaults)), defaults);

    ScrambleTable identity{};
    for (int b = 0; b < 256; ++b)
        identity[b] = static_cast<std::uint8_t>(b);
    // 1, 2 and 3 change places in a ring. No value is lost, but applying the table twice turns 1
    // into 3, so the table cannot undo itself and has to be refused.
    ScrambleTable notInverse = identity;
    notInverse[1] = 2;
    notInverse[2] = 3;
    notInverse[3] = 1;
    EXPECT_FALSE(ScriptScrambler::ParseTable(ScriptScrambler::FormatTable(notInverse)));
    // A table is written as 512 hex digits, two for each of 256 bytes. Text that is too short or
    // of the right length with other characters is refused.
    EXPECT_FALSE(ScriptScrambler::ParseTable("00"));
    EXPECT_FALSE(ScriptScrambler::ParseTable(std::string(512, 'g')));

    // A file scrambled with one table reads back only with that table.
    test::ScriptFolder folder;
    const auto plain = folder.write("p.ztt", "60 12 34 ff\n61 12 V\n");
    const ScriptScrambler own(identity);
    ASSERT_EQ(own.Write(plain.string(), (folder.path() / "s").string()), 1);
    std::string bytes = folder.read("s");
    // The identity table replaces nothing, so just the reversal of the block remains: "60 12 34"
    // is stored as "43 21 06".
    EXPECT_EQ(bytes.substr(8, 8), "43 21 06");
    ASSERT_EQ(own.Unscramble(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_STREQ(bytes.c_str(), "60 12 34 ff\n61 12 V\n");
}

}  // namespace
}  // namespace quillet

namespace quillet {
namespace {

TEST(ScriptScramblerSetting, TableComesFromTheSettingsStoreWhenValid)
{
    zt::test::TestEnv env;
    EXPECT_EQ(ScriptScrambler::LoadTable(), ScriptScrambler::DefaultTable());

    // 255 - b is its own inverse, since 255 - (255 - b) is b again, so this table is accepted from
    // the settings.
    ScrambleTable swapped{};
    for (int b = 0; b < 256; ++b)
        swapped[b] = static_cast<std::uint8_t>(255 - b);
    platform::RegistryKey key(ScriptScrambler::SettingsKey);
    ASSERT_TRUE(key.create());
    ASSERT_TRUE(key.setString(ScriptScrambler::TableValue, ScriptScrambler::FormatTable(swapped)));
    EXPECT_EQ(ScriptScrambler::LoadTable(), swapped);

    // The length and the digits are right here, but the table is not its own inverse. Loading then
    // falls back to the default table instead of using the stored one.
    ASSERT_TRUE(key.setString(ScriptScrambler::TableValue, std::string(512, '0')));
    EXPECT_EQ(ScriptScrambler::LoadTable(), ScriptScrambler::DefaultTable());
}

}  // namespace
}  // namespace quillet
