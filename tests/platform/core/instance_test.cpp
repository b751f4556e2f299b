// Instance scoping of names and folders.
#include "platform/core/instance.h"

#include <cstdlib>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

// Checks how an instance id becomes part of names and folders, and that those folders are closed
// to other users. Each test builds a TestEnv first and sets its own variables after that, so its
// overrides come before the platform calls that read them. The folder tests look at the mode bits
// on disk as well as at the returned paths.
TEST(Instance, NamesAreScopedAndSanitised)
{
    zt::test::TestEnv env;
    ::setenv("ZT_INSTANCE", "a/b c", 1);
    EXPECT_EQ(platform::instanceName(), "a_b_c");
    EXPECT_EQ(platform::scopedName("ZT_MEM_DISPLAY"), "zt-a_b_c-ZT_MEM_DISPLAY");
}

TEST(Instance, RuntimeDirIsPrivate)
{
    zt::test::TestEnv env;
    const auto dir = platform::runtimeDir();
    ASSERT_FALSE(dir.empty());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // Masking with 0777 drops the file type bits that stat puts into st_mode: 040700 becomes 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder open to others is refused.
    ::chmod(dir.c_str(), 0755);
    EXPECT_TRUE(platform::runtimeDir().empty());
}

TEST(Instance, ConfigDirFollowsOverride)
{
    zt::test::TestEnv env;
    EXPECT_EQ(platform::configDir(), env.root() / "config");
    EXPECT_EQ(platform::dataDir(), env.root() / "data" / "ztools" / env.instance());
}

TEST(Instance, ConfigAndDataFoldersAreCreatedPrivate)
{
    zt::test::TestEnv env;
    // With 022 a plain mkdir(0777) would leave 0755, so the 0700 expected below cannot come from a
    // strict mask of the caller. The mask is process-wide and is put back once the last folder is
    // made.
    const mode_t oldMask = ::umask(022);
    ::unsetenv("ZT_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", (env.root() / "xdg-config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (env.root() / "xdg-data").c_str(), 1);
    const auto config = platform::configDir();
    const auto data = platform::dataDir();
    ::setenv("ZT_CONFIG_DIR", (env.root() / "own" / "config").c_str(), 1);
    const auto own = platform::configDir();
    ::umask(oldMask);

    // Every folder made on the way holds the user's settings or files: none is open to others.
    for (const auto& dir : {config, config.parent_path(), config.parent_path().parent_path(), data,
                            data.parent_path(), own, own.parent_path()}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    EXPECT_EQ(config, env.root() / "xdg-config" / "ztools" / env.instance());
}

}  // namespace
