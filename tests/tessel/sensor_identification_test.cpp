// Identification scripts, the database scan and the mode chapter file.
#include "tessel/regcontrol/sensor_identification.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/plain_file_access.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {
namespace fs = std::filesystem;
using namespace zt::test;

// Sets up a temporary application folder with a database folder inside it, and a fake bus on which
// one register answers. The tests write small databases there, let the identifier turn each one's
// header into a script file and run that script on the bus, then look at which database was
// selected and what chapter file came out of it. The bus value 0x56 at 0x300A is what the matching
// scripts check for, so a database built with another expected value is one that must not match.
struct Folders {
    Folders() : app(env.root() / "app"), db(app / "ZTDB")
    {
        fs::create_directories(db);
        bus.regs[{0x42, 0x300A}] = 0x56;
    }
    // Every call makes a new identifier over the same folders and bus, with no loader attached. A
    // test that wants matches read in full during the scan builds its own and passes a loader.
    tessel::SensorIdentifier identifier() { return tessel::SensorIdentifier(app, db, bus); }

    // Must stay ahead of app and db: members are built in declaration order, and their
    // initialisers use env.root() and app.
    TestEnv env;
    fs::path app;
    fs::path db;
    FakeBus bus;
};

TEST(SensorIdScript, ArchiveHeaderScriptLayout)
{
    Folders f;
    tessel::RegDBContent content = smallRegDB(3, "S");
    content.prefixScript = "88 13 2\n";
    content.groups[0].script = "42 3008 82";  // no line end: must not glue onto the next line
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "s.ztd", content));
    auto id = f.identifier();
    // Reading the header also writes the script file, which is what the next check reads back.
    ASSERT_EQ(id.ReadRegDBHeader(f.db / "s.ztd", 3), 1);
    // The first group becomes three driver lines with its id 42, a check line with the odd read id
    // 43, and then its own script, closed with the line end it lacked.
    std::string expected = "88 13 2\n88 00 42\n88 00 42\n88 00 42\n43 300a 56 ff\n42 3008 82\n";
    // The other five groups are empty but still written. Their check line has mask 0, which passes
    // on any value, so an unused group can't make a match fail.
    for (int i = 0; i < 5; ++i)
        expected += "88 00 0\n88 00 0\n88 00 0\n1 0 0 0\n";
    EXPECT_EQ(readText(id.scriptPath()), expected);
    EXPECT_EQ(id.header().name(), "S");
    EXPECT_EQ(id.header().addressWidth(), 16);

    // The detection component's layout opens every group with an empty line.
    tessel::RegDBData data;
    std::string error;
    auto side = tessel::BlobSideFile::create(f.db / "TempDB.ztx", &error);
    ASSERT_TRUE(side);
    ASSERT_TRUE(tessel::ReadRegDBHeader(f.db / "s.ztd", 3, *side, data, {}, &error));
    // The last argument chooses the layout with the empty lines; the comparison below covers only
    // the start of the file, where the prefix script is followed by the first of them.
    ASSERT_EQ(tessel::WriteSensorIdScript(data.header, *side, f.app / "v.set", f.app / "tmp", true), 1);
    EXPECT_EQ(readText(f.app / "v.set").rfind("88 13 2\n\n88 00 42\n", 0), 0u);
}

TEST(SensorIdScript, TextDatabaseScript)
{
    Folders f;
    // The first line carries the type, address width and name. The script is what lies between
    // that line and the first @@ chapter, comments included, so the mode's own 42 1 1 must not end
    // up in it.
    writeText(f.db / "t.ztd", "11081993 1 8 Txt\n# comment\n43 300a 56 ff\n@@ Mode\n42 1 1\n");
    auto id = f.identifier();
    ASSERT_EQ(id.ReadRegDBHeader(f.db / "t.ztd", 1), 1);
    EXPECT_EQ(readText(id.scriptPath()), "# comment\n43 300a 56 ff\n");
    EXPECT_EQ(id.header().name(), "Txt");
    EXPECT_EQ(id.header().addressWidth(), 8);
    EXPECT_EQ(tessel::WriteSensorIdScriptFromText(f.db / "missing.ztd", id.scriptPath()), -1);
    // A failed read leaves an empty script behind, not the one of the database before it.
    EXPECT_EQ(readText(id.scriptPath()), "");
}

TEST(SensorIdScript, RunRules)
{
    struct Case {
        const char* what;
        const char* script;
        int result;
        int writes;
    };
    // Ids are hexadecimal. An odd id checks a register and an even one writes it; fffffffe is -2
    // as a signed number, so it is even and writes. The first case compares 56 and 5a under mask
    // f0, where both give 50. In the second, the failed check must keep the write after it from
    // reaching the bus.
    const Case cases[] = {
        {"masked check passes", "43 300a 5a f0\n", 1, 0},
        {"exact check fails and stops", "43 300a 57 ff\n42 1 1\n", -1, 0},
        {"mask 0 always passes", "43 1234 99 0\n", 1, 0},
        {"even and negative ids write", "42 10 1\nfffffffe 10 2\n", 1, 2},
        {"driver lines", "88 13 2\n", 1, 1},
        {"comment and text lines skipped", "# 43 300a 57 ff\nsl 10\nabc\n\n", 1, 0},
        {"missing mask compares all bits", "43 300a 56\n", 1, 0},
    };
    for (const auto& c : cases) {
        // A fresh bus for each case, so that the log counts the writes of this script alone.
        Folders f;
        writeText(f.app / "s.set", c.script);
        EXPECT_EQ(tessel::RunSensorIdScript(f.app / "s.set", f.bus), c.result) << c.what;
        EXPECT_EQ(static_cast<int>(f.bus.log.size()), c.writes) << c.what;
    }
    Folders f;
    writeText(f.app / "s.set", "43 300a 56 ff\n");
    EXPECT_EQ(tessel::RunSensorIdScript(f.app / "s.set", f.bus), 1);
    EXPECT_EQ(f.bus.reads, 3) << "a check reads three times";
    // A script file that isn't there gives -2, which keeps it apart from the -1 of a failed check.
    EXPECT_EQ(tessel::RunSensorIdScript(f.app / "none.set", f.bus), -2);
}

TEST(SensorIdentification, LastNameWinsAndWidthIsSet)
{
    Folders f;
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "a.ztd", smallRegDB(3, "A")));
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "b.ztd", smallRegDB(1, "B")));
    // Expects 0x99 where the bus answers 0x56, so the last name in the folder is tried and does
    // not match. Both b and a would match, and b wins because names are taken from the last to the
    // first.
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "c.ztd", smallRegDB(3, "C", 0x99)));
    MessageBoxRecorder messages;
    auto id = f.identifier();
    ASSERT_EQ(id.FindSensorDB(), 1);
    EXPECT_EQ(id.selectedDatabase(), (f.db / "b.ztd").string());
    EXPECT_EQ(id.selectedType(), 1);
    // The list runs in the order of trying and holds databases that did not match, or come after
    // the match, as well.
    EXPECT_EQ(id.validDatabases(),
              (std::vector<std::string>{(f.db / "c.ztd").string(), (f.db / "b.ztd").string(), (f.db / "a.ztd").string()}));
    // Driver register 0x13 holds the address width: 2 for 16 bits, 0 for 8 bits.
    EXPECT_EQ(f.bus.driver[0x13], 2);
    EXPECT_TRUE(messages.texts().empty());
}

TEST(SensorIdentification, DamagedAndForeignFilesDoNotStopTheScan)
{
    Folders f;
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "a.ztd", smallRegDB(3, "Good")));
    std::vector<std::uint8_t> bad = tessel::EncodeRegDB(smallRegDB(3, "Bad"));
    // The cut leaves enough of the start for the file to count as a database, so it is listed as
    // valid and fails only when its header is read.
    bad.resize(60);
    writeBytes(f.db / "z.ztd", bad);
    writeText(f.db / "m.ztd", "just notes\n");
    writeBytes(f.db / "n.ztd", {1, 2});
    MessageBoxRecorder messages;
    auto id = f.identifier();
    ASSERT_EQ(id.FindSensorDB(), 1);
    EXPECT_EQ(id.selectedDatabase(), (f.db / "a.ztd").string());
    // All four files are found, but only z.ztd and a.ztd count as databases; the notes and the
    // two-byte file drop out before anything is tried.
    EXPECT_EQ(id.foundFiles().size(), 4u);
    EXPECT_EQ(id.validDatabases().size(), 2u);
    ASSERT_EQ(messages.texts().size(), 2u);
    // The box for z.ztd comes first because that name is the first to be tried.
    EXPECT_NE(messages.texts()[0].find("z.ztd"), std::string::npos) << messages.texts()[0];
    EXPECT_EQ(messages.texts()[1], "Something Wrong 1");

    tessel::RegDBLoader loader;
    ASSERT_EQ(id.LoadSelectedDatabase(loader), 1);
    EXPECT_EQ(loader.data().header.name(), "Good");
    EXPECT_EQ(readText(id.navroPath()), "@@ Mode of Good\n42 0100 01\n");
}

TEST(SensorIdentification, AMatchThatDoesNotReadInFullIsPassedOver)
{
    Folders f;
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "a.ztd", smallRegDB(3, "Good")));
    std::vector<std::uint8_t> bad = tessel::EncodeRegDB(smallRegDB(3, "Bad"));
    // Overwrites the four bytes just before the help image with -1. The header ahead of it stays
    // intact, so the script still matches the sensor and the damage shows only when the whole file
    // is read.
    putInt32(bad, offsetOf(bad, "help image of") - 4, -1);
    writeBytes(f.db / "z.ztd", bad);
    MessageBoxRecorder messages;
    tessel::RegDBLoader loader;
    // With a loader passed in, a match counts only once the loader has read the whole database. On
    // failure the scan goes on to the next name, here from z.ztd to a.ztd.
    tessel::SensorIdentifier id(f.app, f.db, f.bus, &loader);
    ASSERT_EQ(id.FindSensorDB(), 1);
    EXPECT_EQ(id.selectedDatabase(), (f.db / "a.ztd").string());
    // The scan itself has filled the loader, before LoadSelectedDatabase is called.
    EXPECT_EQ(loader.data().header.name(), "Good");
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find("z.ztd"), std::string::npos);
    ASSERT_EQ(id.LoadSelectedDatabase(loader), 1);
    EXPECT_EQ(readText(id.navroPath()), "@@ Mode of Good\n42 0100 01\n");
}

TEST(SensorIdentification, NoStaleScriptDecidesTheMatch)
{
    Folders f;
    // An earlier script that would pass on this sensor.
    writeText(f.app / "NRSID.set", "43 300a 56 ff\n");
    // Three files, none of which may match: one whose own check fails (0x12 against 0x56), one of
    // an unknown type and one cut short. If any of them were tried with the script already lying
    // in the folder, it would pass and be selected.
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "four.ztd", smallRegDB(4, "Four", 0x12)));
    std::vector<std::uint8_t> unknown = tessel::EncodeRegDB(smallRegDB(3, "Nine"));
    // The type is the 32-bit number at byte 4 of the file, and 9 is none that the scan knows.
    putInt32(unknown, 4, 9);
    writeBytes(f.db / "nine.ztd", unknown);
    std::vector<std::uint8_t> damaged = tessel::EncodeRegDB(smallRegDB(3, "Damaged"));
    damaged.resize(30);
    writeBytes(f.db / "damaged.ztd", damaged);
    MessageBoxRecorder messages;
    auto id = f.identifier();
    EXPECT_EQ(id.FindSensorDB(), 0);
    EXPECT_EQ(id.selectedDatabase(), "");
    EXPECT_EQ(id.validDatabases().size(), 2u) << "the unknown type is no database";

    // The counted type is identified by its own script.
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "four.ztd", smallRegDB(4, "Four")));
    // The same identifier scans again with the other two files still in place, so neither the
    // earlier result nor those files may stand in the way.
    EXPECT_EQ(id.FindSensorDB(), 1);
    EXPECT_EQ(id.selectedDatabase(), (f.db / "four.ztd").string());
}

TEST(SensorIdentification, MoreFilesThanTheListsHold)
{
    Folders f;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Three digits with leading zeros make the order of the names the order of the numbers.
        std::snprintf(name, sizeof name, "db%03d.ztd", i);
        // No database expects the value on the bus, so no match can end the scan early.
        tessel::RegDBContent db = smallRegDB(1, name, 0x11);
        writeBytes(f.db / name, tessel::EncodeRegDB(db));
    }
    auto id = f.identifier();
    EXPECT_EQ(id.FindSensorDB(), 0);
    EXPECT_EQ(id.foundFiles().size(), 256u);
    EXPECT_EQ(id.validDatabases().size(), 256u);
    EXPECT_EQ(id.foundFiles().front(), (f.db / "db299.ztd").string());
    // Names are taken from the last, so 256 entries reach from 299 down to 299 - 255 = 44, and the
    // files 000 to 043 are left out.
    EXPECT_EQ(id.foundFiles().back(), (f.db / "db044.ztd").string());
}

TEST(SensorIdentification, EmptyFolderAndAddressWidthEight)
{
    Folders f;
    MessageBoxRecorder messages;
    auto id = f.identifier();
    EXPECT_EQ(id.FindSensorDB(), 0);
    EXPECT_TRUE(messages.texts().empty());
    tessel::RegDBLoader loader;
    // With nothing selected there is nothing to load, and the call says so with -1.
    EXPECT_EQ(id.LoadSelectedDatabase(loader), -1);

    // The type 2 database is identified with 8-bit register addresses, so its check finds its
    // value under 0x0A, not under 0x300A.
    f.bus.regs[{0x42, 0x0A}] = 0x56;
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "old.ztd", smallRegDB(2, "Old")));
    EXPECT_EQ(id.FindSensorDB(), 1);
    EXPECT_EQ(f.bus.driver[0x13], 0);
    EXPECT_EQ(id.header().type(), 2);
}

TEST(SensorIdentification, NavroOfTextAndArchiveDatabases)
{
    Folders f;
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "t.ztd", smallRegDB(1, "Txt")));
    auto id = f.identifier();
    ASSERT_EQ(id.FindSensorDB(), 1);
    tessel::RegDBLoader loader;
    ASSERT_EQ(id.LoadSelectedDatabase(loader), 1);
    EXPECT_EQ(readText(id.navroPath()), "@@ Mode of Txt\n42 0100 01\n");
    // The chapters of a text database are taken without the loader, which must stay empty.
    EXPECT_FALSE(loader.loaded());

    // An archive database without a mode chapter function leaves the file as it was.
    fs::remove(f.db / "t.ztd");
    tessel::RegDBContent plain = smallRegDB(3, "Plain");
    // Clearing the flags leaves the database with no function marked as holding the mode chapters.
    plain.functions[0].flags = 0;
    ASSERT_TRUE(tessel::WriteRegDB(f.db / "p.ztd", plain));
    ASSERT_EQ(id.FindSensorDB(), 1);
    ASSERT_EQ(id.LoadSelectedDatabase(loader), 1);
    // Loading succeeds, yet the chapter file still shows the text of the previous database; the
    // loader already holds the new one.
    EXPECT_EQ(readText(id.navroPath()), "@@ Mode of Txt\n42 0100 01\n");
    EXPECT_EQ(loader.data().header.name(), "Plain");
}

// A script or chapter file that a dying disk leaves damaged is said in a box that names the copy of its
// old content, the file the user needs.
TEST(SensorIdentification, AWorkFileADyingDiskDamagedIsSaidWithTheCopyOfItsOldContent)
{
    struct Case {
        const char* what;
        int type;
        bool script;  // else the chapter file
    };
    const Case cases[] = {
        {"the script of a text database", 1, true},
        {"the chapter file of a text database", 1, false},
        {"the chapter file of an archive database", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        const fs::path db = f.db / "s.ztd";
        ASSERT_TRUE(tessel::WriteRegDB(db, smallRegDB(c.type, "S")));
        tessel::RegDBLoader loader;
        auto id = f.identifier();
        const fs::path file = c.script ? id.scriptPath() : id.navroPath();
        const std::string old = "the file as it was\n";
        writeText(file, old);
        // A second hard link makes the save write into the existing file, since replacing it by a
        // rename would leave the other name on the old content. That in-place write is where the
        // faults strike.
        fs::create_hard_link(file, f.app / "second-name");
        MessageBoxRecorder messages;
        if (!c.script) {
            // The chapter cases need a selected database, and the scan has to run before the
            // faults start so that only the chapter file meets them.
            ASSERT_EQ(id.FindSensorDB(), 1);
        }
        // Taken right before the save, so that the kept copy can be told apart as the one new
        // entry.
        const auto before = folderEntries(f.app);
        {
            const InPlaceFaults faults(diesAfterTheCopy());
            if (c.script) {
                // Without a usable script no database can be tried, so the scan reports no match.
                EXPECT_EQ(id.FindSensorDB(), 0);
            } else {
                EXPECT_EQ(id.LoadSelectedDatabase(loader), -1);
            }
        }
        const fs::path copy = keptCopyIn(f.app, before);
        ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old file";
        EXPECT_EQ(readText(copy), old);
        const std::string damaged =
            "Input/output error.\nThe file may be damaged. Its old content is kept in " + copy.string();
        // Comparing the whole list also proves that this is the only box shown.
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Cannot save the file " + file.string() + ".\n" + damaged + "."});
    }
}

// A folder of work files that takes no new file (an application folder installed read-only): the file
// that cannot be saved is said once a scan, however many databases it keeps from being tried, and no
// database is called unloadable for it.
TEST(SensorIdentification, AWorkFolderThatTakesNoFileIsSaidOnceAScan)
{
    struct Case {
        const char* what;
        bool appFolder;  // else the database folder
        std::vector<int> types;
        const char* file;
    };
    // The script is written for all four types. The side file in the database folder is not needed
    // for a text database, so type 1 is left out of the second case.
    const Case cases[] = {
        {"the application folder", true, {1, 2, 3, 4}, tessel::kSensorIdScriptName},
        {"the database folder", false, {2, 3, 4}, tessel::kSideFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "db" + std::to_string(i);
            ASSERT_TRUE(tessel::WriteRegDB(f.db / (name + ".ztd"), smallRegDB(c.types[i % c.types.size()], name)));
        }
        const fs::path folder = c.appFolder ? f.app : f.db;
        // Creating a file needs write permission on its folder. It is taken away only after the
        // eight databases have been written.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        MessageBoxRecorder messages;
        auto id = f.identifier();
        {
            // Permission bits do not hold back a privileged process, so the scans run with plain
            // file access.
            const PlainFileAccess asTheUser;
            EXPECT_EQ(id.FindSensorDB(), 0);
            EXPECT_EQ(id.validDatabases().size(), 8u);
            // A second scan has to say the box again: the once applies to a scan, not to the life
            // of the identifier.
            EXPECT_EQ(id.FindSensorDB(), 0);
        }
        // Given back before the last scan, and so that the temporary folder can be removed.
        fs::permissions(folder, fs::perms::owner_all);
        const std::string box = "Cannot save the file " + (folder / c.file).string() + ".\nPermission denied.";
        EXPECT_EQ(messages.texts(), (std::vector<std::string>{box, box})) << "once in each of two scans";
        EXPECT_TRUE(f.bus.log.empty()) << "no database was tried on the sensor";

        // Once the folder takes the file, the databases are tried again.
        EXPECT_EQ(id.FindSensorDB(), 1);
        // Still the two boxes from before; a scan that can write its files adds none.
        EXPECT_EQ(messages.texts().size(), 2u);
    }
}

}  // namespace
