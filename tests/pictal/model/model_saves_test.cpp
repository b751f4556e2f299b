// Every file the image-control models save, saved whole: a full disk keeps the old file, and a save
// through a symbolic link replaces the file it names with that file's permission bits.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "pictal/model/anti_shake_frames.h"
#include "pictal/model/colour_matrix_model.h"
#include "pictal/model/gamma_model.h"
#include "pictal/model/lens_control.h"
#include "pictal/model/matrix_presets.h"
#include "platform/core/paths.h"
#include "tessel/regcontrol/archive.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/full_disk.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kSavedLensCfg = "1 5202 ff 0\n2 5203 ff 0\n3 5204 ff 0\n4 5205 ff 0\n5 5206 ff 0\n6 5207 ff 0\n";
// Roles 0 to 8 give each of the nine matrix values a byte register of its own. The matrix saved
// with this config has two negative values, so its signs have to survive the register file too.
constexpr const char* kSavedMatrixCfg = "0 5300 ff 0\n1 5301 ff 1\n2 5302 ff 2\n3 5303 ff 3\n4 5304 ff 4\n5 5305 ff 5\n"
                                   "6 5306 ff 6\n7 5307 ff 7\n8 5308 ff 8\n9 5309 ff 0\na 530a 10 0\n";
constexpr const char* kOldFileContent = "the file as the user had it\n";

// Declared ahead because the functions in ModelSave take the fixture, while the fixture is itself
// parameterised on ModelSave.
class ModelSaveTest;

// One saved file, described so that both tests can run on it. The work is split in two: prepare
// may write config files and must run before the disk is made full, and the function it returns
// does nothing but the save, so a test can call it again after a failure.
struct ModelSave {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    const char* file;  // in the test's folder
    // Makes the model and gives its save of `path` (0, or the errno of the failure).
    std::function<std::function<int()>(ModelSaveTest&, const std::string& path)> prepare;
    // Whether the saved file reads back, by the file's reader, as the content the save was given.
    std::function<bool(ModelSaveTest&, const std::string& path)> readsBack;
};

// GoogleTest finds this by its argument type. Without it a failure would print the parameter as
// raw bytes.
void PrintTo(const ModelSave& c, std::ostream* os)
{
    *os << c.name;
}

// The using declarations make the fixture's helpers public, because the functions in kSaves and
// lensModel are not members of the class.
class ModelSaveTest : public zt::test::SensorTest, public ::testing::WithParamInterface<ModelSave> {
public:
    using SensorTest::folder;
    using SensorTest::kSensor;
    using SensorTest::readFile;
    using SensorTest::writeFile;

    std::string folderPath() const { return folder.string() + "/"; }
};

// The model is shared because the save function returned by prepare holds on to it after prepare
// is done, and std::function needs a callable that can be copied. Each call writes lens.cfg anew,
// with the same text.
std::shared_ptr<pictal::LensControl> lensModel(ModelSaveTest& t)
{
    auto lens = std::make_shared<pictal::LensControl>(t.kSensor, t.writeFile("lens.cfg", kSavedLensCfg), t.folderPath());
    EXPECT_EQ(lens->readConfig(), 1);
    return lens;
}

// Nine different values, two of them negative, so a swapped position or a lost sign fails the
// comparison.
constexpr std::array<int, 9> kMatrix{0x40, -3, 2, 0x11, 0x22, -0x33, 5, 6, 7};

// Both tests below run on every entry here, so a new kind of saved file is covered by adding one.
const ModelSave kSaves[] = {
    {"LensRegisterFile", "lens.dat",
     [](ModelSaveTest& t, const std::string& path) -> std::function<int()> {
         auto lens = lensModel(t);
         lens->values.xCentre = 0x80;
         return [lens, path] { return lens->saveRegisterFile(path); };
     },
     [](ModelSaveTest& t, const std::string& path) {
         return t.readFile(path).starts_with("60 5202 80 ff\n60 5203 ");
     }},
    {"LensPresets", "LENS4120.icf",
     [](ModelSaveTest& t, const std::string&) -> std::function<int()> {
         auto lens = lensModel(t);
         // The presets are not loaded first. A load would find the old text unreadable, after
         // which savePresets returns 0 without writing, and the full-disk test would see no
         // failure.
         lens->storePreset("kept");
         return [lens] { return lens->savePresets(); };
     },
     [](ModelSaveTest& t, const std::string&) {
         auto again = lensModel(t);
         again->loadPresets();
         return again->presetNames == std::vector<std::string>{"kept"};
     }},
    {"MatrixPresets", pictal::MatrixPresets::kFileName,
     [](ModelSaveTest&, const std::string& path) -> std::function<int()> {
         auto presets = std::make_shared<pictal::MatrixPresets>(path);
         presets->insertFinal(kMatrix, "kept");
         return [presets] { return presets->save(); };
     },
     [](ModelSaveTest&, const std::string& path) {
         pictal::MatrixPresets again(path);
         // Two entries: the fixed one that a load puts first, and the stored one after it.
         return again.load() && again.final.size() == 2 && again.final[1].name == "kept" &&
                again.final[1].values == kMatrix;
     }},
    {"MatrixRegisterFile", "matrix.dat",
     [](ModelSaveTest& t, const std::string& path) -> std::function<int()> {
         auto m = std::make_shared<pictal::ColourMatrixModel>(t.kSensor, t.writeFile("matrix.cfg", kSavedMatrixCfg));
         EXPECT_EQ(m->readConfig(), 1);
         m->c = kMatrix;
         return [m, path] { return m->saveRegisterFile(path); };
     },
     [](ModelSaveTest& t, const std::string& path) {
         // Reads the config that prepare left in the folder, so this works only after prepare has
         // run in the same test.
         pictal::ColourMatrixModel loaded(t.kSensor, (t.folder / "matrix.cfg").string());
         return loaded.readConfig() == 1 && loaded.loadRegisterFile(path) && loaded.c == kMatrix;
     }},
    {"AntiShakeHandover", pictal::AntiShakeFrames::kHandoverFileName,
     [](ModelSaveTest& t, const std::string&) -> std::function<int()> {
         auto frames = std::make_shared<pictal::AntiShakeFrames>(t.folder.string());
         return [frames] { return frames->writeHandover(); };
     },
     [](ModelSaveTest& t, const std::string& path) {
         const platform::FilePtr f{std::fopen(path.c_str(), "rb")};
         if (!f)
             return false;
         tessel::ArchiveReader in(f.get());
         std::string first, second;
         const std::string frameFile = pictal::AntiShakeFrames(t.folder.string()).frameFilePath();
         // The handover is the frame file's path written twice and nothing after it. The second
         // AntiShakeFrames is made only to ask for that path.
         return in.readString(first) && in.readString(second) && first == frameFile && second == frameFile &&
                in.remaining() == 0;
     }},
    {"GammaExampleTable", pictal::GammaModel::kExampleFileName,
     [](ModelSaveTest& t, const std::string&) -> std::function<int()> {
         // This save needs no model, so the function keeps just a copy of the folder's name.
         return [folder = t.folderPath()] { return pictal::GammaModel::writeExampleTable(folder); };
     },
     [](ModelSaveTest& t, const std::string& path) {
         const std::string table = t.readFile(path);
         return table.starts_with("4120 General ") && std::count(table.begin(), table.end(), '\n') == 10;
     }},
};

TEST_P(ModelSaveTest, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    const ModelSave& c = GetParam();
    const std::string target = (folder / c.file).string();
    writeFile(c.file, kOldFileContent);
    const std::function<int()> save = c.prepare(*this, target);
    // Taken after prepare, which may add a config file to the folder; taken earlier, that file
    // would look like a leftover of the save.
    const auto before = zt::test::folderEntries(folder);
    int error = 0;
    {
        // The limit lasts for this block only. Each save writes more than 8 bytes and so runs into
        // it, and it is gone again before the checks and the second save.
        zt::test::FileSizeLimit full(8);
        error = save();
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readFile(target), kOldFileContent);
    EXPECT_EQ(zt::test::folderEntries(folder), before) << "no temporary file left";

    // The same model saves again, so a failed save must not have marked its content as saved.
    ASSERT_EQ(save(), 0) << "with room the same save goes through";
    EXPECT_TRUE(c.readsBack(*this, target));
}

TEST_P(ModelSaveTest, ASaveThroughALinkReplacesTheLinkedFileAndKeepsItsMode)
{
    const ModelSave& c = GetParam();
    // The linked file has a folder to itself, so the last check can ask for exactly one entry
    // there and catches a temporary file left beside it.
    const fs::path store = folder / "store";
    fs::create_directories(store);
    const fs::path linked = store / c.file;
    writeFile((fs::path("store") / c.file).string(), kOldFileContent);
    // A newly made file would normally also be readable by others, so 0600 shows whether the mode
    // was carried over from the old file.
    ASSERT_EQ(::chmod(linked.c_str(), 0600), 0);
    fs::create_symlink(linked, folder / c.file);
    const std::function<int()> save = c.prepare(*this, (folder / c.file).string());

    ASSERT_EQ(save(), 0);
    EXPECT_TRUE(fs::is_symlink(folder / c.file)) << "the link stays a link";
    // The reader gets the linked file's own path. The lens preset entry ignores that path and
    // reads through the link instead.
    EXPECT_TRUE(c.readsBack(*this, linked.string()));
    EXPECT_EQ(fs::status(linked).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(zt::test::folderEntries(store), (std::set<std::string>{c.file}));
}

INSTANTIATE_TEST_SUITE_P(Pictal, ModelSaveTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
