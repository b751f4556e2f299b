// Folder and file helpers and register value files.
#include "tessel/regcontrol/file_utils.h"

#include <array>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tessel/regcontrol/reg_value_files.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {
namespace fs = std::filesystem;
using zt::test::readText;
using zt::test::writeText;

// Runs the folder, file and register-value helpers on real files and checks both their return
// codes and what they leave on disk. Each test makes its own TestEnv and works below its root, so
// no test depends on files from another. Input is written first, the helper is called, and the
// result is read back or the output arrays are inspected. The return value's meaning differs by
// helper: a count for the listings, 1 or -1 for copying, appending and reading values. For
// CreateFolderPath, 0 on the second call means the path was already there.
TEST(FileUtils, CreateFolderPathCreatesEveryLevelOnce)
{
    zt::test::TestEnv env;
    const std::string path = (env.root() / "A/B/C").string();
    EXPECT_NE(tessel::CreateFolderPath(path), 0);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(tessel::CreateFolderPath(path), 0);
}

TEST(FileUtils, FindFolderFilesMatchesIgnoringCaseWithinCapacity)
{
    zt::test::TestEnv env;
    const fs::path dir = env.root() / "db";
    fs::create_directories(dir);
    for (const char* name : {"a.ztd", "B.ZTD", "c.txt", "d.ztd"})
        writeText(dir / name, "x");
    // Three files match but the array holds two, so the result is the number stored, not the
    // number found. The third match, d.ztd, must not be written past the end.
    std::array<std::string, 2> out;
    EXPECT_EQ(tessel::FindFolderFiles(dir.string(), "/*.ztd", out.data(), static_cast<int>(out.size())), 2);
    EXPECT_EQ(out, (std::array<std::string, 2>{(dir / "a.ztd").string(), (dir / "B.ZTD").string()}));
    std::vector<std::string> all;
    // The list version has no capacity, so d.ztd appears too. B.ZTD has to match "*.ztd" even on a
    // file system that tells case apart.
    EXPECT_EQ(tessel::FindFolderFilesToList(dir.string(), "/*.ztd", &all), 3);
    EXPECT_EQ(all, (std::vector<std::string>{(dir / "a.ztd").string(), (dir / "B.ZTD").string(),
                                             (dir / "d.ztd").string()}));
    // A missing folder gives 0, the same as a folder without matches.
    EXPECT_EQ(tessel::FindFolderFilesToList((env.root() / "missing").string(), "/*.ztd", &all), 0);
}

// A folder is listed by name, case ignored, as the Windows file systems the files come from list it,
// whatever order the files were made in: letters compare as capitals, so '_' comes after them.
TEST(FileUtils, FolderFilesComeInNameOrderIgnoringCase)
{
    zt::test::TestEnv env;
    const fs::path dir = env.root() / "bars";
    fs::create_directories(dir);
    // The last two names pin the comparison: 'Z' is 0x5A, '_' is 0x5F and 'z' is 0x7A. Comparing
    // in lower case would put bar_a.cfg before barz.cfg.
    const std::vector<std::string> byName = {"bar01.cfg", "bar02.cfg", "Bar03.cfg", "bar04.cfg", "BAR05.cfg",
                                             "bar06.cfg", "bar07.cfg", "bar08.cfg", "bar09.cfg", "bar10.cfg",
                                             "bar11.cfg", "bar12.cfg", "barz.cfg",  "bar_a.cfg"};
    // A permutation of the 14 indexes, starting with barz.cfg, so a listing in creation order
    // would fail.
    for (const std::size_t i : {12u, 3u, 7u, 0u, 13u, 10u, 5u, 1u, 9u, 11u, 4u, 8u, 2u, 6u})
        writeText(dir / byName[i], "@@ x\n");
    std::vector<std::string> listed;
    ASSERT_EQ(tessel::FindFolderFilesToList(dir.string(), "/*.cfg", &listed), static_cast<int>(byName.size()));
    // The listing returns full paths; only the file names are compared.
    for (std::string& path : listed)
        path = fs::path(path).filename().string();
    EXPECT_EQ(listed, byName);
}

TEST(FileUtils, CopyAppendAndWritableKeepContent)
{
    zt::test::TestEnv env;
    const fs::path src = env.root() / "src.txt";
    // One and a half times 0x100000 bytes, so copying in pieces of that size takes a full piece
    // and a partial one.
    const std::string text(3 * 0x100000 / 2, 'q');
    writeText(src, text);
    EXPECT_EQ(tessel::CopyFileByChunks(src.string(), (env.root() / "dst.txt").string()), 1);
    EXPECT_EQ(readText(env.root() / "dst.txt"), text);
    EXPECT_EQ(tessel::CopyFileByChunks((env.root() / "none").string(), (env.root() / "x").string()), -1);

    EXPECT_TRUE(tessel::FileWritable(src.string()));
    // The check for writability must not truncate or change the file, so its content is read
    // again.
    EXPECT_EQ(readText(src), text);
    EXPECT_FALSE(tessel::FileExists((env.root() / "none").string()));
    EXPECT_EQ(tessel::WriteMarkerFile((env.root() / "mark").string()), 1);
    EXPECT_EQ(readText(env.root() / "mark"), "1");

    writeText(env.root() / "lines.txt", "a\nb\n");
    std::FILE* out = std::fopen((env.root() / "out.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(tessel::AppendFileTo(out, (env.root() / "lines.txt").string()), 1);
    EXPECT_EQ(tessel::AppendFileTo(out, (env.root() / "none").string()), -1);
    // Closing flushes the buffered output; reading the file earlier could miss text.
    std::fclose(out);
    EXPECT_EQ(readText(env.root() / "out.txt"), "a\nb\n");
}

TEST(FileUtils, LinesFromWindowsFilesEndInANewline)
{
    zt::test::TestEnv env;
    // 254 characters and the carriage return fill a 255-character piece, leaving the newline to
    // start the next one. The pair must still become a single newline.
    const std::string longLine(254, 'x');
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // The NUL case passes explicit lengths, 7 bytes in and 6 out, because a string built from the
    // bare literal would end at the NUL.
    const Case cases[] = {
        {"carriage return and newline", "@@ VGA\r\n42 0100 01\r\n", "@@ VGA\n42 0100 01\n"},
        {"the pair split by the 255-character piece", longLine + "\r\nb\r\n", longLine + "\nb\n"},
        {"a carriage return alone stays", "a\rb\n", "a\rb\n"},
        {"no line end at the end", "a\r\nb", "a\nb"},
        {"a NUL byte inside a line", std::string("a\0b\r\nc\n", 7), std::string("a\0b\nc\n", 6)},
    };
    for (const auto& c : cases) {
        writeText(env.root() / "lines.txt", c.in);
        std::FILE* out = std::fopen((env.root() / "out.txt").c_str(), "w");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(tessel::AppendFileTo(out, (env.root() / "lines.txt").string()), 1) << c.what;
        std::fclose(out);
        EXPECT_EQ(readText(env.root() / "out.txt"), c.out) << c.what;
    }
}

TEST(FileUtils, DeleteTreeRemovesReadOnlyContent)
{
    zt::test::TestEnv env;
    const fs::path dir = env.root() / "tree";
    fs::create_directories(dir / "sub");
    writeText(dir / "sub/f.txt", "x");
    fs::permissions(dir / "sub/f.txt", fs::perms::owner_read, fs::perm_options::replace);
    // On POSIX systems, removing a file needs write permission on its folder, not on the file.
    // Without it on "sub", a plain delete of f.txt fails for an ordinary user, so the permissions
    // have to be restored first.
    fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // The folder must exist again and be empty afterwards, whereas DeleteTree below removes the
    // folder itself.
    tessel::RecreateFolder(dir.string());
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
    tessel::DeleteTree(dir.string().c_str());
    EXPECT_FALSE(fs::exists(dir));
    tessel::DeleteTree("");
    EXPECT_EQ(tessel::DeleteSilently((env.root() / "none").c_str()), 0);
}

TEST(FileUtils, DeleteWithShellAsksFirst)
{
    zt::test::TestEnv env;
    const fs::path f = env.root() / "f.txt";
    writeText(f, "x");
    zt::test::MessageBoxRecorder messages;
    // The recorder answers in place of a user, so the answer is set before the call that asks.
    messages.setAnswer(platform::IDNO);
    tessel::DeleteWithShell(f.string());
    EXPECT_TRUE(fs::exists(f));
    messages.setAnswer(platform::IDYES);
    tessel::DeleteWithShell(f.string());
    EXPECT_FALSE(fs::exists(f));
    // Both calls ask, including the one answered with No.
    ASSERT_EQ(messages.boxes().size(), 2u);
    EXPECT_EQ(messages.boxes()[0].caption, "File delete..");
}

TEST(RegValueFiles, TableFileListsEachRegisterOnce)
{
    zt::test::TestEnv env;
    const fs::path f = env.root() / "regs.txt";
    // list[0] holds the count and the register numbers follow; values is indexed by register. Only
    // 0x11 is expected in the list, once, and its later line wins with 2. The line for 88 leaves
    // values[0] at zero, 1ff does not fit a byte index and is not listed, and 0x12 is neither
    // listed nor stored.
    writeText(f, "42 12 80\n42 11 01\n88 0 42\n# 42 13 05\n42 11 02\n42 1ff 07\n");
    std::array<std::uint8_t, 256> list{}, values{};
    EXPECT_EQ(tessel::ReadRegTableFile(f.string(), list.data(), values.data()), 1);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 0x11);
    EXPECT_EQ(values[0x11], 2);
    EXPECT_EQ(values[0x12], 0);
    EXPECT_EQ(values[0x00], 0);

    std::array<int, 256> ints{};
    writeText(f, "42 12 180\n88 13 2\n");
    // The int reader keeps 0x180 whole, while the byte reader below keeps its low eight bits,
    // 0x80. The line for 88 is ignored.
    EXPECT_EQ(tessel::ReadRegValues(f.string(), ints.data()), 1);
    EXPECT_EQ(ints[0x12], 0x180);
    EXPECT_EQ(ints[0x13], 0);
    EXPECT_EQ(tessel::ReadRegValueBytes(f.string(), values.data()), 1);
    EXPECT_EQ(values[0x12], 0x80);
    EXPECT_EQ(tessel::ReadRegValues((env.root() / "none").string(), ints.data()), -1);
}

TEST(RegValueFiles, TableFileStopsListingAt255Registers)
{
    zt::test::TestEnv env;
    const fs::path f = env.root() / "regs.txt";
    std::string text;
    for (int reg = 0; reg < 256; ++reg) {
        char line[32];
        std::snprintf(line, sizeof line, "42 %x 1\n", reg);
        text += line;
    }
    writeText(f, text);
    std::array<std::uint8_t, 256> list{}, values{};
    EXPECT_EQ(tessel::ReadRegTableFile(f.string(), list.data(), values.data()), 1);
    // The count shares the 256-byte array with the registers, leaving room for 255 of them. A
    // count of 256 would also wrap to 0 in its byte.
    EXPECT_EQ(list[0], 255);
}

}  // namespace
