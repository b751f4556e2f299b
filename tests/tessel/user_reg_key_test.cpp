// CUserRegKey over the settings store, and the folders taken from it.
#include "tessel/regcontrol/user_reg_key.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "tessel/regcontrol/reg_db_folders.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;

// Takes a settings key object through its life, then checks the folder lookup that reads the same
// store. Reads and writes need a key made ready by Open or Create, and Close ends that. Values
// belong to the store behind TestEnv, not to the key object, so a second object with the same path
// sees what the first wrote. The folder tests show a stored value winning over the default folder.
TEST(UserRegKey, OpenCreateWriteRead)
{
    zt::test::TestEnv env;
    tessel::CUserRegKey key("Software\\Velkaro App\\ZTScript");
    EXPECT_FALSE(key.Open()) << "a missing key does not open";
    EXPECT_FALSE(key.WriteDword("n", 1)) << "nothing is written through a closed key";
    ASSERT_TRUE(key.Create());
    EXPECT_TRUE(key.WriteDword("n", 0xFFFFFFFE));
    EXPECT_TRUE(key.WriteString("s", "text"));
    EXPECT_TRUE(key.WriteString(std::string(600, 'k'), std::string(600, 'v')));

    tessel::CUserRegKey again("Software\\Velkaro App\\ZTScript");
    ASSERT_TRUE(again.Open());
    std::uint32_t n = 0;
    EXPECT_TRUE(again.ReadDword("n", n));
    EXPECT_EQ(n, 0xFFFFFFFEu);
    std::string s;
    EXPECT_TRUE(again.ReadString("s", s));
    EXPECT_EQ(s, "text");
    // Name and value were both written 600 characters long; the entry is found under 511
    // characters of the name and gives back 511 of the value.
    EXPECT_TRUE(again.ReadString(std::string(511, 'k'), s));
    EXPECT_EQ(s, std::string(511, 'v'));

    // Known values go in first, to show that a failed read leaves the caller's variables
    // untouched.
    n = 7;
    s = "kept";
    EXPECT_FALSE(again.ReadDword("missing", n));
    EXPECT_FALSE(again.ReadString("missing", s));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(s, "kept");
    again.Close();
    EXPECT_FALSE(again.ReadString("s", s));
}

TEST(RegDBFolders, SettingsFirstThenTheUsersDataFolder)
{
    zt::test::TestEnv env;
    const fs::path app = tessel::RegControlAppFolder();
    EXPECT_EQ(app, platform::dataDir());
    EXPECT_EQ(tessel::RegDBFolder(app), app / "ZTDB");
    tessel::CUserRegKey key(tessel::kZTDBKeyPath);
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.WriteString(tessel::kZTDBDirValue, (env.root() / "elsewhere").string()));
    EXPECT_EQ(tessel::RegDBFolder(app), env.root() / "elsewhere");
}

TEST(RegDBFolders, SeedingFillsOnlyANewFolder)
{
    zt::test::TestEnv env;
    // The parent folder is missing too, so seeding has to make both levels.
    const fs::path fresh = env.root() / "fresh" / "ZTDB";
    tessel::SeedSampleDatabases(fresh);
    EXPECT_TRUE(fs::exists(fresh / "SimSensor.ztd"));

    const fs::path existing = env.root() / "existing";
    fs::create_directories(existing);
    tessel::SeedSampleDatabases(existing);
    EXPECT_TRUE(fs::is_empty(existing)) << "a folder the user has is left as it is";
}

}  // namespace
