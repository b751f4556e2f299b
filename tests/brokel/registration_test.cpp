// The broker's command-line switches and activation entries.
#include "brokel/registration.h"

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "tests/support/test_env.h"

namespace {

using brokel::CommandSwitch;

TEST(RegistrationTest, SwitchIsTheWholeRestAfterADashOrSlash)
{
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

    platform::RegistryKey other("Software\\Velkaro App\\ZTDB");
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(brokel::unregisterServer());
    EXPECT_FALSE(server.exists());
    EXPECT_FALSE(cls.exists());
    EXPECT_FALSE(platform::RegistryKey("Software\\Classes\\Brokel.RegIF").exists());
    EXPECT_TRUE(other.exists());
    EXPECT_TRUE(brokel::unregisterServer());  // nothing left to remove
}

}  // namespace
