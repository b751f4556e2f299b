// The broker's command-line switches and activation entries.
#include "brokel/registration.h"

#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "platform/core/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"

namespace {

using brokel::CommandSwitch;

// Runs the broker's switch parser over a table of command lines, then drives registerServer and
// unregisterServer and looks at the outcome from two sides: through RegistryKey, and as the raw
// text of registry.ini in the config directory. Both registration tests create a TestEnv before
// they touch a key, then register, check, unregister and check again. The first is about which
// keys and values exist, the second about which bytes of the file stay as they were.
TEST(RegistrationTest, SwitchIsTheWholeRestAfterADashOrSlash)
{
    // "-Embedding /RegServer" matches at its second mark and "/x/RegServer" needs no space before
    // the mark, while "/RegServer now" fails on the text after the switch.
    struct Case {
        const char* commandLine;
        CommandSwitch expected;
    } cases[] = {
        {"/RegServer", CommandSwitch::RegServer},
        {"-regserver", CommandSwitch::RegServer},
        {"/UNREGSERVER", CommandSwitch::UnregServer},
        {"-Embedding /RegServer", CommandSwitch::RegServer},
        {"/x/RegServer", CommandSwitch::RegServer},
        {"/RegServer now", CommandSwitch::None},
        {"RegServer", CommandSwitch::None},
        {"/Reg", CommandSwitch::None},
        {"", CommandSwitch::None},
        {"/", CommandSwitch::None},
        {"-Embedding", CommandSwitch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brokel::findCommandSwitch(c.commandLine), c.expected) << c.commandLine;
}

TEST(RegistrationTest, RegisterWritesTheActivationEntryAndUnregisterRemovesIt)
{
    zt::test::TestEnv env;
    const std::string classKey = "Software\\Classes\\CLSID\\{525913F7-6B85-44A5-A6DD-18B3D67EBAED}";
    // A value planted before registering: its absence further down shows that the class key is
    // replaced, not merged into.
    platform::RegistryKey stale(classKey);
    ASSERT_TRUE(stale.create());
    ASSERT_TRUE(stale.setString("Leftover", "x"));

    ASSERT_TRUE(brokel::registerServer("/opt/zt/bin/brokel"));
    platform::RegistryKey server(classKey + "\\LocalServer32");
    EXPECT_EQ(server.getString("@"), "/opt/zt/bin/brokel");
    platform::RegistryKey cls(classKey);
    EXPECT_EQ(cls.getString("@"), "RegIF Class");
    EXPECT_EQ(cls.getString("AppID"), "{5CC19DF8-552F-43E3-9A87-5DB137DC6686}");
    EXPECT_FALSE(cls.getString("Leftover"));
    EXPECT_EQ(platform::RegistryKey("Software\\Classes\\Brokel.RegIF\\CurVer").getString("@"), "Brokel.RegIF.1");
    EXPECT_TRUE(platform::RegistryKey(classKey + "\\Programmable").exists());

    // A key outside Software\Classes, so that a removal reaching too far would show.
    platform::RegistryKey other("Software\\Velkaro App\\ZTDB");
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(brokel::unregisterServer());
    EXPECT_FALSE(server.exists());
    EXPECT_FALSE(cls.exists());
    EXPECT_FALSE(platform::RegistryKey("Software\\Classes\\Brokel.RegIF").exists());
    EXPECT_TRUE(other.exists());
    EXPECT_TRUE(brokel::unregisterServer());  // nothing left to remove
}

using zt::test::readText;
using zt::test::writeText;

// Gives 0 when stat fails. Writing a new file and renaming it over the old one normally changes
// the inode, even when the bytes are equal.
ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The broker registers itself at every start: a registration that finds its entries as they are
// changes no byte, a new program path changes its own line only, and unregistering takes its keys
// and leaves the user's lines.
TEST(RegistrationTest, RegistrationKeepsEveryByteItDoesNotSet)
{
    zt::test::TestEnv env;
    const std::filesystem::path file = platform::configDir() / "registry.ini";
    const std::string mine = "; my settings\n[Software\\Velkaro App\\ZTDB]\n\"Success\"=dword:00000001\n";
    writeText(file, mine);
    ASSERT_TRUE(brokel::registerServer("/opt/zt/bin/brokel"));
    std::string edited = readText(file);
    ASSERT_EQ(edited.rfind(mine, 0), 0u);
    // A note of the user's after the class key's values, and one at the end.
    const auto classKey = edited.find("[Software\\Classes\\CLSID\\{525913F7-6B85-44A5-A6DD-18B3D67EBAED}]\n");
    // Finds the blank line that ends the class key's section. Had the class key not been found,
    // this search would start at npos and fail too, so the one assertion covers both.
    const auto afterClassKey = edited.find("\n\n[", classKey);
    ASSERT_NE(afterClassKey, std::string::npos);
    // The +1 keeps the newline of the last value, so the note becomes a line of its own directly
    // below it.
    edited.insert(afterClassKey + 1, "; after the class key\n");
    edited += "\n; the end\n";
    writeText(file, edited);
    // Taken after the test's own write, which may itself change the inode.
    const ino_t before = inodeOf(file);

    ASSERT_TRUE(brokel::registerServer("/opt/zt/bin/brokel"));
    EXPECT_EQ(readText(file), edited);
    EXPECT_EQ(inodeOf(file), before) << "nothing to write";

    const std::string oldLine = "\"@\"=\"/opt/zt/bin/brokel\"\n";
    const auto server = edited.find(oldLine);
    ASSERT_NE(server, std::string::npos);
    std::string moved = edited;
    moved.replace(server, oldLine.size(), "\"@\"=\"/usr/bin/brokel\"\n");
    ASSERT_TRUE(brokel::registerServer("/usr/bin/brokel"));
    EXPECT_EQ(readText(file), moved);

    ASSERT_TRUE(brokel::unregisterServer());
    // Both notes outlive the keys around them, each with one blank line before it.
    EXPECT_EQ(readText(file), mine + "\n; after the class key\n\n; the end\n");
}

}  // namespace
