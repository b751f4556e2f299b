// The register control's model on the simulated sensor: identification, tree, rows, hooks and
// the choice of another database.
#include "tessel/regctl/reg_ctrl_model.h"

#include <fstream>

#include "plinth/plinth.h"
#include "tessel/regcontrol/reg_db_writer.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/regctl/regctl_fixture.h"
#include "tests/tessel/sample_reg_db.h"

namespace {

namespace fs = std::filesystem;
using namespace tessel;

// Runs the model on the simulated sensor that the base fixture has put on the bus, with the sample
// database in dbFolder. Each model test builds its own RegCtrlModel and calls Initialise, which
// identifies the sensor and loads the matching database; SelectFunction then takes a function id
// of that database and fills the rows. A register changed from outside with setReg shows up in the
// rows at the next FillRows or SelectFunction. The last tests exchange, damage or remove the
// database and check that caption, tree and rows follow.
class RegCtrlModelTest : public zt::test::RegCtlTest {
protected:
    std::vector<int> rowAddresses(const RegCtrlModel& m)
    {
        std::vector<int> out;
        for (int row = 0; row < m.rowCount(); ++row)
            out.push_back(m.rowAddress(row));
        return out;
    }
    // Compares bare file names, because validDatabases() holds paths, and gives the position that
    // ChooseDatabase takes. The result is -1 when the model does not list the file. Looking the
    // index up by name keeps the tests independent of the order of the list.
    int databaseIndex(const RegCtrlModel& m, const std::string& file)
    {
        const auto& valid = m.validDatabases();
        for (std::size_t i = 0; i < valid.size(); ++i)
            if (fs::path(valid[i]).filename() == file)
                return int(i);
        return -1;
    }
};

TEST_F(RegCtrlModelTest, IdentifiesTheSensorAndBuildsItsFunctionTree)
{
    RegCtrlModel model(appFolder, dbFolder);
    EXPECT_EQ(model.caption(), kRegCtrlCaption);
    ASSERT_TRUE(model.Initialise());
    EXPECT_EQ(model.caption(), "SimSensor");
    EXPECT_TRUE(fs::is_directory(appFolder / "ZTWorking" / "FuncEx"));
    EXPECT_TRUE(fs::is_directory(appFolder / "ZTWorking" / "CFG"));

    const std::vector<FunctionTreeItem> tree = model.BuildFunctionTree();
    std::vector<std::pair<std::string, std::string>> edges;  // child, parent ("" at the top)
    // item.parent is an index into this same vector and is negative at the top level. "Output
    // Size" has parent 1, the place of "Output", and so gives the pair {"Output Size", "Output"}.
    for (const FunctionTreeItem& item : tree)
        edges.push_back({item.name, item.parent < 0 ? "" : tree[std::size_t(item.parent)].name});
    // The comparison covers the order as well as the nesting: it is the order in which
    // sampleRegDB() adds its functions, so moving or adding one there changes this list too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Sensor Modes", ""},  {"Output", ""},          {"Output Size", "Output"},
        {"Output Format", "Output"}, {"Exposure", ""}, {"Analog Gain", "Exposure"},
        {"Test Pattern", ""},  {"Image Control", ""},   {"Gamma", "Image Control"},
        {"Output Window", "Image Control"}, {"Colour Matrix", "Image Control"},
        {"White Balance", "Image Control"}, {"Lens Correction", "Image Control"},
        {"Display Notice", "Image Control"}, {"All Registers", ""},
    };
    EXPECT_EQ(edges, expected);
}

TEST_F(RegCtrlModelTest, RowsHoldTheSensorsValuesAndFollowOutsideChanges)
{
    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    // The database gives 0x80 as the default of 0x3809, so reading 0x40 in row 1 shows that the
    // value came from the sensor and not from the tables.
    setReg(0x3809, 0x40);
    // Function 3 is "Output Size", whose id stands in the usage of the four registers 0x3808 to
    // 0x380B.
    model.SelectFunction(3);
    EXPECT_EQ(rowAddresses(model), (std::vector<int>{0x3808, 0x3809, 0x380A, 0x380B}));
    EXPECT_EQ(model.rowCurrent(1), 0x40);
    EXPECT_EQ(model.rowCurrent(3), 0xE0);

    setReg(0x3809, 0x20);
    // Refilling moves the shown value to the previous column and reads a new current one: row 1
    // goes from 0x40 to 0x20. Row 0 was not touched on the sensor, so its two columns agree.
    model.FillRows();
    EXPECT_EQ(model.rowPrevious(1), 0x40);
    EXPECT_EQ(model.rowCurrent(1), 0x20);
    EXPECT_EQ(model.rowPrevious(0), model.rowCurrent(0));

    // A parent lists what its subtree uses.
    model.SelectFunction(2);
    // Function 2, "Output", is in no register's usage. Its rows are the four of its child 3
    // followed by the two of its child 4.
    EXPECT_EQ(rowAddresses(model), (std::vector<int>{0x3808, 0x3809, 0x380A, 0x380B, 0x4300, 0x4301}));
    // Id -2 is "All Registers". It shows all 13 registers of the database, including the three
    // chip id registers that no function uses.
    model.SelectFunction(-2);
    EXPECT_EQ(model.rowCount(), 13);
}

TEST_F(RegCtrlModelTest, BitsShowTheFunctionsMaskAndTheChosenValueByte)
{
    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    model.SelectFunction(4);
    ASSERT_EQ(model.rowAddress(0), 0x4300);
    auto view = model.ShowRegisterBits(0);
    ASSERT_TRUE(view);
    // The mask is the one paired with function 4 in the usage of 0x4300, which is {4, 0x07}.
    EXPECT_EQ(view->usableMask, 0x07);
    EXPECT_EQ(view->shownMask, 0x07);
    EXPECT_EQ(view->address, 0x4300);
    model.SelectFunction(6);
    // Function 6 has the one register 0x350A, whose default 0x10 and recommended 0x20 differ, so
    // the two value sources can be told apart.
    EXPECT_EQ(model.ShowRegisterBits(0)->displayValue, 0x10) << "the default";
    model.setValueSource(ValueSource::Recommend);
    EXPECT_EQ(model.ShowRegisterBits(0)->displayValue, 0x20) << "the recommended value";
    model.SelectFunction(4);
    model.setMaskEnable(false);
    view = model.ShowRegisterBits(0);
    EXPECT_EQ(view->usableMask, 0x07);
    // Switching the mask off widens only what is shown; usableMask still reports the three bits
    // that belong to the function.
    EXPECT_EQ(view->shownMask, 0xFF);
    // Function 4 has two rows, so row 5 does not exist and the result is empty instead of a view.
    EXPECT_FALSE(model.ShowRegisterBits(5));
}

TEST_F(RegCtrlModelTest, HooksReachTheIdentifiedSensorWhateverTheGateIsSetTo)
{
    // 0x60 is deliberately not the sensor's id 0x42. The model has to address the device it
    // identified and not the one last set at the gate.
    ChangeRBUSID(0x60);
    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    EXPECT_EQ(model.ReadValue(0x300A), 0x56);
    model.WriteValue(0x350A, 0x24);
    EXPECT_EQ(reg(0x350A), 0x24);
    // Reads use the write id plus one, as the fixture's reg() does, so 0x61 is the read side of
    // device 0x60.
    EXPECT_EQ(ReadRBUS(0x61, 0x350A), 0) << "nothing went to the device the gate was set to";
}

TEST_F(RegCtrlModelTest, PseudoDevicesGoThroughThePseudoCommandParser)
{
    BusRegisterHooks hooks(VirtualRegisterId);
    hooks.WriteRegisterValue(0x20, 0x77);
    EXPECT_EQ(ReadRBUSMP(VirtualRegisterReadId, 0x20, 0xFFFF), 0x77);
    EXPECT_EQ(hooks.ReadRegisterValue(0x20), 0x77);
    EXPECT_EQ(ReadRBUSM(VirtualRegisterId, 0x20, 0xFFFF), 0) << "no bus traffic to the pseudo id";
}

// Choosing a database whose chapter file a dying disk leaves damaged says so in one box that names the
// copy of the file's old content.
TEST_F(RegCtrlModelTest, AChapterFileADyingDiskDamagedIsSaidWithTheCopyOfItsOldContent)
{
    zt::test::writeText(dbFolder / "Text.ztd", "11081993 1 10 TextSensor\n43 300a 99 ff\n@@ Mode\n42 5000 01\n");
    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    const fs::path navro = appFolder / kNavroFileName;
    const std::string old = zt::test::readText(navro);
    // A second hard link gives the same content two names. Renaming a new file over the first name
    // would leave the second with the old content, so keeping both together takes a write in
    // place.
    fs::create_hard_link(navro, appFolder / "second-name");
    for (const std::string file : {"Text.ztd", zt::test::kSampleRegDBName}) {
        SCOPED_TRACE(file);
        boxes.clear();
        // Taken before the failing save, so that the kept copy can be told from the files that
        // were already there.
        const auto before = zt::test::folderEntries(appFolder);
        {
            // The faults last only for this block; the checks and the restore below run after the
            // object is gone.
            const zt::test::InPlaceFaults faults(zt::test::diesAfterTheCopy());
            model.ChooseDatabase(databaseIndex(model, file));
        }
        const fs::path copy = zt::test::keptCopyIn(appFolder, before);
        ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old chapter file";
        EXPECT_EQ(zt::test::readText(copy), old);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + navro.string()
                                                          + ".\nInput/output error.\nThe file may be damaged. Its "
                                                            "old content is kept in " + copy.string() + "."});
        // Puts the folder and the chapter file back as they were, so the second database starts
        // from the same state and its copy is again the only new file.
        fs::remove(copy);
        zt::test::writeText(navro, old);
    }
}

TEST_F(RegCtrlModelTest, ChoosingAnotherDatabaseDropsWhatPointedIntoTheOldTables)
{
    ASSERT_TRUE(WriteRegDB(dbFolder / "Other.ztd", zt::test::smallRegDB(3, "Other", 0x77)));
    std::vector<std::uint8_t> damaged = EncodeRegDB(zt::test::smallRegDB(3, "Damaged"));
    // Only the first half of the encoded bytes is kept, so the file begins like a database but
    // breaks off early.
    damaged.resize(damaged.size() / 2);
    zt::test::writeBytes(dbFolder / "Damaged.ztd", damaged);
    zt::test::writeText(dbFolder / "Text.ztd", "11081993 1 10 TextSensor\n43 300a 99 ff\n@@ Mode\n42 5000 01\n");

    RegCtrlModel model(appFolder, dbFolder);
    ASSERT_TRUE(model.Initialise());
    model.SelectFunction(3);
    ASSERT_GT(model.rowCount(), 0);

    ASSERT_TRUE(model.ChooseDatabase(databaseIndex(model, "Other.ztd")));
    EXPECT_EQ(model.caption(), "Other");
    EXPECT_EQ(model.rowCount(), 0);
    // Rows and selection refer to the tables of the database that was replaced, so the choice has
    // to clear both.
    EXPECT_EQ(model.selectedFunction(), nullptr);
    EXPECT_FALSE(model.BuildFunctionTree().empty());

    // Drops earlier messages, so that the single box counted below belongs to the damaged file.
    boxes.clear();
    EXPECT_FALSE(model.ChooseDatabase(databaseIndex(model, "Damaged.ztd")));
    EXPECT_EQ(model.caption(), kRegCtrlCaption);
    EXPECT_TRUE(model.BuildFunctionTree().empty()) << "the tables of Other are not shown for Damaged";
    EXPECT_EQ(boxes.texts().size(), 1u);

    ASSERT_TRUE(model.ChooseDatabase(databaseIndex(model, "Text.ztd")));
    EXPECT_EQ(model.caption(), "TextSensor");
    EXPECT_TRUE(model.BuildFunctionTree().empty());
    // The text from the first "@@" line on becomes the chapter file; the two lines before it are
    // left out.
    EXPECT_EQ(zt::test::readText(appFolder / "Navro.set"), "@@ Mode\n42 5000 01\n");

    ASSERT_TRUE(model.ChooseDatabase(databaseIndex(model, zt::test::kSampleRegDBName)));
    EXPECT_EQ(model.caption(), "SimSensor");
    model.SelectFunction(6);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(RegCtrlModelTest, NoMatchingDatabaseLeavesTheCaptionAndAnEmptyTree)
{
    // With the sample database gone, nothing left in the folder matches the sensor, and Initialise
    // returns false.
    fs::remove(dbFolder / zt::test::kSampleRegDBName);
    RegCtrlModel model(appFolder, dbFolder);
    EXPECT_FALSE(model.Initialise());
    EXPECT_EQ(model.caption(), kRegCtrlCaption);
    EXPECT_TRUE(model.BuildFunctionTree().empty());
    // Selecting an id without loaded tables must simply leave the row list empty.
    model.SelectFunction(3);
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
