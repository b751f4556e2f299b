// Identifying the simulated sensor against the shipped sample database through the bus gate.
#include <filesystem>

#include <gtest/gtest.h>

#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/plinth_sensor_bus.h"
#include "tessel/regcontrol/reg_db_folders.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/sensor_identification.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/sample_reg_db.h"

namespace {
namespace fs = std::filesystem;

// Runs the identification on the simulated sensor itself, through the register functions of the
// plinth library in place of a fake bus. The driver is initialised first, then the databases are
// laid out, scanned and, on a match, loaded and one mode sent. The second test changes a single
// identity value in the sample to show that this alone prevents the match.
TEST(SimSensorIdentification, SampleDatabaseMatchesAndItsModesAreSent)
{
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder messages;
    InitRBUSDriverMaster(MasterInitCode);
    const fs::path app = tessel::RegControlAppFolder();
    const fs::path db = tessel::RegDBFolder(app);
    // Copies the shipped sample into the database folder, which the scan below needs in order to
    // find a match.
    tessel::SeedSampleDatabases(db);
    ASSERT_TRUE(fs::exists(db / zt::test::kSampleRegDBName));
    // A database of another sensor beside it is tried first and does not match.
    ASSERT_TRUE(tessel::WriteRegDB(db / "ZZOther.ztd", zt::test::smallRegDB(3, "Other", 0x77)));

    tessel::PlinthSensorIdBus bus;
    tessel::SensorIdentifier id(app, db, bus);
    ASSERT_EQ(id.FindSensorDB(), 1);
    EXPECT_EQ(id.selectedDatabase(), (db / zt::test::kSampleRegDBName).string());
    EXPECT_EQ(id.header().name(), "SimSensor");
    EXPECT_EQ(ReadDriver(0x13), 2) << "16-bit register addresses selected";

    tessel::RegDBLoader loader;
    ASSERT_EQ(id.LoadSelectedDatabase(loader), 1);
    EXPECT_EQ(GetNumofChapterVer1(id.navroPath().string(), 0), 3);
    SendRegFileVer4(id.navroPath().string(), 2, 0);
    // Reads the register back with the odd read id to prove that the chapter reached the sensor.
    EXPECT_EQ(ReadRBUS(0x43, 0x4300), 0x01) << "the Bayer mode was sent";
    // Other boxes are tolerated here; one that names a database file would mean that a database
    // could not be read.
    for (const std::string& text : messages.texts())
        EXPECT_EQ(text.find(".ztd"), std::string::npos) << text;
}

TEST(SimSensorIdentification, ADatabaseOfAnotherRevisionDoesNotMatch)
{
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder messages;
    InitRBUSDriverMaster(MasterInitCode);
    const fs::path db = env.root() / "db";
    fs::create_directories(db);
    tessel::RegDBContent content = zt::test::sampleRegDB();
    // The remaining groups still fit the simulated sensor, so the match must need every group's
    // check to pass.
    content.groups[2].value = 0x02;
    ASSERT_TRUE(tessel::WriteRegDB(db / "rev2.ztd", content));
    tessel::PlinthSensorIdBus bus;
    tessel::SensorIdentifier id(env.root(), db, bus);
    EXPECT_EQ(id.FindSensorDB(), 0);
}

}  // namespace
