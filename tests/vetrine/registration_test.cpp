// Recording the detection component in the settings store and removing it again.
#include "vetrine/db_detect.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "tests/support/test_env.h"

namespace {

// Registers the detection component in the settings store, checks the keys that tie its class id,
// program ids and type library together, then unregisters it and checks that they are gone. A
// second test follows the unload check, which depends on whether a component object is still
// alive.
const std::string kClsidKey = std::string("Software\\Classes\\CLSID\\") + vetrine::kDBDetectClsid;

TEST(VetrineRegistration, RegisterAndUnregister)
{
    zt::test::TestEnv env;
    // An unrelated setting of the same application, stored first so that the end of the test can
    // show it survives unregistering.
    platform::RegistryKey other("Software\\Velkaro App\\ZTDB");
    ASSERT_TRUE(other.setString("ZTDB Dir", "/somewhere"));

    ASSERT_EQ(DllRegisterServer(), vetrine::S_OK);
    EXPECT_EQ(platform::RegistryKey(kClsidKey).getString("@"), "DBDetect Class");
    const platform::RegistryKey server(kClsidKey + "\\InprocServer32");
    EXPECT_EQ(server.getString("ThreadingModel"), "Apartment");
    const auto path = server.getString("@");
    // The value is an optional, so it must be known to be present before the next line
    // dereferences it.
    ASSERT_TRUE(path);
    EXPECT_FALSE(path->empty());
    EXPECT_EQ(platform::RegistryKey("Software\\Classes\\Vetrine.DBDetect\\CurVer").getString("@"),
              "Vetrine.DBDetect.1");
    EXPECT_EQ(platform::RegistryKey("Software\\Classes\\Vetrine.DBDetect.1\\CLSID").getString("@"),
              vetrine::kDBDetectClsid);
    EXPECT_EQ(platform::RegistryKey(std::string("Software\\Classes\\TypeLib\\") + vetrine::kVetrineLibId + "\\1.0")
                  .getString("@"),
              "Vetrine 1.0 Type Library");

    ASSERT_EQ(DllUnregisterServer(), vetrine::S_OK);
    EXPECT_FALSE(platform::RegistryKey(kClsidKey).exists());
    // This key object was made while the key existed, and it still has to report the removal.
    EXPECT_FALSE(server.exists());
    EXPECT_FALSE(platform::RegistryKey("Software\\Classes\\Vetrine.DBDetect").exists());
    EXPECT_EQ(other.getString("ZTDB Dir"), "/somewhere") << "other keys are left alone";
}

TEST(VetrineRegistration, CanUnloadOnlyWithoutObjects)
{
    EXPECT_EQ(DllCanUnloadNow(), vetrine::S_OK);
    {
        // The inner block destroys the object at its end, which is what turns the answer from
        // S_FALSE back to S_OK.
        std::unique_ptr<vetrine::IDBDetect> object(CreateDBDetect());
        ASSERT_TRUE(object);
        EXPECT_EQ(DllCanUnloadNow(), vetrine::S_FALSE);
    }
    EXPECT_EQ(DllCanUnloadNow(), vetrine::S_OK);
}

}  // namespace
