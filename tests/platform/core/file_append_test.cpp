// Appends that are whole or not at all: a failed append leaves the file at its old length, or no file.
#include "platform/core/file_append.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/other_user.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> contentOf(const fs::path& path)
{
    if (!fs::exists(fs::symlink_status(path)))
        return std::nullopt;
    const auto bytes = zt::test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The append as a user who is not root: root writes where the bits say no, so a test run as root drops
// to another user in a child first.
int appendAsUser(const fs::path& path, std::string_view bytes)
{
    if (::geteuid() != 0)
        return platform::appendWhole(path, bytes);
    return zt::test::runAsUser(zt::test::kOtherUser, [&] { return platform::appendWhole(path, bytes); });
}

class FileAppend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Another user reaches the folder through the test's own.
        fs::permissions(env.root(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        fs::create_directories(folder);
    }

    zt::test::TestEnv env;
    fs::path folder = env.root() / "outputs";
};

TEST_F(FileAppend, AppendsWholeOrLeavesTheFileAtItsOldLength)
{
    const std::string old = "@@ Res 640 x 480 [YUV]\n60 01 02 ffff\n\n";
    const std::string run = "@@ Res 640 x 480 [YUV]\n60 01 03 ffff\n61 02 04 ffff\n\n";
    enum class Where { Room, FullDisk, ReadOnlyFolder };
    struct Case {
        const char* name;
        std::optional<std::string> before;
        fs::perms fileMode;
        Where where;
        int error;
        std::optional<std::string> after;
    };
    const fs::perms writable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const Case cases[] = {
        {"new file", std::nullopt, writable, Where::Room, 0, run},
        {"existing file", old, writable, Where::Room, 0, old + run},
        {"full disk, existing file", old, writable, Where::FullDisk, EFBIG, old},
        {"full disk, new file", std::nullopt, writable, Where::FullDisk, EFBIG, std::nullopt},
        {"read-only folder, new file", std::nullopt, writable, Where::ReadOnlyFolder, EACCES, std::nullopt},
        // Appending needs a writable file, not a writable folder.
        {"read-only folder, writable file", old, writable, Where::ReadOnlyFolder, 0, old + run},
        {"write-protected file", old, readOnly, Where::ReadOnlyFolder, EACCES, old},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / "tmpout.txt";
        fs::permissions(folder, fs::perms::all);
        fs::remove(file);
        if (c.before) {
            std::ofstream(file, std::ios::binary) << *c.before;
            fs::permissions(file, c.fileMode);
        }
        int error = -1;
        switch (c.where) {
        case Where::Room: error = platform::appendWhole(file, run); break;
        case Where::FullDisk: {
            // Room for part of the run: the part that went in must come out again.
            const zt::test::FileSizeLimit full(c.before.value_or("").size() + 20);
            error = platform::appendWhole(file, run);
            break;
        }
        case Where::ReadOnlyFolder:
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            error = appendAsUser(file, run);
            break;
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(contentOf(file), c.after) << c.name;
    }
    fs::permissions(folder, fs::perms::all);
}

TEST_F(FileAppend, AppendsThroughALinkToTheFileItNames)
{
    const fs::path real = folder / "real.txt";
    std::ofstream(real, std::ios::binary) << "a\n";
    fs::create_symlink("real.txt", folder / "link.txt");
    ASSERT_EQ(platform::appendWhole(folder / "link.txt", "b\n"), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(contentOf(real), "a\nb\n");

    // A link to a file not yet there makes that file, and a failed first append removes it again.
    fs::create_symlink("later.txt", folder / "dangling.txt");
    {
        const zt::test::FileSizeLimit full(1);
        EXPECT_EQ(platform::appendWhole(folder / "dangling.txt", "c\n"), EFBIG);
    }
    EXPECT_FALSE(fs::exists(folder / "later.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.txt"));
    ASSERT_EQ(platform::appendWhole(folder / "dangling.txt", "c\n"), 0);
    EXPECT_EQ(contentOf(folder / "later.txt"), "c\n");
}

TEST_F(FileAppend, RefusesWhatIsNoFileWithoutWaiting)
{
    fs::create_directories(folder / "a folder");
    EXPECT_EQ(platform::appendWhole(folder / "a folder", "x"), EISDIR);
    // A FIFO without a reader would block a plain open for writing.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(platform::appendWhole(folder / "fifo", "x"), ENXIO);
    EXPECT_EQ(platform::appendWhole(folder / "missing" / "out.txt", "x"), ENOENT);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

}  // namespace
