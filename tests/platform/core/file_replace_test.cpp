// Saves that are whole or not at all: a failed save keeps the old file, links and permission bits.
#include "platform/core/file_replace.h"

#include <cerrno>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using platform::ExistingFile;

std::string readText(const fs::path& path)
{
    const auto bytes = zt::test::readBytes(path);
    return { bytes.begin(), bytes.end() };
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class FileReplace : public ::testing::Test {
protected:
    zt::test::TestEnv env;
    fs::path folder = env.root() / "saves";
    void SetUp() override { fs::create_directories(folder); }
};

TEST_F(FileReplace, ReplacesAndCreatesWholeFiles)
{
    const fs::path file = folder / "a.txt";
    ASSERT_EQ(platform::replaceFile(file, "first"), 0);
    EXPECT_EQ(readText(file), "first");
    ASSERT_EQ(platform::replaceFile(file, "second, longer"), 0);
    EXPECT_EQ(readText(file), "second, longer");
    ASSERT_EQ(platform::replaceFile(file, ""), 0);
    EXPECT_EQ(readText(file), "");
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "a.txt" });
}

TEST_F(FileReplace, AFullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    const fs::path file = folder / "script.ztt";
    const std::string old(3000, 'o');
    writeText(file, old);
    const std::string edit(9000, 'e');
    for (const bool printed : { false, true }) {
        int error = 0;
        {
            const zt::test::FileSizeLimit full(4096);
            platform::ReplacingFile save(file);
            if (printed) {
                for (char c : edit)
                    std::fputc(c, save.stream());
            } else {
                save.write(edit);
            }
            error = save.commit();
        }
        EXPECT_EQ(error, EFBIG) << printed;
        EXPECT_EQ(readText(file), old) << printed;
        EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "script.ztt" }) << printed;
    }
    EXPECT_EQ(platform::saveFailedText("/mnt/full/a.ztt", ENOSPC),
              "Cannot save the file /mnt/full/a.ztt.\nNo space left on device.");
}

TEST_F(FileReplace, ADroppedSaveLeavesTheOldFile)
{
    const fs::path file = folder / "still.bmp";
    writeText(file, "old");
    {
        platform::ReplacingFile save(file);
        ASSERT_TRUE(save.isOpen());
        save.write("new");
    }
    EXPECT_EQ(readText(file), "old");
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "still.bmp" });
}

TEST_F(FileReplace, KeepsPermissionBitsAndSavesThroughALink)
{
    const fs::path file = folder / "real.txt";
    writeText(file, "old");
    ::chmod(file.c_str(), 0640);
    fs::create_directories(folder / "links");
    const fs::path link = folder / "links" / "link.txt";
    fs::create_symlink("../real.txt", link);

    ASSERT_EQ(platform::replaceFile(link, "new"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(file), "new");
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(zt::test::folderEntries(folder / "links"), std::set<std::string>{ "link.txt" });

    const mode_t mask = ::umask(022);
    ASSERT_EQ(platform::replaceFile(folder / "new.txt", "x"), 0);
    ASSERT_EQ(platform::replaceFile(folder / "private.ini", "x", ExistingFile::Replace, 0600), 0);
    ::umask(mask);
    EXPECT_EQ(modeOf(folder / "new.txt"), 0644u);
    EXPECT_EQ(modeOf(folder / "private.ini"), 0600u);
}

TEST_F(FileReplace, KeepRefusesAnExistingFile)
{
    const fs::path file = folder / "cap0001.bmp";
    ASSERT_EQ(platform::replaceFile(file, "one", ExistingFile::Keep), 0);
    EXPECT_EQ(platform::replaceFile(file, "two", ExistingFile::Keep), EEXIST);
    EXPECT_EQ(readText(file), "one");

    // A file that appears while the save is being written is kept as well.
    const fs::path late = folder / "cap0002.bmp";
    platform::ReplacingFile save(late, ExistingFile::Keep);
    save.write("mine");
    writeText(late, "theirs");
    EXPECT_EQ(save.commit(), EEXIST);
    EXPECT_EQ(readText(late), "theirs");
    EXPECT_EQ(zt::test::folderEntries(folder), (std::set<std::string>{ "cap0001.bmp", "cap0002.bmp" }));
}

TEST_F(FileReplace, TargetsThatCannotBeSaved)
{
    fs::create_directories(folder / "dir");
    EXPECT_EQ(platform::replaceFile(folder / "dir", "x"), EISDIR);
    EXPECT_EQ(platform::replaceFile(folder / "missing" / "x.txt", "x"), ENOENT);
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "dir" });
}

}  // namespace
