// Paths from Windows users: separators, drive letters and case.
#include "platform/core/paths.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/file_replace.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Checks how paths written the Windows way map onto a case-sensitive file system, and which files
// may be opened under a name the user gave. The conversion test compares text only, while the
// lookup tests build small trees below a TestEnv folder. The last test runs finding, opening and
// error reporting over one table, so that these calls must agree on each name.
TEST(Paths, ToNativePath)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A single letter with a colon is dropped and what follows decides the kind of path:
    // C:\ztphone.ogg keeps its leading slash, d:relative stays relative, and C: alone leaves
    // nothing. A digit is no drive, so 1: stays and only its backslash changes.
    const Case cases[] = {
        {"\\ZTWorking\\FuncEx\\", "/ZTWorking/FuncEx/"},
        {"C:\\ztphone.ogg", "/ztphone.ogg"},
        {"d:relative\\file.txt", "relative/file.txt"},
        {"already/unix/path", "already/unix/path"},
        {"", ""},
        {"C:", ""},
        {"1:\\not a drive", "1:/not a drive"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::toNativePath(c.in), c.out) << c.in;
}

TEST(Paths, FindFileCaseInsensitive)
{
    zt::test::TestEnv env;
    const fs::path base = env.root() / "base";
    fs::create_directories(base / "Init" / "CFG");
    std::ofstream(base / "Init" / "CFG" / "Sensor.ini") << "x";
    std::ofstream(base / "exact.txt") << "x";
    // Asked for as TWIN.TXT, neither name matches exactly. By byte value T (0x54) sorts before t
    // (0x74), so Twin.txt wins whatever order the folder is read in.
    std::ofstream(base / "Twin.txt") << "x";
    std::ofstream(base / "tWIN.txt") << "x";

    EXPECT_EQ(platform::findFileCaseInsensitive(base / "exact.txt"), base / "exact.txt");
    // Each part of the path is matched without regard to case, folders included, and the result
    // carries the spelling found on disk.
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "INIT" / "cfg" / "SENSOR.INI"),
              base / "Init" / "CFG" / "Sensor.ini");
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "init"), base / "Init");
    // Two entries differ only in case: the same one every time, the first in name order.
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "TWIN.TXT"), base / "Twin.txt");
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "Init" / "missing.ini"), std::nullopt);
    // Going below a regular file counts as not found, not as an error that throws.
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "exact.txt" / "below"), std::nullopt);
    EXPECT_EQ(platform::findFileCaseInsensitive(fs::path()), std::nullopt);
}

TEST(Paths, FindFileCaseInsensitiveRelativeToCurrentFolder)
{
    zt::test::TestEnv env;
    const fs::path previous = fs::current_path();
    fs::current_path(env.root());
    fs::create_directories("ZTWorking");
    std::ofstream("ZTWorking/Data.TXT") << "x";
    const auto found = platform::findFileCaseInsensitive("ztworking/data.txt");
    // The current folder belongs to the whole process, so it is put back before the check and
    // before the TestEnv ends.
    fs::current_path(previous);
    EXPECT_EQ(found, fs::path("ZTWorking/Data.TXT"));
}

// A folder opens for reading and reads as an empty file here, a FIFO blocks its reader: a file the
// user named is read only when it is a regular file, else it is missing.
TEST(Paths, OnlyRegularFilesAreReadable)
{
    zt::test::TestEnv env;
    const fs::path base = env.root();
    std::ofstream(base / "Regular.txt") << "text";
    fs::create_directories(base / "folder.txt");
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test. The
    // calls below must recognise the file type without waiting for a writer.
    ASSERT_EQ(::mkfifo((base / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink(base / "Regular.txt", base / "link.txt");
    fs::create_directory_symlink(base / "folder.txt", base / "folderlink.txt");
    // The link itself exists but its target does not, so it has to be reported as missing
    // (ENOENT).
    fs::create_symlink(base / "gone.txt", base / "dangling.txt");

    const int notRegular = platform::notRegularFileError();
    const struct {
        const char* name;
        const char* found;  // nullptr: refused
        int error;          // why, when refused
    } cases[] = {
        {"Regular.txt", "Regular.txt", 0},  {"REGULAR.TXT", "Regular.txt", 0}, {"link.txt", "link.txt", 0},
        {"folder.txt", nullptr, EISDIR},    {"FOLDER.TXT", nullptr, EISDIR},   {"fifo.txt", nullptr, notRegular},
        {"folderlink.txt", nullptr, EISDIR}, {"dangling.txt", nullptr, ENOENT}, {"missing.txt", nullptr, ENOENT},
        {"", nullptr, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name must stay an empty path: base / "" would name the folder itself and give
        // EISDIR instead of ENOENT.
        const fs::path path = *c.name ? base / c.name : fs::path();
        const auto found = platform::findReadableFile(path);
        const platform::FilePtr file = platform::openReadableFile(path);
        EXPECT_EQ(platform::readableFileError(path), c.error);
        std::ifstream stream = platform::openReadableStream(path);
        if (!c.found) {
            EXPECT_EQ(found, std::nullopt);
            EXPECT_EQ(file, nullptr);
            EXPECT_FALSE(stream.is_open());
            EXPECT_EQ(platform::openReadableFd(path), -1);
            // Refused names end here; what follows reads through the handles and needs them open.
            continue;
        }
        EXPECT_EQ(found, base / c.found);
        ASSERT_NE(file, nullptr);
        // Zero-filled and larger than the 4 bytes read, so the text is terminated for the string
        // comparison.
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 4u);
        EXPECT_STREQ(text, "text");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), "text");
        const int fd = platform::openReadableFd(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(platform::fileErrorText(notRegular), "It is not a regular file");
}

}  // namespace
