// Sample and control configuration files of a function, and the image-control launch.
#include "tessel/regctl/function_help.h"

#include <QApplication>
#include <QWidget>

#include "tessel/regcontrol/reg_db_writer.h"
#include "tessel/regctl/reg_ctrl_model.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/regctl/regctl_fixture.h"
#include "tests/tessel/sample_reg_db.h"

namespace {

namespace fs = std::filesystem;
using namespace tessel;

// Checks the work files made for a function's samples and control settings, and the launcher that
// opens image-control dialogs by type number. File names are built from the database and item
// names under ZTWorking. A sample is taken from the function selected in a RegCtrlModel, so each
// such test initialises a model and selects the function first. Error messages land in a recorder,
// where the tests count and read them.
class FunctionHelpTest : public zt::test::RegCtlTest {
protected:
    const RegDBFunctionRecord& function(RegCtrlModel& model, int id)
    {
        // Selecting changes the model's state, and the returned record belongs to the model, which
        // must outlive the reference.
        model.SelectFunction(id);
        const RegDBFunctionRecord* f = model.selectedFunction();
        EXPECT_NE(f, nullptr);
        return *f;
    }
};

TEST_F(FunctionHelpTest, WorkFileNamesAreOneSafeComponentInTheirFolder)
{
    const fs::path app = "/a.b/app";
    // Only the last extension goes, so Sim.v2.ztd gives Sim.v2, and dots in folder names do not
    // count. Of an item name only the last path component stays: "../../../etc/cron.d/job" adds
    // just "job", and ".." becomes "_".
    const struct {
        const char* db;
        const char* name;
        const char* file;
    } cases[] = {
        {"/x/ZTDB/SimSensor.ztd", "VGA", "SimSensorVGA"},
        {"/x.y/ZTDB/SimSensor.ztd", "VGA.set", "SimSensorVGA"},
        {"/x/ZTDB/Sim.v2.ztd", "../../../etc/cron.d/job", "Sim.v2job"},
        {"/x/ZTDB/SimSensor.ztd", "..", "SimSensor_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SampleFilePath(app, c.db, c.name), app / "ZTWorking" / "FuncEx" / c.file) << c.name;
        EXPECT_EQ(ControlCfgFilePath(app, c.db, c.name), app / "ZTWorking" / "CFG" / c.file) << c.name;
    }
    EXPECT_EQ(ControlCfgFolder(app), "/a.b/app/ZTWorking/CFG/");
    EXPECT_EQ(HelpItemText("/pics/gain.chart.jpg"), "Help -gain.chart");
    EXPECT_EQ(SampleItemText("Colour bars"), "Sample -Colour bars");
}

TEST_F(FunctionHelpTest, ASampleFileIsWrittenOnceAndKeepsTheUsersEdits)
{
    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    const RegDBFunctionRecord& size = function(model, 3);
    fs::path path;
    // Samples are numbered from 0, so 1 is the second one, QVGA. The result is 1 for a file ready
    // to open, 0 for no such sample and -1 for a failed write.
    ASSERT_EQ(PrepareSampleFile(model, size, 1, path), 1);
    EXPECT_EQ(path, appFolder / "ZTWorking" / "FuncEx" / "SimSensorQVGA");
    EXPECT_EQ(zt::test::readText(path), "42 3808 01\n42 3809 40\n42 380a 00\n42 380b f0\n99 320 240\n");
    zt::test::writeText(path, "42 3808 03\n");
    // The edited 03 must survive this second call; writing the sample again would bring back 01.
    ASSERT_EQ(PrepareSampleFile(model, size, 1, path), 1);
    EXPECT_EQ(zt::test::readText(path), "42 3808 03\n");
    EXPECT_EQ(PrepareSampleFile(model, size, 3, path), 0) << "no fourth sample";
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(FunctionHelpTest, AFailedWriteIsReportedAndOpensNothing)
{
    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    // With a plain file at the folder's path nothing can be created below it, even by a user whom
    // file permissions would not stop.
    fs::remove_all(appFolder / "ZTWorking" / "FuncEx");
    zt::test::writeText(appFolder / "ZTWorking" / "FuncEx", "a file where the folder belongs");
    fs::path path;
    EXPECT_EQ(PrepareSampleFile(model, function(model, 3), 0, path), -1);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("SimSensorVGA"), std::string::npos) << boxes.texts()[0];
}

TEST_F(FunctionHelpTest, AMissingImageControlLibraryGivesAClearMessage)
{
    ImageControlLauncher launcher(env.root() / "libpictal.so");
    for (int type : {1, 2, 3, 4, 5}) {
        // Clearing here makes the count of 1 below belong to this type alone.
        boxes.clear();
        EXPECT_FALSE(launcher.Open(type, "/cfg/x", "/cfg/"));
        ASSERT_EQ(boxes.texts().size(), 1u) << type;
        EXPECT_NE(boxes.texts()[0].find("libpictal.so cannot be loaded"), std::string::npos) << boxes.texts()[0];
    }
    boxes.clear();
    // Types 0 and 7 succeed without a message although the library is missing, so they do not
    // depend on loading it.
    EXPECT_TRUE(launcher.Open(0, "", ""));
    EXPECT_TRUE(launcher.Open(7, "", ""));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(FunctionHelpTest, TheImageControlLibraryIsFoundBesideThisModule)
{
    const int before = int(QApplication::topLevelWidgets().size());
    ImageControlLauncher launcher;
    EXPECT_TRUE(launcher.Open(2, "/cfg/x", "/cfg/"));
    for (const std::string& text : boxes.texts())
        EXPECT_EQ(text.find("cannot be opened"), std::string::npos) << text;
    int visible = 0;
    // Adds 1 for each visible window with this title, so the check below also catches a dialog
    // opened twice.
    for (QWidget* w : QApplication::topLevelWidgets())
        visible += w->isVisible() && w->windowTitle() == "ZT Window Control 1.1";
    EXPECT_EQ(visible, 1);
    EXPECT_GT(int(QApplication::topLevelWidgets().size()), before);
}

}  // namespace
