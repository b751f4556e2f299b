// Folder and file functions on a temporary folder.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lumera/shared/file_functions.h"
#include "lumera/shared/system_functions.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;

// Checks helpers that copy, write, find and delete files, read a block from a stream and open
// named shared memory, using real files in a temporary folder. The fixture creates the folder
// before a test body runs; tests build their own files there and judge a call by its return value
// and by what is on disk afterwards, often read back as raw bytes. The full-disk test passes
// different kinds of save through one table, so they all have to keep the same promise.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileFunctions : public ::testing::Test {
protected:
    zt::test::TestEnv env;
    // Must stay declared below env: members are initialised in declaration order, and this one
    // calls env.root().
    fs::path dir = env.root() / "files";
    void SetUp() override { fs::create_directories(dir); }
};

TEST_F(FileFunctions, CreateFolderPathMakesEveryLevelOnce)
{
    const std::string path = (dir / "a/b/c").string();
    EXPECT_NE(CreateFolderPath(path), 0);
    EXPECT_TRUE(fs::is_directory(path));
    // 0 here means there was nothing left to create, so a caller cannot treat 0 alone as a missing
    // folder.
    EXPECT_EQ(CreateFolderPath(path), 0);
}

TEST_F(FileFunctions, CopyInChunksCopiesBytesAndRefusesAMissingSource)
{
    const fs::path empty = dir / "empty.bin";
    std::ofstream(empty).close();
    EXPECT_EQ(CopyFileInChunks(empty.string(), (dir / "copy0").string()), 1);
    EXPECT_TRUE(fs::exists(dir / "copy0"));
    EXPECT_EQ(fs::file_size(dir / "copy0"), 0u);

    // 3145745 bytes, an odd number, so no even chunk size divides it and the copy has to end with
    // a short piece.
    std::string big(3 * 1048576 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    std::ofstream(dir / "big.bin", std::ios::binary) << big;
    EXPECT_EQ(CopyFileInChunks((dir / "big.bin").string(), (dir / "copy1").string()), 1);
    EXPECT_EQ(slurp(dir / "copy1"), big);

    // A source that cannot be opened gives -1, apart from the 0 of a failed save, and the target
    // must not be created on the way.
    EXPECT_EQ(CopyFileInChunks((dir / "missing").string(), (dir / "copy2").string()), -1);
    EXPECT_FALSE(fs::exists(dir / "copy2"));
}

TEST_F(FileFunctions, FlagTextAndAppend)
{
    EXPECT_EQ(WriteFlagFile((dir / "flag").string()), 1);
    EXPECT_EQ(slurp(dir / "flag"), "1");
    EXPECT_EQ(WriteFlagFile((dir / "no/such/flag").string()), 0);
    WriteTextFile((dir / "t.txt").string(), "one\ntwo\n");
    EXPECT_EQ(FileExists((dir / "t.txt").string()), 1);
    EXPECT_EQ(FileExists((dir / "u.txt").string()), 0);

    const fs::path outPath = dir / "out.txt";
    std::FILE* out = std::fopen(outPath.c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(AppendTextFileTo(out, (dir / "t.txt").string()), 1);
    // The missing file must add nothing to the open stream; the comparison after fclose shows this
    // too.
    EXPECT_EQ(AppendTextFileTo(out, (dir / "u.txt").string()), -1);
    // Closing flushes the buffered text; reading the file earlier could find it still empty.
    std::fclose(out);
    EXPECT_EQ(slurp(outPath), "one\ntwo\n");
}

// The copy, the flag file and the text file on a full disk: the file they were to replace stays byte
// for byte, the result and the reason say so, and nothing is left beside it.
TEST_F(FileFunctions, SavesOnAFullDiskKeepTheFileTheyWereToReplace)
{
    const fs::path source = dir / "source.bin";
    std::ofstream(source, std::ios::binary) << std::string(9000, 's');
    const fs::path folder = dir / "full";
    fs::create_directories(folder);
    const fs::path target = folder / "target";
    struct Save {
        const char* name;
        std::function<int(int*)> save;
        std::string written;
    };
    // The lambdas hold source and target by reference, so both must outlive the table. Written is
    // what the target must contain once the save succeeds.
    const Save saves[] = {
        { "copy", [&](int* e) { return CopyFileInChunks(source.string(), target.string(), e); }, std::string(9000, 's') },
        { "flag", [&](int* e) { return WriteFlagFile(target.string(), e); }, "1" },
        { "text", [&](int* e) { return WriteTextFile(target.string(), "one\ntwo\n", e); }, "one\ntwo\n" },
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        std::ofstream(target, std::ios::binary) << "old\n";
        // Both start at the values of a success, so the 0 and EFBIG expected below can only come
        // from the save.
        int error = 0;
        int result = 1;
        {
            // The limit lasts only for this block. It has to end before the retry below, which
            // needs to write again.
            const zt::test::FileSizeLimit full(0);
            result = s.save(&error);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(slurp(target), "old\n");
        EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "target" });

        // error still holds EFBIG from the failed try, so a successful save must set it back to 0
        // itself.
        EXPECT_EQ(s.save(&error), 1);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(slurp(target), s.written);
    }
}

TEST_F(FileFunctions, FindFolderFilesNeverWritesPastTheArray)
{
    for (const char* name : { "a.bmp", "b.bmp", "c.bmp", "d.txt" })
        std::ofstream(dir / name).close();
    std::string two[2];
    // Three files match but the array has two places: the result is the number stored, not the
    // number found. Which two are stored is left open, as only their folder is checked.
    EXPECT_EQ(FindFolderFiles(dir.string(), "/*.bmp", two), 2);
    EXPECT_EQ(fs::path(two[0]).parent_path(), dir);
    std::vector<std::string> all;
    EXPECT_EQ(FindFolderFilesToList(dir.string(), "/*.bmp", all), 3);
}

TEST_F(FileFunctions, DeleteAndRecreate)
{
    fs::create_directories(dir / "tree/sub");
    std::ofstream(dir / "tree/sub/f").close();
    // The file is made read-only so that emptying the tree has to cope with an entry that has no
    // write permission.
    fs::permissions(dir / "tree/sub/f", fs::perms::owner_read);
    RecreateFolder((dir / "tree").string());
    EXPECT_TRUE(fs::is_directory(dir / "tree"));
    EXPECT_TRUE(fs::is_empty(dir / "tree"));
    DeleteFolderTree((dir / "tree").string());
    EXPECT_FALSE(fs::exists(dir / "tree"));
    std::ofstream(dir / "gone").close();
    EXPECT_EQ(DeletePathSilently((dir / "gone").string()), 1);
    EXPECT_EQ(DeletePathSilently((dir / "gone").string()), 0);
}

TEST_F(FileFunctions, BlockReadGivesTheBytesItGot)
{
    std::istringstream in("abc");
    // Zero-filled so that the three bytes read are followed by a terminator, which EXPECT_STREQ
    // needs. The read asks for 8 and reports 3.
    char buffer[8] = {};
    EXPECT_EQ(ReadFileBlock(in, buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(FileFunctions, SharedBlockIsOpenedOrCreatedAndSizeChecked)
{
    auto* first = static_cast<unsigned char*>(OpenOrCreateSharedBlock("ZT_MEM_TEST", 4096, 0));
    ASSERT_NE(first, nullptr);
    // The last byte of the 4096 is used, so the second opening must reach the same memory over its
    // full length.
    first[4095] = 0x5A;
    auto* second = static_cast<unsigned char*>(OpenOrCreateSharedBlock("ZT_MEM_TEST", 4096, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[4095], 0x5A);
    // The name already exists with 4096 bytes; asking for 8192 must give null, not a block shorter
    // than the caller expects.
    EXPECT_EQ(OpenOrCreateSharedBlock("ZT_MEM_TEST", 8192, 0), nullptr);
}

} // namespace
} // namespace lumera
