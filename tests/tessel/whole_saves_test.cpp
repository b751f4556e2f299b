// The files the register control saves, each saved whole: on a full disk the old file stays as it was,
// the failure shows in the result, and nothing is left beside it.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "tessel/regcontrol/blob_side_file.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/reg_db_writer.h"
#include "tessel/regcontrol/sensor_id_script.h"
#include "platform/core/file_replace.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {
namespace fs = std::filesystem;
using zt::test::readText;
using zt::test::writeText;

constexpr const char* kUsersOldFile = "the file as the user had it\n";
constexpr const char* kSavedTextDB = "11081993 1 8 Txt\n43 300a 56 ff\n@@ Mode\n42 1 1\n";

struct WholeSave {
    const char* name;
    const char* file;  // the file saved, in the test's folder
    // Makes ready what the save needs in `folder` and gives the save of `target` (its result code).
    std::function<std::function<int()>(const fs::path& folder, const fs::path& target)> prepare;
    int saved;   // the result of a save that went through
    int failed;  // the result on a full disk
    std::function<bool(const fs::path& target)> readsBack;
};

void PrintTo(const WholeSave& c, std::ostream* os)
{
    *os << c.name;
}

std::string copiedBytes()
{
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.push_back(char(i * 7));
    return bytes;
}

const WholeSave kSaves[] = {
    {"CopyFileByChunks", "copy.bin",
     [](const fs::path& folder, const fs::path& target) -> std::function<int()> {
         writeText(folder / "source.bin", copiedBytes());
         return [source = (folder / "source.bin").string(), target] {
             return tessel::CopyFileByChunks(source, target.string());
         };
     },
     1, -1, [](const fs::path& target) { return readText(target) == copiedBytes(); }},
    {"WriteTextFile", "text.txt",
     [](const fs::path&, const fs::path& target) -> std::function<int()> {
         return [target] { return tessel::WriteTextFile(target.string(), "line one\nline two\n"); };
     },
     0, EFBIG, [](const fs::path& target) { return readText(target) == "line one\nline two\n"; }},
    {"WriteMarkerFile", "marker",
     [](const fs::path&, const fs::path& target) -> std::function<int()> {
         return [target] { return tessel::WriteMarkerFile(target.string()); };
     },
     1, 0, [](const fs::path& target) { return readText(target) == "1"; }},
    {"WriteRegDB", "saved.ztd",
     [](const fs::path&, const fs::path& target) -> std::function<int()> {
         return [target] { return tessel::WriteRegDB(target, zt::test::smallRegDB(3, "Saved")) ? 1 : 0; };
     },
     1, 0,
     [](const fs::path& target) {
         tessel::RegDBLoader loader;
         return tessel::GetRegDBType(target) == 3 && loader.LoadRegDB(target, 3, target.parent_path() / "side.ztx") == 1 &&
                loader.data().header.name() == "Saved";
     }},
    {"WriteBlobFile", "blob.bin",
     [](const fs::path&, const fs::path& target) -> std::function<int()> {
         return [target] { return tessel::WriteBlobFile({'4', '2', ' ', '1', '\n'}, target); };
     },
     1, -1, [](const fs::path& target) { return readText(target) == "42 1\n"; }},
    {"WriteNavroFromText", tessel::kNavroFileName,
     [](const fs::path& folder, const fs::path& target) -> std::function<int()> {
         writeText(folder / "t.ztd", kSavedTextDB);
         return [db = folder / "t.ztd", target] { return tessel::WriteNavroFromText(db, target); };
     },
     1, -1, [](const fs::path& target) { return readText(target) == "@@ Mode\n42 1 1\n"; }},
    {"WriteSensorIdScriptFromText", tessel::kSensorIdScriptName,
     [](const fs::path& folder, const fs::path& target) -> std::function<int()> {
         writeText(folder / "t.ztd", kSavedTextDB);
         return [db = folder / "t.ztd", target] { return tessel::WriteSensorIdScriptFromText(db, target); };
     },
     1, -2, [](const fs::path& target) { return readText(target) == "43 300a 56 ff\n"; }},
    {"WriteSensorIdScript", tessel::kSensorIdScriptName,
     [](const fs::path& folder, const fs::path& target) -> std::function<int()> {
         EXPECT_TRUE(tessel::WriteRegDB(folder / "s.ztd", zt::test::smallRegDB(3, "S")));
         std::string error;
         std::shared_ptr<tessel::BlobSideFile> side = tessel::BlobSideFile::create(folder / "side.ztx", &error);
         auto data = std::make_shared<tessel::RegDBData>();
         EXPECT_TRUE(side && tessel::ReadRegDBHeader(folder / "s.ztd", 3, *side, *data, {}, &error) &&
                     side->commit(&error))
             << error;
         // The blobs pass through this work file, which is there from an earlier run.
         writeText(folder / tessel::kSensorIdTempName, "");
         return [side, data, target, temp = folder / tessel::kSensorIdTempName] {
             return side ? tessel::WriteSensorIdScript(data->header, *side, target, temp) : 0;
         };
     },
     1, -1,
     [](const fs::path& target) { return readText(target).starts_with("88 00 42\n88 00 42\n88 00 42\n43 300a 56 ff\n"); }},
};

class WholeSaveTest : public ::testing::TestWithParam<WholeSave> {
protected:
    WholeSaveTest() : folder(env.root() / "saves") { fs::create_directories(folder); }
    zt::test::TestEnv env;
    fs::path folder;
};

TEST_P(WholeSaveTest, AFullDiskKeepsTheOldFile)
{
    const WholeSave& c = GetParam();
    const fs::path target = folder / c.file;
    const std::function<int()> save = c.prepare(folder, target);
    writeText(target, kUsersOldFile);
    const auto before = zt::test::folderEntries(folder);
    int result = 0;
    {
        zt::test::FileSizeLimit full(0);
        result = save();
    }
    EXPECT_EQ(result, c.failed);
    EXPECT_EQ(readText(target), kUsersOldFile);
    EXPECT_EQ(zt::test::folderEntries(folder), before) << "no temporary file left";

    ASSERT_EQ(save(), c.saved);
    EXPECT_TRUE(c.readsBack(target));
}

INSTANTIATE_TEST_SUITE_P(RegisterControl, WholeSaveTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A saver of the register control and the text its failure is said with.
struct DamagedSave {
    const char* name;
    const char* file;  // the file saved, in the test's folder
    // Makes ready what the save needs in `folder` and gives the save of `target`, which returns the
    // text of its failure.
    std::function<std::function<std::string()>(const fs::path& folder, const fs::path& target)> prepare;
};

void PrintTo(const DamagedSave& c, std::ostream* os)
{
    *os << c.name;
}

// The text of a save of `target` that failed, after checking that it did: `save` gives whether it went
// through and sets the error.
std::string failedSave(const fs::path& target, const std::function<bool(int* error)>& save)
{
    int error = 0;
    EXPECT_FALSE(save(&error));
    return platform::saveFailedText(target.string(), error);
}

const DamagedSave kDamagedSaves[] = {
    {"WriteRegDB", "saved.ztd",
     [](const fs::path&, const fs::path& target) -> std::function<std::string()> {
         return [target] {
             return failedSave(target, [&](int* error) {
                 return tessel::WriteRegDB(target, zt::test::smallRegDB(3, "Saved"), error);
             });
         };
     }},
    {"WriteBlobFile", "blob.bin",
     [](const fs::path&, const fs::path& target) -> std::function<std::string()> {
         return [target] {
             return failedSave(target, [&](int* error) {
                 return tessel::WriteBlobFile({'4', '2', ' ', '1', '\n'}, target, error) == 1;
             });
         };
     }},
    {"WriteNavroFromText", tessel::kNavroFileName,
     [](const fs::path& folder, const fs::path& target) -> std::function<std::string()> {
         writeText(folder / "t.ztd", kSavedTextDB);
         return [db = folder / "t.ztd", target] {
             return failedSave(target, [&](int* error) { return tessel::WriteNavroFromText(db, target, error) == 1; });
         };
     }},
    {"WriteNavroFromDB", tessel::kNavroFileName,
     [](const fs::path& folder, const fs::path& target) -> std::function<std::string()> {
         EXPECT_TRUE(tessel::WriteRegDB(folder / "s.ztd", zt::test::smallRegDB(3, "S")));
         auto loader = std::make_shared<tessel::RegDBLoader>();
         EXPECT_EQ(loader->LoadRegDB(folder / "s.ztd", 3, folder / "side.ztx"), 1);
         return [loader, target] {
             return failedSave(target,
                               [&](int* error) { return tessel::WriteNavroFromDB(*loader, target, error) == 1; });
         };
     }},
    {"WriteSensorIdScriptFromText", tessel::kSensorIdScriptName,
     [](const fs::path& folder, const fs::path& target) -> std::function<std::string()> {
         writeText(folder / "t.ztd", kSavedTextDB);
         return [db = folder / "t.ztd", target] {
             tessel::WorkFileFault unsaved;
             EXPECT_EQ(tessel::WriteSensorIdScriptFromText(db, target, &unsaved), -2);
             EXPECT_EQ(unsaved.path, target);
             return platform::saveFailedText(unsaved.path.string(), unsaved.error);
         };
     }},
};

class DamagedSaveTest : public ::testing::TestWithParam<DamagedSave> {
protected:
    DamagedSaveTest() : folder(env.root() / "saves") { fs::create_directories(folder); }
    zt::test::TestEnv env;
    fs::path folder;
};

// A file with a second name is written in place; where the disk dies once the copy of its old content
// is made, the file may be damaged: what the saver gives its box says so and names the copy.
TEST_P(DamagedSaveTest, ADamagedSaveSaysSoAndNamesTheCopyOfTheOldFile)
{
    const DamagedSave& c = GetParam();
    const fs::path target = folder / c.file;
    const std::function<std::string()> save = c.prepare(folder, target);
    writeText(target, kUsersOldFile);
    fs::create_hard_link(target, folder / "second-name");
    const auto before = zt::test::folderEntries(folder);
    std::string text;
    {
        const zt::test::InPlaceFaults faults(zt::test::diesAfterTheCopy());
        text = save();
    }
    const fs::path copy = zt::test::keptCopyIn(folder, before);
    ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old file";
    EXPECT_EQ(readText(copy), kUsersOldFile);
    EXPECT_NE(text.find("Input/output error.\nThe file may be damaged. Its old content is kept in " + copy.string()),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(RegisterControl, DamagedSaveTest, ::testing::ValuesIn(kDamagedSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// The script of a database that reads well but cannot be saved, or its temporary file or side file:
// the work file that failed, never a fault of the database.
TEST(WholeSave, ADatabaseWhoseWorkFilesCannotBeSavedNamesTheFile)
{
    zt::test::TestEnv env;
    const fs::path folder = env.root() / "saves";
    const fs::path gone = folder / "gone";
    fs::create_directories(folder);
    ASSERT_TRUE(tessel::WriteRegDB(folder / "s.ztd", zt::test::smallRegDB(3, "S")));
    struct Case {
        const char* what;
        fs::path script, temp, side;
        fs::path failing;
    };
    const fs::path script = folder / tessel::kSensorIdScriptName;
    const fs::path temp = folder / tessel::kSensorIdTempName;
    const fs::path side = folder / "side.ztx";
    const Case cases[] = {
        {"the script", gone / tessel::kSensorIdScriptName, temp, side, gone / tessel::kSensorIdScriptName},
        {"its temporary file", script, gone / tessel::kSensorIdTempName, side, gone / tessel::kSensorIdTempName},
        {"the side file", script, temp, gone / "side.ztx", gone / "side.ztx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tessel::RegDBHeader header;
        std::string error;
        tessel::WorkFileFault unsaved;
        EXPECT_EQ(tessel::WriteSensorIdScriptFromDB(folder / "s.ztd", 3, c.side, {}, c.script, c.temp, false, header,
                                                    &error, &unsaved),
                  -2);
        EXPECT_EQ(unsaved.path, c.failing);
        EXPECT_EQ(unsaved.error, ENOENT);
    }
}

}  // namespace
