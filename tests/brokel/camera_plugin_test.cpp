// Camera plug-in modules from the "Dorn Dir" folder, alone and behind the broker's bus calls.
#include "brokel/camera_plugin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "brokel/reg_if_service.h"
#include "platform/core/settings.h"
#include "plinth/plinth.h"
#include "tests/brokel/broker_fixture.h"

namespace {

namespace fs = std::filesystem;
using brokel::Status;

class CameraPluginTest : public ::testing::Test {
protected:
    // Fills the folder with one usable module, one that must be refused, one under the wrong
    // extension and one that is plain text, then points the setting at it. A test that loads this
    // folder unchanged gets exactly one plug-in.
    void SetUp() override
    {
        folder = env.root() / "plugins";
        fs::create_directories(folder);
        fs::copy_file(zt::test::builtFile("testcam.rbpi"), folder / "b_testcam.rbpi");
        fs::copy_file(zt::test::builtFile("foreign.rbpi"), folder / "a_foreign.rbpi");
        fs::copy_file(zt::test::builtFile("testcam.rbpi"), folder / "testcam.so");  // not a camera plug-in name
        std::ofstream(folder / "c_broken.rbpi") << "not a module";
        platform::RegistryKey key("Software\\Velkaro App\\ZTDB");
        ASSERT_TRUE(key.create());
        ASSERT_TRUE(key.setString("Dorn Dir", folder.string()));
    }

    zt::test::TestEnv env;
    fs::path folder;
};

TEST_F(CameraPluginTest, FolderComesFromTheSettingsAndOnlyFamilyModulesLoad)
{
    EXPECT_EQ(brokel::CameraPluginTable::pluginFolder(), folder.string());
    brokel::CameraPluginTable table;
    EXPECT_EQ(table.loadFolder(brokel::CameraPluginTable::pluginFolder()), 1);
    ASSERT_NE(table.at(0), nullptr);
    // a_foreign sorts before b_testcam, yet the usable module is in slot 0: a refused file takes
    // up no slot.
    EXPECT_EQ(table.at(0)->path(), folder / "b_testcam.rbpi");
    EXPECT_EQ(table.at(0)->subtype(), 7);
    // An unused slot and a negative index both give null, so callers can test the pointer without
    // checking the index first.
    EXPECT_EQ(table.at(1), nullptr);
    EXPECT_EQ(table.at(-1), nullptr);
}

TEST_F(CameraPluginTest, MissingFolderSettingReadsNull)
{
    platform::RegistryKey("Software\\Velkaro App\\ZTDB").deleteValue("Dorn Dir");
    // A missing setting gives the text "NULL", not an empty string. Passed on as a folder, it
    // loads nothing.
    EXPECT_EQ(brokel::CameraPluginTable::pluginFolder(), "NULL");
    brokel::CameraPluginTable table;
    EXPECT_EQ(table.loadFolder("NULL"), 0);
}

TEST_F(CameraPluginTest, AtMostSixteenModulesAreLoaded)
{
    // With b_testcam.rbpi there are 21 usable files for 16 places, so loading must stop at the
    // limit.
    for (int i = 0; i < 20; ++i)
        fs::copy_file(zt::test::builtFile("testcam.rbpi"), folder / std::string("m").append(std::to_string(100 + i)).append(".rbpi"));
    brokel::CameraPluginTable table;
    EXPECT_EQ(table.loadFolder(folder), 16);
}

TEST_F(CameraPluginTest, SlotOperationsFollowTheModulesAnswers)
{
    brokel::CameraPlugin plugin;
    int data = 0;
    // Without a module each operation has a defined answer: read gives -1, connect false and
    // unload 0.
    EXPECT_EQ(plugin.read(0x60, 1, &data), -1);  // nothing loaded
    EXPECT_FALSE(plugin.connect(MasterInitCode));
    EXPECT_EQ(plugin.unload(), 0);

    EXPECT_FALSE(plugin.load(folder / "a_foreign.rbpi"));
    EXPECT_FALSE(plugin.loaded());
    ASSERT_TRUE(plugin.load(folder / "b_testcam.rbpi"));
    EXPECT_FALSE(plugin.connect(1));  // the module wants the master code
    ASSERT_TRUE(plugin.connect(MasterInitCode));
    EXPECT_EQ(plugin.write(0x60, 4, 0x1234), 1);
    // What was written through 0x60 is read back through 0x61 at the same address.
    EXPECT_EQ(plugin.read(0x61, 4, &data), 1);
    EXPECT_EQ(data, 0x1234);
    EXPECT_TRUE(plugin.connected());
    EXPECT_EQ(plugin.write(0x66, 4, 1), 1);  // the module refuses: reported, but not connected now
    EXPECT_FALSE(plugin.connected());
    // A loaded module unloads with 1, and the path is cleared with it, so the object is back in
    // its empty state.
    EXPECT_EQ(plugin.unload(), 1);
    EXPECT_FALSE(plugin.loaded());
    EXPECT_TRUE(plugin.path().empty());
}

TEST_F(CameraPluginTest, BrokerBusCallsReachTheLoadedPlugin)
{
    brokel::RegIfService service;
    ASSERT_TRUE(service.openSlot0());
    ASSERT_EQ(service.plugins().loadFolder(folder), 1);
    int count = 0, attribute = 0;
    service.GetNumofCam(&count);
    EXPECT_EQ(count, 1);
    service.GetCamAttribute(0, &attribute);
    EXPECT_EQ(attribute, 7);  // not connected yet
    ASSERT_TRUE(service.plugins().at(0)->connect(MasterInitCode));
    service.GetCamAttribute(0, &attribute);
    // The connected state is bit 16 above the subtype: 65536 + 7 = 65543.
    EXPECT_EQ(attribute, (1 << 16) | 7);
    service.GetCamAttribute(1, &attribute);
    EXPECT_EQ(attribute, -1);

    EXPECT_EQ(service.WriteZTReg(0x60, 9, 0x55, 0, 0, 0), Status::Ok);
    int data = 0;
    EXPECT_EQ(service.ReadZTReg(0x61, 9, &data, -8, 0, 0), Status::Ok);  // camera clamped to 0
    EXPECT_EQ(data, 0x55);
    data = 3;
    EXPECT_EQ(service.ReadZTReg(0x61, 9, &data, 20, 0, 0), Status::Ok);  // slot 15: empty
    EXPECT_EQ(data, 3);
    EXPECT_EQ(service.ReadZTReg(0x67, 9, &data, 0, 0, 0), Status::Ok);   // the module fails
    EXPECT_EQ(data, 3);
    service.GetCamAttribute(0, &attribute);
    // The failed read also cleared the connected bit, although the call itself returned Ok. Just
    // the subtype 7 is left.
    EXPECT_EQ(attribute, 7);

    // Terminate called directly on the service unloads the plug-ins, and a null result pointer is
    // accepted.
    service.Terminate(0, nullptr);
    service.GetNumofCam(&count);
    EXPECT_EQ(count, 0);
}

}  // namespace
