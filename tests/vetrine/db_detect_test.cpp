// The detection component against the simulated sensor: detection, chapter file and chapters.
#include "vetrine/db_detect.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "platform/core/settings.h"
#include "plinth/plinth.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/plain_file_access.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/sample_reg_db.h"
#include "vetrine/sensor_detector.h"

namespace {
namespace fs = std::filesystem;
using namespace zt::test;

// Runs sensor detection from end to end: databases are put in a folder, the settings name the
// folders, and the component looks for the database that fits the simulated sensor.
// DBParameterAutoInit has to come before SensorDetect, which records 0 or 1 under Success, writes
// the log NRSID.dbg2 and, on a match, leaves the mode chapters in Navro.set. The chapter methods
// then work from that file and count chapters from 1. The failure tests damage databases or hinder
// the saving of work files, then check the recorded result, the files and the message boxes.
const char* kKey = "Software\\Velkaro App\\ZTDB";

// A private instance whose settings name its own database and work folders.
struct DetectEnv {
    // Only the database folder is made here. The work folder is just named in the settings, so a
    // test can tell whether the component created it.
    DetectEnv() : db(env.root() / "db"), work(env.root() / "work" / "misc")
    {
        fs::create_directories(db);
        platform::RegistryKey key(kKey);
        key.setString("ZTDB Dir", db.string());
        key.setString("Misc Dir", work.string());
    }
    std::unique_ptr<vetrine::IDBDetect> detector()
    {
        // The caller owns the object that CreateDBDetect returns. The settings must already be
        // stored at this point, because the init call takes the folders from them.
        std::unique_ptr<vetrine::IDBDetect> d(CreateDBDetect());
        d->DBParameterAutoInit();
        return d;
    }
    // The messages about databases (the bus start-up may report a missing broker of its own).
    std::vector<std::string> dbMessages() const
    {
        // Keeps the order in which the boxes appeared; the damaged database test relies on it.
        std::vector<std::string> out;
        for (const std::string& text : messages.texts())
            if (text.find("register database") != std::string::npos || text == "Something Wrong 1")
                out.push_back(text);
        return out;
    }
    void sample(const std::string& name) { writeBytes(db / name, tessel::EncodeRegDB(sampleRegDB())); }

    // Declared before db and work, whose initialisers call env.root(); members are initialised in
    // the order of declaration.
    TestEnv env;
    fs::path db;
    fs::path work;
    MessageBoxRecorder messages;
};

std::optional<std::uint32_t> success()
{
    // An empty optional means that nothing was recorded, which differs from a recorded 0.
    // EXPECT_FALSE(success()) therefore tests for a missing value, while a failed detection is
    // checked with EXPECT_EQ against 0.
    return platform::RegistryKey(kKey).getDword("Success");
}

TEST(DBDetect, VersionWithAndWithoutInit)
{
    DetectEnv e;
    std::unique_ptr<vetrine::IDBDetect> d(CreateDBDetect());
    std::int16_t version = 0;
    EXPECT_EQ(d->DBVersion(&version), vetrine::S_OK);
    EXPECT_EQ(version, 5668);
    d->DBParameterAutoInit();
    version = 0;
    d->DBVersion(&version);
    EXPECT_EQ(version, 5668);
}

TEST(DBDetect, MethodsBeforeInitFindNothing)
{
    DetectEnv e;
    // A database that would match is in place, so the missing result comes from the skipped init
    // and not from an empty folder.
    e.sample("SimSensor.ztd");
    std::unique_ptr<vetrine::IDBDetect> d(CreateDBDetect());
    EXPECT_EQ(d->SensorDetect(0), vetrine::S_OK);
    EXPECT_FALSE(success()) << "no detection ran, so no result is recorded";
    int n = 7;
    d->GetNumofChapter(&n);
    EXPECT_EQ(n, -1);
    std::string title;
    d->NavroFuncName(1, &title);
    EXPECT_EQ(title, "Navro File Error");
    // Distinct starting values make an untouched output recognisable: the width must still be 11
    // after the call.
    int w = 11, h = 12, mode = 13, seq = 14, fps = 15;
    d->GetInfofromNavro(1, &w, &h, &mode, &seq, &fps);
    EXPECT_EQ(w, 11);
    EXPECT_EQ(d->SendNavroChapter(1), vetrine::S_OK);
    EXPECT_FALSE(fs::exists(e.work));
}

TEST(DBDetect, IdentifiesTheSimulatedSensorAndServesItsModes)
{
    DetectEnv e;
    e.sample("SimSensor.ztd");
    auto d = e.detector();
    ASSERT_EQ(d->SensorDetect(0), vetrine::S_OK);
    EXPECT_EQ(success(), 1u);
    EXPECT_EQ(platform::RegistryKey(kKey).getString("Navro"), (e.work / "Navro.set").string());
    EXPECT_TRUE(e.dbMessages().empty());
    const std::string log = readText(e.work / "NRSID.dbg2");
    // rfind with position 0 can match only at the start, so this is a prefix test: the count has
    // to be the first line of the log.
    EXPECT_EQ(log.rfind("Found db# : 1\n", 0), 0u) << log;
    EXPECT_NE(log.find("Found: " + (e.db / "SimSensor.ztd").string()), std::string::npos) << log;

    int chapters = 0;
    d->GetNumofChapter(&chapters);
    EXPECT_EQ(chapters, 3);
    std::string title;
    d->NavroFuncName(1, &title);
    EXPECT_EQ(title, "VGA 640x480 YUV422\n");
    d->NavroFuncName(3, &title);
    EXPECT_EQ(title, "QVGA 320x240 RGB565\n");
    // With three chapters the valid numbers are 1 to 3, so 0 and 4 are the nearest values outside
    // the range. The call puts an error text in the title rather than leaving the last one there.
    for (const int bad : {0, -1, 4}) {
        d->NavroFuncName(bad, &title);
        EXPECT_EQ(title, "Navro Chapter Error") << bad;
    }

    int w = -1, h = -1, mode = -1, seq = -1, fps = -1;
    d->GetInfofromNavro(3, &w, &h, &mode, &seq, &fps);
    EXPECT_EQ((std::array<int, 5>{w, h, mode, seq, fps}), (std::array<int, 5>{320, 240, 2, 0, 30}));
    d->GetInfofromNavroChapter(&w, &h, &mode, &seq, &fps);
    EXPECT_EQ(w, 320);

    // Sending a chapter writes its registers to the sensor, which are read back here. The bytes
    // 0x01 and 0x40 together give 0x0140, or 320, the width of chapter 3; for chapter 1 the first
    // byte is 0x02, as 640 is 0x0280.
    d->SendNavroChapter(3);
    EXPECT_EQ(ReadRBUS(0x43, 0x3808), 0x01);
    EXPECT_EQ(ReadRBUS(0x43, 0x3809), 0x40);
    EXPECT_EQ(ReadRBUS(0x43, 0x4300), 0x02);
    // Sent after chapter 3, so that the values checked next must have replaced those already in
    // the registers.
    d->SendNavroChapter(1);
    EXPECT_EQ(ReadRBUS(0x43, 0x3808), 0x02);
    EXPECT_EQ(ReadRBUS(0x43, 0x4300), 0x00);
}

TEST(DBDetect, DescendingNameOrderDecides)
{
    DetectEnv e;
    // The names are created out of order, so the order of creation cannot explain the result. All
    // three files hold the same database and would match; c.ztd wins because it sorts last, and
    // a.ztd is not logged as found.
    for (const char* name : {"a.ztd", "c.ztd", "b.ztd"})
        e.sample(name);
    auto d = e.detector();
    d->SensorDetect(0);
    EXPECT_EQ(success(), 1u);
    const std::string log = readText(e.work / "NRSID.dbg2");
    EXPECT_NE(log.find("Found: " + (e.db / "c.ztd").string()), std::string::npos) << log;
    EXPECT_EQ(log.find("Found: " + (e.db / "a.ztd").string()), std::string::npos) << log;
}

TEST(DBDetect, TextDatabaseAddressWidthSelectsTheBusAddressLength)
{
    // Register 0x300A reads the chip id only with 16-bit addresses; with 8 bits it is register 0x0A.
    const std::pair<const char*, std::uint32_t> cases[] = {{"10", 1u}, {"8", 0u}};
    for (const auto& [width, found] : cases) {
        // A new environment for each width keeps the first case's recorded result and chapter file
        // out of the second.
        DetectEnv e;
        // The width is the third field of the first line. The line after it gives the register and
        // value that identify the sensor, and the mode chapters start at the "@@" line.
        writeText(e.db / "text.ztd", std::string("11081993 1 ") + width +
                                         " TextSensor\n43 300a 56 ff\n@@ Only mode\n42 5000 01\n");
        auto d = e.detector();
        d->SensorDetect(0);
        EXPECT_EQ(success(), found) << width;
        if (found) {
            // The chapter file takes the text from the first "@@" line on; the header and the
            // identification line stay out of it.
            EXPECT_EQ(readText(e.work / "Navro.set"), "@@ Only mode\n42 5000 01\n");
            d->SendNavroChapter(1);
            EXPECT_EQ(ReadRBUS(0x43, 0x5000), 1);
        }
    }
}

TEST(DBDetect, ChapterTitlesOfAWindowsTextDatabaseEndInANewline)
{
    DetectEnv e;
    // The title ends in digits on purpose: "VGA 0 1" must come back whole, with the carriage
    // return dropped and the newline kept.
    writeText(e.db / "text.ztd", "11081993 1 10 TextSensor\r\n43 300a 56 ff\r\n@@ VGA 0 1\r\n42 5000 01\r\n");
    auto d = e.detector();
    d->SensorDetect(0);
    ASSERT_EQ(success(), 1u);
    std::string title;
    d->NavroFuncName(1, &title);
    EXPECT_EQ(title, "VGA 0 1\n");
}

TEST(DBDetect, AFullDiskKeepsTheOldDebugFile)
{
    DetectEnv e;
    e.sample("SimSensor.ztd");
    auto d = e.detector();
    ASSERT_EQ(d->SensorDetect(0), vetrine::S_OK);
    const std::string old = readText(e.work / "NRSID.dbg2");
    ASSERT_NE(old.find("Found: "), std::string::npos) << old;
    // Listed after a normal detection, so the work files it left are part of the comparison and
    // only leftovers of the second run would show.
    const auto before = folderEntries(e.work);
    {
        // The limit lasts only for this block, so it covers the second detection and nothing else.
        FileSizeLimit full(0);
        d->SensorDetect(0);
    }
    EXPECT_EQ(readText(e.work / "NRSID.dbg2"), old);
    EXPECT_EQ(folderEntries(e.work), before) << "no temporary file left";
}

// A work file of detection that a dying disk leaves damaged is said in a box that names the copy of its
// old content.
TEST(DBDetect, AWorkFileADyingDiskDamagedIsSaidWithTheCopyOfItsOldContent)
{
    for (const char* name : {"NRSID.set", "Navro.set"}) {
        SCOPED_TRACE(name);
        DetectEnv e;
        const fs::path db = e.db / "text.ztd";
        writeText(db, "11081993 1 10 TextSensor\n43 300a 56 ff\n@@ Only mode\n42 5000 01\n");
        const fs::path file = e.work / name;
        const std::string old = "the file as it was\n";
        fs::create_directories(e.work);
        writeText(file, old);
        // The second name makes the saver write the file in place instead of replacing it, and
        // only then is a copy of the old content kept.
        fs::create_hard_link(file, e.work / "second-name");
        auto d = e.detector();
        // The debug file is saved at the end of every detection: there from a first one.
        d->SensorDetect(0);
        // The first detection may have overwritten the file, so the old text is put back; the kept
        // copy is compared with exactly this text.
        writeText(file, old);
        e.messages.clear();
        // Taken once the debug file exists, because keptCopyIn looks for the copy as the one new
        // entry and would otherwise have the debug file to count as well.
        const auto before = folderEntries(e.work);
        {
            const InPlaceFaults faults(diesAfterTheCopy());
            d->SensorDetect(0);
        }
        // The database does match the sensor, yet the result is 0: a work file that could not be
        // saved makes the whole detection fail.
        EXPECT_EQ(success(), 0u);
        const fs::path copy = keptCopyIn(e.work, before);
        ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old file";
        EXPECT_EQ(readText(copy), old);
        const std::string damaged =
            "Input/output error.\nThe file may be damaged. Its old content is kept in " + copy.string();
        const std::string box = "Cannot save the file " + file.string() + ".\n" + damaged + ".";
        const std::vector<std::string> texts = e.messages.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), box), 1) << ::testing::PrintToString(texts);
    }
}

// A work folder that takes no new file: the script that cannot be saved is said once a detection, not
// once per database, and no database is called unloadable for it.
TEST(DBDetect, AWorkFolderThatTakesNoFileIsSaidOnce)
{
    DetectEnv e;
    // Eight databases, four binary and four text, give eight chances to repeat the box that must
    // appear once.
    for (int i = 0; i < 4; ++i) {
        e.sample("sample" + std::to_string(i) + ".ztd");
        writeText(e.db / ("text" + std::to_string(i) + ".ztd"), "11081993 1 10 TextSensor\n43 300a 56 ff\n@@ Mode\n");
    }
    auto d = e.detector();
    // The init call has already made the work folder; fs::permissions would throw on a missing
    // path. Without the owner's write permission no entry can be added to the folder.
    fs::permissions(e.work, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Permission bits do not hold back a process with root rights, so the detection runs under
        // this guard.
        const PlainFileAccess asTheUser;
        d->SensorDetect(0);
    }
    // Write permission on a folder is also needed to remove its entries, so it is given back as
    // soon as the detection is over.
    fs::permissions(e.work, fs::perms::owner_all);
    EXPECT_EQ(success(), 0u);
    const std::string box = "Cannot save the file " + (e.work / "NRSID.set").string() + ".\nPermission denied.";
    const std::vector<std::string> texts = e.messages.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), box), 1) << ::testing::PrintToString(texts);
    EXPECT_TRUE(e.dbMessages().empty()) << ::testing::PrintToString(e.dbMessages());
}

TEST(DBDetect, NoMatchKeepsTheChapterFile)
{
    DetectEnv e;
    fs::create_directories(e.work);
    // An earlier chapter file and setting stand in for a previous success; a detection without a
    // match must leave both alone.
    writeText(e.work / "Navro.set", "@@ Earlier\n");
    platform::RegistryKey(kKey).setString("Navro", "earlier");
    auto d = e.detector();
    d->SensorDetect(0);
    EXPECT_EQ(success(), 0u);
    EXPECT_EQ(readText(e.work / "NRSID.dbg2").rfind("Found db# : 0\n", 0), 0u);
    EXPECT_EQ(platform::RegistryKey(kKey).getString("Navro"), "earlier");

    // First the folder was empty, now it holds a readable database made with the id 0x99, which
    // the sensor does not answer to. Both ways end with the result 0.
    ASSERT_TRUE(tessel::WriteRegDB(e.db / "other.ztd", smallRegDB(3, "Other", 0x99)));
    d->SensorDetect(0);
    EXPECT_EQ(success(), 0u);
    int chapters = 0;
    d->GetNumofChapter(&chapters);
    // The chapter methods still serve the earlier file, even though the last detection failed.
    EXPECT_EQ(chapters, 1);
    std::string title;
    d->NavroFuncName(1, &title);
    EXPECT_EQ(title, "Earlier\n");
}

TEST(DBDetect, DamagedDatabaseBesideAGoodOne)
{
    DetectEnv e;
    e.sample("a.ztd");
    std::vector<std::uint8_t> damaged = tessel::EncodeRegDB(sampleRegDB());
    damaged.resize(damaged.size() / 3);
    // Names are tried in descending order, so z.ztd and notes.ztd both come before a.ztd. The good
    // database is reached only if the two failures do not stop the search, and the messages appear
    // in that same order.
    writeBytes(e.db / "z.ztd", damaged);
    writeText(e.db / "notes.ztd", "not a database\n");
    auto d = e.detector();
    d->SensorDetect(0);
    EXPECT_EQ(success(), 1u);
    EXPECT_NE(readText(e.work / "NRSID.dbg2").find("Found: " + (e.db / "a.ztd").string()), std::string::npos);
    const auto texts = e.dbMessages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("z.ztd"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "Something Wrong 1");
}

TEST(DBDetect, DamagedRecordsBehindAGoodHeaderAreNoMatch)
{
    DetectEnv e;
    std::vector<std::uint8_t> bytes = tessel::EncodeRegDB(sampleRegDB());
    // The four bytes before the chapter text are its length. Setting them to -3 leaves the header
    // readable, so the fault shows up only when the records are loaded.
    putInt32(bytes, offsetOf(bytes, "@@ VGA 640x480 YUV422") - 4, -3);  // the mode chapter blob
    writeBytes(e.db / "SimSensor.ztd", bytes);
    auto d = e.detector();
    d->SensorDetect(0);
    EXPECT_EQ(success(), 0u);
    const auto texts = e.dbMessages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("negative"), std::string::npos) << texts[0];
}

TEST(DBDetect, DefaultFoldersAreInTheUsersDataFolder)
{
    // DetectEnv would store folder settings, so this test uses a bare TestEnv and leaves the
    // component to its defaults.
    TestEnv env;
    MessageBoxRecorder messages;
    std::unique_ptr<vetrine::IDBDetect> d(CreateDBDetect());
    d->DBParameterAutoInit();
    const fs::path base = platform::dataDir();
    EXPECT_TRUE(fs::is_directory(base / "ZTWorking" / "MISC"));
    EXPECT_TRUE(fs::exists(base / "ZTDB" / kSampleRegDBName)) << "seeded with the shipped sample";
    d->SensorDetect(0);
    EXPECT_EQ(success(), 1u);
    EXPECT_EQ(platform::RegistryKey(kKey).getString("Navro"), (base / "ZTWorking" / "MISC" / "Navro.set").string());
}

TEST(DBDetect, EmptyFolderSettingsTakeTheDefaults)
{
    // Each folder falls back on its own; an empty value never means the current folder.
    struct Case {
        const char* dbDir;
        const char* miscDir;
    };
    for (const Case& c : {Case{"", ""}, Case{"", "work"}, Case{"db", ""}}) {
        TestEnv env;
        MessageBoxRecorder messages;
        const fs::path base = platform::dataDir();
        platform::RegistryKey key(kKey);
        // The dereference tests the first character, so an empty name stores an empty string
        // instead of leaving the value out. With "db" the stored path is the folder db under the
        // root.
        key.setString("ZTDB Dir", *c.dbDir ? (env.root() / c.dbDir).string() : "");
        key.setString("Misc Dir", *c.miscDir ? (env.root() / c.miscDir).string() : "");
        vetrine::CSensorDetector detector;
        detector.InitFolders();
        EXPECT_EQ(detector.dbFolder(), *c.dbDir ? env.root() / c.dbDir : base / "ZTDB") << c.dbDir;
        EXPECT_EQ(detector.workFolder(), *c.miscDir ? env.root() / c.miscDir : base / "ZTWorking" / "MISC")
            << c.miscDir;
    }
}

}  // namespace
