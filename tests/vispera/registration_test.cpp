// Recording the virtual camera in the settings store, and its class objects.
#include "vispera/registration.h"

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "vispera/class_factory.h"
#include "vispera/ztdb_prop.h"

namespace vispera {
namespace {

// Checks registration against the settings store, then the class objects and the unload answer.
// The first test writes the entries with registerServer, reads them back key by key and takes them
// away with unregisterServer. The second takes factories from getClassObject, creates a page
// through one and watches canUnloadNow follow the page and the server lock.
const std::string kClsid = "Software\\Classes\\CLSID\\";

TEST(VisperaRegistration, RegisterAndUnregister)
{
    zt::test::TestEnv env;
    // An empty library path is refused before the real registration runs.
    EXPECT_EQ(registerServer(""), E_FAIL);
    ASSERT_EQ(registerServer("/opt/zt/libvispera.so"), S_OK);
    const std::string filter = kClsid + "{D6C94F94-B0BA-4FD3-A20A-FCC7A1402689}";
    const std::string page = kClsid + "{968B1358-594F-4EB8-A784-B1F778117145}";
    EXPECT_EQ(platform::RegistryKey(filter).getString("@"), "ZT Ozar Camera");
    EXPECT_EQ(platform::RegistryKey(filter + "\\InprocServer32").getString("@"), "/opt/zt/libvispera.so");
    EXPECT_EQ(platform::RegistryKey(filter + "\\InprocServer32").getString("ThreadingModel"), "Both");
    EXPECT_EQ(platform::RegistryKey(page).getString("@"), "ZT Ozar Camera Property page");
    // This key object is taken while the entry exists and asked again after unregisterServer, so
    // exists() has to reflect the store at the time of the call.
    const platform::RegistryKey entry(videoInputEntryKey());
    EXPECT_EQ(videoInputEntryKey(),
              kClsid + "{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\{D6C94F94-B0BA-4FD3-A20A-FCC7A1402689}");
    EXPECT_EQ(entry.getString("FriendlyName"), "ZT Ozar Camera");
    EXPECT_EQ(entry.getDword("Merit"), 0x200000u);
    EXPECT_EQ(entry.getString("Pin0 Name"), "Output");

    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_FALSE(platform::RegistryKey(filter).exists());
    EXPECT_FALSE(platform::RegistryKey(filter + "\\InprocServer32").exists());
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(platform::RegistryKey(page + "\\InprocServer32").exists()) << "the page's entries stay";
    // Removing entries that are already gone still succeeds.
    EXPECT_EQ(unregisterServer(), S_OK);
}

TEST(VisperaRegistration, ClassObjects)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    void* object = nullptr;
    EXPECT_EQ(getClassObject(CLSID_ZTDBProp, IID_IVCamReg, &object), E_NOINTERFACE);
    // An interface id passed as the class id matches no class, and both refusals leave the output
    // pointer null.
    EXPECT_EQ(getClassObject(IID_IVCamReg, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(getClassObject(CLSID_ZTDBProp, IID_IUnknown, &object), S_OK);
    auto* factory = static_cast<IVCamClassFactory*>(object);
    void* filterFactory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_ZTTLVCamFilter, IID_IClassFactory, &filterFactory), S_OK);
    EXPECT_NE(filterFactory, object);

    // Two factories are held here, yet unloading is allowed: what counts is a live page or a lock.
    EXPECT_EQ(canUnloadNow(), S_OK);
    IVCamUnknown* page = nullptr;
    EXPECT_EQ(factory->CreateInstance(IID_IVCamReg, &page), E_NOINTERFACE);
    ASSERT_EQ(factory->CreateInstance(IID_IUnknown, &page), S_OK);
    ASSERT_NE(page->QueryInterface(IID_IPropertyPage), nullptr);
    EXPECT_EQ(page->QueryInterface(IID_IVCamReg), nullptr);
    EXPECT_EQ(dynamic_cast<CZTDBProp*>(page)->objectName(), "201");
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory->DestroyInstance(page);
    EXPECT_EQ(canUnloadNow(), S_OK);
    // With no page left, the lock alone must keep the server loaded.
    factory->LockServer(true);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace vispera
