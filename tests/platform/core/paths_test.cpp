// Paths from Windows users: separators, drive letters and case.
#include "platform/core/paths.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(Paths, ToNativePath)
{
    struct Case {
        const char* in;
        const char* out;
    };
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
    std::ofstream(base / "Twin.txt") << "x";
    std::ofstream(base / "tWIN.txt") << "x";

    EXPECT_EQ(platform::findFileCaseInsensitive(base / "exact.txt"), base / "exact.txt");
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "INIT" / "cfg" / "SENSOR.INI"),
              base / "Init" / "CFG" / "Sensor.ini");
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "init"), base / "Init");
    // Two entries differ only in case: the same one every time, the first in name order.
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "TWIN.TXT"), base / "Twin.txt");
    EXPECT_EQ(platform::findFileCaseInsensitive(base / "Init" / "missing.ini"), std::nullopt);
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
    fs::current_path(previous);
    EXPECT_EQ(found, fs::path("ZTWorking/Data.TXT"));
}

}  // namespace
