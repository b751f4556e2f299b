// The preset files of the lens and colour matrix dialogs: what the read at the open found decides what
// the close writes.
#include "pictal/model/preset_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "pictal/model/lens_control.h"
#include "pictal/model/matrix_presets.h"
#include "platform/core/in_place_save.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/cut_save.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/owned_files.h"
#include "tests/support/plain_file_access.h"

namespace {
namespace fs = std::filesystem;
using pictal::PresetFile;

// One dialog's presets as its open and its close use them.
class PresetModel {
public:
    // The tests own the models through pointers to this base.
    virtual ~PresetModel() = default;
    // Runs once, before store and save: what it finds at the path decides whether save may write
    // there.
    virtual void load() = 0;
    // The presets the user stored, beside the fixed entries.
    virtual std::size_t stored() const = 0;
    virtual void store(const std::string& name) = 0;
    virtual int save() = 0;
    // Tells whether the file was read, absent or unreadable, which the result of save alone does
    // not, since that is 0 also when nothing was written.
    virtual const PresetFile& file() const = 0;
};

// No config is read here, as presets are stored and saved without any register bound to a role.
class LensPresetModel : public PresetModel {
public:
    explicit LensPresetModel(const fs::path& folder) : lens_(0x42, "", folder.string() + "/") {}
    void load() override { lens_.loadPresets(); }
    std::size_t stored() const override { return lens_.presets.size(); }
    void store(const std::string& name) override { lens_.storePreset(name); }
    int save() override { return lens_.savePresets(); }
    const PresetFile& file() const override { return lens_.presetFile(); }

private:
    pictal::LensControl lens_;
};

class MatrixPresetModel : public PresetModel {
public:
    explicit MatrixPresetModel(const fs::path& folder) : presets_((folder / pictal::MatrixPresets::kFileName).string()) {}
    // The result is dropped, as the tests ask the file's state instead.
    void load() override { presets_.load(); }
    // Takes away the fixed entries, one in the final list and two in the correction list: with two
    // stored presets, 3 - 1 + 2 - 2 = 2. The fixed entries are there after a failed load too,
    // which then gives 0. The RGB to YUV list is left out because store does not add to it.
    std::size_t stored() const override { return presets_.final.size() - 1 + presets_.correction.size() - 2; }
    void store(const std::string& name) override { presets_.insertFinal({1, -2, 3, 4, 5, 6, 7, 8, 9}, name); }
    int save() override { return presets_.save(); }
    const PresetFile& file() const override { return presets_.file(); }

private:
    pictal::MatrixPresets presets_;
};

struct PresetDialog {
    const char* name;
    const char* file;
    // Makes the model for the folder without loading, so that a test can set the moment of the
    // open itself.
    std::function<std::unique_ptr<PresetModel>(const fs::path& folder)> make;
};

void PrintTo(const PresetDialog& d, std::ostream* os)
{
    *os << d.name;
}

// Every test in this file runs once for each dialog here.
const PresetDialog kPresetDialogs[] = {
    {"Lens", pictal::LensControl::kPresetFileName, [](const fs::path& f) { return std::make_unique<LensPresetModel>(f); }},
    {"Matrix", pictal::MatrixPresets::kFileName, [](const fs::path& f) { return std::make_unique<MatrixPresetModel>(f); }},
};

class PresetFileTest : public zt::test::SensorTest {
protected:
    std::unique_ptr<PresetModel> open(const PresetDialog& d) const
    {
        auto presets = d.make(folder);
        presets->load();
        return presets;
    }
    // A file the dialog saved, holding two presets of the user's.
    std::string goodFile(const PresetDialog& d) const
    {
        // The open reads what is already at the path, so on an existing file this builds on its
        // presets and does not start afresh. The file stays in the folder; the returned bytes are
        // a copy.
        auto presets = open(d);
        presets->store("first");
        presets->store("second");
        EXPECT_EQ(presets->save(), 0);
        return readFile(path(d.file));
    }
};

// Something at the preset file's path that the dialog cannot read whole, and the reason it gives.
struct OddPresetFile {
    const char* name;
    // The path must be free when this runs, and good holds the bytes of a whole preset file to
    // spoil.
    std::function<void(const fs::path& at, const std::string& good)> make;
    const char* reason;  // nullptr: any reason
    bool plainUser = false;  // read as a user who is not root
};

void PrintTo(const OddPresetFile& f, std::ostream* os)
{
    *os << f.name;
}

// The reasons that are given in full are fixed texts, while the one for "Half" stops at the colon
// and leaves the detail open. A pipe without a writer would block a plain open and /dev/zero never
// ends, so both must be refused by their type and not by reading. The trailing bytes follow a
// complete archive: even a file whose presets could all be read is left alone when it holds more
// than them.
const OddPresetFile kOddPresetFiles[] = {
    {"CutShortByOneByte",
     [](const fs::path& at, const std::string& good) { std::ofstream(at, std::ios::binary) << good.substr(0, good.size() - 1); },
     "Its presets cannot be read: the file ends early"},
    {"Half",
     [](const fs::path& at, const std::string& good) { std::ofstream(at, std::ios::binary) << good.substr(0, good.size() / 2); },
     "Its presets cannot be read: "},
    {"Empty", [](const fs::path& at, const std::string&) { std::ofstream(at, std::ios::binary).flush(); },
     "Its presets cannot be read: the file ends early"},
    {"Garbage",
     [](const fs::path& at, const std::string& good) {
         // As long as a good file, so its length cannot give it away.
         std::string noise(good.size(), '\0');
         // A fixed start gives the same noise on every run. It must not be zero, because the
         // shifts and exclusive ors below would then yield only zeros.
         std::uint32_t x = 2463534242u;
         for (char& c : noise) {
             x ^= x << 13, x ^= x >> 17, x ^= x << 5;
             c = char(x >> 24);
         }
         std::ofstream(at, std::ios::binary) << noise;
     },
     nullptr},
    {"TrailingBytes", [](const fs::path& at, const std::string& good) { std::ofstream(at, std::ios::binary) << good << "tail\n"; },
     "It holds 5 bytes more than its presets"},
    {"Fifo", [](const fs::path& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
     "It is not a regular file"},
    {"LinkToADevice", [](const fs::path& at, const std::string&) { fs::create_symlink("/dev/zero", at); },
     "It is not a regular file"},
    {"Folder", [](const fs::path& at, const std::string&) { fs::create_directory(at); }, "Is a directory"},
    {"NotReadable",
     [](const fs::path& at, const std::string& good) {
         // Written first and closed to reading afterwards. Root could read it all the same, which
         // is why this entry asks for a plain user.
         std::ofstream(at, std::ios::binary) << good;
         fs::permissions(at, fs::perms::owner_write);
     },
     "Permission denied", true},
};

// What the user had at the path, to compare after the close: the bytes of a file, the type of anything else.
struct KeptFile {
    zt::test::FileFacts facts;
    fs::file_type type;
    // Filled for a regular file only and empty for anything else.
    std::string bytes;
    bool operator==(const KeptFile&) const = default;
};

class UnreadablePresetFileTest : public PresetFileTest,
                                 public ::testing::WithParamInterface<std::tuple<PresetDialog, OddPresetFile>> {
protected:
    KeptFile kept(const fs::path& at) const
    {
        // The status of the link itself is taken, so a link to a device counts as a link and is
        // not followed.
        KeptFile k{zt::test::factsOf(at), fs::symlink_status(at).type(), {}};
        // Reading a pipe here would block and reading through the link to /dev/zero would never
        // end.
        if (k.type == fs::file_type::regular) {
            const fs::perms mode = fs::status(at).permissions();
            // The file may deny reading to its owner, so the right is added for the read and the
            // old mode put back afterwards. The first call comes before the dialog's open, which
            // must still find the file unreadable.
            fs::permissions(at, mode | fs::perms::owner_read);
            k.bytes = readFile(at.string());
            fs::permissions(at, mode);
        }
        return k;
    }
};

TEST_P(UnreadablePresetFileTest, IsNamedWithItsReasonAndNeverWrittenOver)
{
    const auto& [dialog, odd] = GetParam();
    const std::string good = goodFile(dialog);
    const fs::path at = folder / dialog.file;
    // goodFile leaves its file at the path, and a pipe, link or folder cannot be made over an
    // existing name.
    fs::remove(at);
    odd.make(at, good);
    const KeptFile before = kept(at);

    // Declared outside the block because the state and the text are checked after the plain user's
    // access has ended.
    std::unique_ptr<PresetModel> presets;
    {
        // A pointer, because only some cases need the access of a plain user. It has to cover both
        // the open and the save, and ends with the block so that the checks can read the file
        // again.
        std::unique_ptr<zt::test::PlainFileAccess> asTheUser;
        if (odd.plainUser)
            asTheUser = std::make_unique<zt::test::PlainFileAccess>();
        presets = open(dialog);
        EXPECT_EQ(presets->stored(), 0u);
        // The preset is accepted in memory, so the model does have a change to save. The 0 from
        // save therefore means that nothing was tried, not that the preset was kept.
        presets->store("new");
        EXPECT_EQ(presets->save(), 0) << "nothing to save over a file that was not read";
    }
    EXPECT_EQ(presets->file().state(), PresetFile::State::Unreadable);
    const std::string text = presets->file().unreadableText();
    EXPECT_TRUE(text.starts_with("Cannot read the preset file " + at.string() + ".\n")) << text;
    if (odd.reason) {
        // The line break is part of the search, so the reason has to begin a line of its own.
        EXPECT_NE(text.find(std::string("\n") + odd.reason), std::string::npos) << text;
    }
    EXPECT_TRUE(kept(at) == before) << "the user's file is as it was";
    // The model shows no message box itself; it only supplies the text for one.
    EXPECT_TRUE(boxes.texts().empty()) << "the window shows the box";
}

// Two dialogs and nine odd files make eighteen tests.
INSTANTIATE_TEST_SUITE_P(Pictal, UnreadablePresetFileTest,
                         ::testing::Combine(::testing::ValuesIn(kPresetDialogs), ::testing::ValuesIn(kOddPresetFiles)),
                         [](const auto& info) {
                             // Joins both names, as in LensFifo, which keeps each test's name
                             // unique.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

class ReadPresetFileTest : public PresetFileTest, public ::testing::WithParamInterface<PresetDialog> {};

TEST_P(ReadPresetFileTest, IsWrittenAgainOnlyWhenThePresetsChange)
{
    const PresetDialog& dialog = GetParam();
    const fs::path at = folder / dialog.file;
    const std::string good = goodFile(dialog);
    // Nobody may write the file now, so a save that touches it in place has to fail.
    fs::permissions(at, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const zt::test::FileFacts facts = zt::test::factsOf(at);
    {
        // Root is not held back by a missing write bit, so the refusal below would not come
        // without this.
        const zt::test::PlainFileAccess asTheUser;
        auto looked = open(dialog);
        EXPECT_EQ(looked->file().state(), PresetFile::State::Read);
        EXPECT_EQ(looked->stored(), 2u);
        // Nothing was stored since the open, so no write is tried, and the read-only mode gives no
        // error.
        EXPECT_EQ(looked->save(), 0) << "a read-only file that was only looked at";

        auto changed = open(dialog);
        changed->store("third");
        EXPECT_EQ(changed->save(), EACCES) << "a change is saved, and the refusal said";
    }
    // Neither the skipped save nor the refused one may have altered the file.
    EXPECT_EQ(zt::test::factsOf(at), facts);
    EXPECT_EQ(readFile(at.string()), good);

    fs::permissions(at, fs::perms::owner_read | fs::perms::owner_write);
    // A fresh open reads the two presets again, and the stored one makes three.
    auto changed = open(dialog);
    changed->store("third");
    ASSERT_EQ(changed->save(), 0);
    EXPECT_EQ(open(dialog)->stored(), 3u);
}

TEST_P(ReadPresetFileTest, AMissingFileIsMadeAtTheCloseButNotOverOneThatCameMeanwhile)
{
    const PresetDialog& dialog = GetParam();
    const fs::path at = folder / dialog.file;
    auto first = open(dialog);
    EXPECT_EQ(first->file().state(), PresetFile::State::Absent);
    EXPECT_TRUE(first->file().unreadableText().empty());
    // Nothing was stored, yet the file is made: with no file at the path, a close without change
    // still writes one.
    ASSERT_EQ(first->save(), 0);
    auto again = open(dialog);
    EXPECT_EQ(again->file().state(), PresetFile::State::Read) << "made whole";

    fs::remove(at);
    // Both models open while there is no file, and the second saves before the first closes. The
    // first knows the file only as absent, so it must look again at its save.
    auto looking = open(dialog);
    auto storing = open(dialog);
    storing->store("theirs");
    ASSERT_EQ(storing->save(), 0);
    const std::string theirs = readFile(at.string());
    // Not an error: with no change of its own, the model gives way to the file that has appeared.
    EXPECT_EQ(looking->save(), 0);
    EXPECT_EQ(readFile(at.string()), theirs) << "a close without change keeps a file it never read";
}

// The dialog's name in lower case, as a Windows user's copy may have it.
std::string lowerCase(std::string name)
{
    // The cast is needed because tolower is undefined for a negative char, which a byte above 0x7f
    // can be.
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A preset file that the dialog finds under another name than its own reads, and the close writes that
// file: never a second one beside it under the dialog's own name.
TEST_P(ReadPresetFileTest, AFileFoundUnderAnotherCaseIsTheOneWritten)
{
    const PresetDialog& dialog = GetParam();
    const std::string good = goodFile(dialog);
    fs::remove(folder / dialog.file);
    const std::string lower = lowerCase(dialog.file);
    struct Case {
        // Shown in the trace of a failing check, since all the cases run inside one test.
        const char* what;
        fs::path in;        // the folder the dialog is given
        bool link = false;  // the lower-case name is a symbolic link to the file
    };
    // The bytes e9 and ff in the last folder's name are not valid UTF-8, so the path has to be
    // carried through byte for byte. Any conversion on the way would lose the file.
    const Case cases[] = {
        {"a file", folder / "plain"},
        {"a symbolic link", folder / "linked", true},
        {"a folder whose name is not UTF-8", folder / "caf\xe9 \xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.in);
        const fs::path read = c.in / lower;
        // In the link case the presets lie in kept.bin and the lower-case name only points there;
        // otherwise both paths are the same.
        const fs::path file = c.link ? c.in / "kept.bin" : read;
        std::ofstream(file, std::ios::binary) << good;
        if (c.link)
            fs::create_symlink("kept.bin", read);
        // Taken when the file and the link are in place, so any further name after the save counts
        // as a second file.
        const std::set<std::string> before = zt::test::folderEntries(c.in);

        auto presets = dialog.make(c.in);
        presets->load();
        EXPECT_EQ(presets->file().state(), PresetFile::State::Read);
        EXPECT_EQ(presets->stored(), 2u);
        presets->store("third");
        // For a link this is the path of the link, not of kept.bin, although the bytes end up in
        // kept.bin.
        EXPECT_EQ(presets->file().path(), read.string()) << "the file the close writes";
        ASSERT_EQ(presets->save(), 0);
        EXPECT_EQ(zt::test::folderEntries(c.in), before) << "no second file beside the one read";
        // The save must not put a regular file where the link was.
        EXPECT_EQ(fs::symlink_status(read).type(), c.link ? fs::file_type::symlink : fs::file_type::regular);
        EXPECT_TRUE(readFile(file.string()) != good) << "the third preset is in the file read";
        // A new model counts the presets from the disk: the two that were there and the one just
        // stored.
        auto again = dialog.make(c.in);
        again->load();
        EXPECT_EQ(again->stored(), 3u);
    }
}

// With no file at all, the close makes the file under the dialog's own name; one that comes under
// another case while the dialog is open is the file the close finds there.
TEST_P(ReadPresetFileTest, AFileThatCameUnderAnotherCaseIsNotDoubled)
{
    const PresetDialog& dialog = GetParam();
    const std::string good = goodFile(dialog);
    fs::remove(folder / dialog.file);
    const fs::path theirs = folder / lowerCase(dialog.file);
    // What the folder may hold at the end: its present entries and the one lower-case file,
    // whichever of the two models saves.
    std::set<std::string> after = zt::test::folderEntries(folder);
    after.insert(theirs.filename().string());

    // Both open before the file appears, so neither has read it. They differ only in that one
    // later stores a preset.
    auto looking = open(dialog);
    auto storing = open(dialog);
    EXPECT_EQ(looking->file().state(), PresetFile::State::Absent);
    EXPECT_EQ(looking->file().path(), path(dialog.file));
    std::ofstream(theirs, std::ios::binary) << good;
    EXPECT_EQ(looking->save(), 0);
    EXPECT_EQ(zt::test::folderEntries(folder), after);
    EXPECT_EQ(readFile(theirs.string()), good) << "a close without change keeps a file it never read";

    storing->store("mine");
    ASSERT_EQ(storing->save(), 0);
    // The path changed between the open and the save, from the dialog's own name to the one found,
    // so a caller must ask for it again and not keep the earlier answer.
    EXPECT_EQ(storing->file().path(), theirs.string());
    EXPECT_EQ(zt::test::folderEntries(folder), after);
    EXPECT_TRUE(readFile(theirs.string()) != good) << "the user's change is saved in the file that is there";
}

// A close whose save a kill cut (the file has a second name, so it is written in place) leaves the fewer
// presets' bytes over the head of the old ones: the next open says the save was cut and where the old
// presets are, rather than what the bytes look like, and the close does not write over the file.
TEST_P(ReadPresetFileTest, ASaveAKillCutIsNamedWithTheCopyOfTheOldPresets)
{
    const PresetDialog& dialog = GetParam();
    const fs::path at = folder / dialog.file;
    auto one = open(dialog);
    // One preset here, and more in the file that goodFile builds from it, so these bytes are the
    // shorter ones.
    one->store("first");
    ASSERT_EQ(one->save(), 0);
    const std::string fewer = readFile(at.string());
    const std::string old = goodFile(dialog);
    // The cut save needs shorter content, so that the end of the old file is still there behind
    // the new bytes.
    ASSERT_LT(fewer.size(), old.size());
    fs::create_hard_link(at, folder / "second-name");
    // Taken after the second name is made and before the cut, so the only new entry can be the
    // kept copy.
    const auto before = zt::test::folderEntries(folder);
    ASSERT_TRUE(zt::test::cutInPlaceSave(at, fewer));
    // The damaged content is remembered as well, because the close must leave even that untouched.
    const std::string cut = readFile(at.string());
    const fs::path copy = zt::test::keptCopyIn(folder, before);
    ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old presets";

    auto presets = open(dialog);
    EXPECT_EQ(presets->file().state(), PresetFile::State::Unreadable);
    // The whole text is compared: the path, the reason with the place of the copy, and the warning
    // that presets stored now are lost at the close.
    EXPECT_EQ(presets->file().unreadableText(),
              "Cannot read the preset file " + at.string() + ".\n" + platform::cutSaveReason(copy)
                  + ".\nThe file is kept as it is: presets stored in this dialog are not saved.");
    presets->store("new");
    EXPECT_EQ(presets->save(), 0);
    EXPECT_EQ(readFile(at.string()), cut);
    // The old presets are whole only in this copy, so the close must leave it alone just as it
    // leaves the file.
    EXPECT_EQ(readFile(copy.string()), old);
    EXPECT_TRUE(boxes.texts().empty()) << "the window shows the box";
}

INSTANTIATE_TEST_SUITE_P(Pictal, ReadPresetFileTest, ::testing::ValuesIn(kPresetDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
