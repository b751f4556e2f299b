// The next open of a file whose in-place save a kill cut: it says so once and names the copy of the old
// content, whatever name reaches the file, and never takes a save that runs for a cut one.
#include "platform/core/in_place_save.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/core/unique_fd.h"
#include "tests/support/cut_save.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

using zt::test::readText;
using zt::test::writeText;

// Every file under the instance's data folder, where the records of saves are kept.
std::set<std::string> recordsLeft()
{
    // A set makes the comparison independent of the order in which the iterator walks the folder,
    // and full paths let a failed check print which record stayed behind.
    std::set<std::string> files;
    // With an error code the iterator over a missing data folder is simply the end iterator
    // instead of an exception, so no folder counts as no records.
    std::error_code none;
    for (const auto& entry : fs::recursive_directory_iterator(platform::dataDir(), none)) {
        if (!entry.is_directory())
            files.insert(entry.path().string());
    }
    return files;
}

// The old text must be longer than the new one, or a cut before the truncation would leave no old
// tail to see. Here 73 bytes are overwritten by 23, so a cut file holds the 23 new bytes and then
// the old ones from offset 23, "e: first, second, ...".
const std::string kOld = "the presets as they were: first, second, third, and the settings of each\n";
const std::string kNew = "the presets now: first\n";

class CutSave : public ::testing::Test {
protected:
    zt::test::TestEnv env;
    // Members are initialized in the order of their declaration, and this path is built from
    // env.root(), so env has to stay declared above it.
    fs::path folder = env.root() / "saves";
    void SetUp() override { fs::create_directories(folder); }
};

TEST_F(CutSave, TheNextOpenSaysOnceThatTheFileMayBeDamagedAndNamesTheCopyOfItsOldContent)
{
    struct Case {
        const char* what;
        std::string file;
        std::string opened;  // the name the open is given, beside the file
        std::string shown;  // the name the box gives: the name the open found
    };
    // 255 bytes is the usual limit for one file name, so nothing can be appended to this one to
    // form the name of another file.
    const std::string longest(255, 'p');
    // Only the row with the name in another case expects a shown name that differs from the opened
    // one: no entry "PRESETS.LPS" is created, so the open finds "presets.lps" and the box must
    // give that. The second hard link and the symbolic link exist under the names opened, and are
    // shown as such.
    const Case cases[] = {
        { "its own name", "presets.lps", "presets.lps", "presets.lps" },
        { "its second name", "presets.lps", "second-name", "second-name" },
        { "a symbolic link to it", "presets.lps", "link.lps", "link.lps" },
        { "its name in another case", "presets.lps", "PRESETS.LPS", "presets.lps" },
        { "a name not in UTF-8", "pr\xe9sets.lps", "pr\xe9sets.lps", "pr\xe9sets.lps" },
        { "the longest legal name", longest, longest, longest },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, which is emptied each time because the copy of the case
        // before is still in it.
        const fs::path dir = folder / "case";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / c.file;
        writeText(file, kOld);
        // A save that renamed a new file into place would leave this second name on the old
        // content; writing in place keeps both names on one file.
        fs::create_hard_link(file, dir / "second-name");
        if (c.opened == "link.lps")
            fs::create_symlink(c.file, dir / "link.lps");
        // This has to be taken after the links are made and before the save, so that the copy is
        // the one entry that is new.
        const std::set<std::string> before = zt::test::folderEntries(dir);
        ASSERT_TRUE(zt::test::cutInPlaceSave(file, kNew)) << "the save was not cut";
        ASSERT_EQ(readText(file), kNew + kOld.substr(kNew.size())) << "the new head over the old tail";
        const fs::path copy = zt::test::keptCopyIn(dir, before);
        ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old content";
        EXPECT_EQ(readText(copy), kOld);

        // The recorder is made anew in each case, before the first open, so the count below covers
        // the boxes of this case alone.
        const zt::test::MessageBoxRecorder boxes;
        EXPECT_TRUE(platform::reportCutSave(dir / c.opened));
        EXPECT_FALSE(platform::reportCutSave(dir / c.opened)) << "said twice";
        // Asking by the file's own name shows that the report made through another name used up
        // the record for the file, not just for that name.
        EXPECT_FALSE(platform::takeCutSave(file)) << "said twice";
        const auto said = boxes.boxes();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].text, "The file " + (dir / c.shown).string()
                                    + " may be damaged.\nIts last save was cut off before it ended: it may hold part "
                                      "of its old content and part of the new. Its old content is kept in "
                                    + copy.string() + ".");
        // The mask keeps the icon bits of the type, so the buttons and other flags do not matter
        // here.
        EXPECT_EQ(said[0].type & 0xF0, platform::MB_ICONWARNING);
        EXPECT_EQ(readText(copy), kOld) << "the copy a box named is the user's";
        // Reporting removes the record but leaves the copy, which by now is the only whole version
        // of the old content.
        EXPECT_EQ(recordsLeft(), std::set<std::string>{});
    }
}

// Every reader of a file opens it through the platform's readers, which say a cut save once, whichever
// of them opens the file first and by whichever name.
TEST_F(CutSave, EveryReaderOfTheFileSaysItOnce)
{
    using Open = std::function<bool(const fs::path&)>;
    // Each entry reduces its own kind of handle to whether the open succeeded, since a cut save
    // must be reported without making the open fail.
    const struct {
        const char* what;
        Open open;
    } readers[] = {
        { "a descriptor", [](const fs::path& p) { return platform::UniqueFd(platform::openReadableFd(p)).valid(); } },
        { "a stdio stream", [](const fs::path& p) { return platform::openReadableFile(p) != nullptr; } },
        { "a C++ stream", [](const fs::path& p) { return platform::openReadableStream(p).is_open(); } },
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.what);
        const fs::path dir = folder / "reader";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "gamma.cfg";
        writeText(file, kOld);
        fs::create_hard_link(file, dir / "second-name");
        const std::set<std::string> before = zt::test::folderEntries(dir);
        ASSERT_TRUE(zt::test::cutInPlaceSave(file, kNew));
        const fs::path copy = zt::test::keptCopyIn(dir, before);
        ASSERT_FALSE(copy.empty());

        const zt::test::MessageBoxRecorder boxes;
        // The first open goes through a name in another case and the second through the other hard
        // link. One box in all, with the name found by the first open, is the expected result.
        EXPECT_TRUE(reader.open(dir / "GAMMA.CFG"));
        EXPECT_TRUE(reader.open(dir / "second-name"));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{ "The file " + file.string() + " may be damaged.\n"
                                                           + platform::cutSaveReason(copy) + "." });
        EXPECT_EQ(readText(copy), kOld) << "the copy a box named is the user's";
    }
}

// Where the file's folder takes no copy, it goes to the temporary folder, which the box names.
TEST_F(CutSave, ACopyInTheTemporaryFolderIsNamedToo)
{
    const fs::path spill = env.root() / "spill";
    fs::create_directories(spill);
    const char* oldTemporary = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned; an unset
    // variable is kept apart from an empty one, so that it can be unset again.
    const std::optional<std::string> kept = oldTemporary ? std::optional<std::string>(oldTemporary) : std::nullopt;
    ::setenv("TMPDIR", spill.c_str(), 1);
    const fs::path file = folder / "registers.ztr";
    writeText(file, kOld);
    fs::create_hard_link(file, folder / "second-name");
    // The save runs in a child so that the kill and the hook touch only that process; the child
    // inherits the changed TMPDIR.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int copies = 0;
        // The counter advances only on CopyOld steps: the first gets EACCES, the second sees 1 and
        // goes through, which puts the copy in the temporary folder. At Truncate the new head is
        // already written over the old content, and SIGKILL leaves no chance to clean up.
        platform::setInPlaceFaultHook([&](platform::InPlaceStep step) {
            if (step == platform::InPlaceStep::CopyOld && copies++ == 0)
                return EACCES;  // the file's own folder
            if (step == platform::InPlaceStep::Truncate)
                ::raise(SIGKILL);
            return 0;
        });
        platform::replaceFile(file, kNew);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The variable is restored before the next check, because a failed ASSERT leaves the test at
    // once and later tests would inherit the folder. The copy must then be found through the
    // record, not through the current TMPDIR.
    if (kept)
        ::setenv("TMPDIR", kept->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut";
    // The folder was just created empty, so an empty set is the right state to compare with.
    const fs::path copy = zt::test::keptCopyIn(spill, {});
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(readText(copy), kOld);
    // The first call hands over the path of the copy and uses up the record, so the second finds
    // nothing.
    EXPECT_EQ(platform::takeCutSave(file), std::optional<fs::path>(copy));
    EXPECT_EQ(platform::takeCutSave(file), std::nullopt);
}

// A save that runs in another process has its record too; the open of its file meanwhile says nothing,
// and takes nothing from it.
TEST_F(CutSave, ASaveThatRunsInAnotherProcessIsNotTakenForACutOne)
{
    const fs::path file = folder / "presets.lps";
    writeText(file, kOld);
    fs::create_hard_link(file, folder / "second-name");
    // One pipe tells the parent that the save has reached its truncation, the other lets the child
    // go on. Each side closes the ends it does not use; otherwise a read would hang instead of
    // returning 0 when the other process is gone.
    int writing[2];
    int go[2];
    ASSERT_EQ(::pipe(writing), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(writing[0]);
        ::close(go[1]);
        bool told = false;
        platform::setInPlaceFaultHook([&](platform::InPlaceStep step) {
            char byte = 0;
            // The exchange makes the child stop only at the first Truncate step. It sends its byte
            // and then blocks in the read, which holds the save open between the writing of the
            // new head and the cutting of the old tail.
            if (step == platform::InPlaceStep::Truncate && !std::exchange(told, true)
                && (::write(writing[1], "w", 1) != 1 || ::read(go[0], &byte, 1) != 1))
                ::_exit(4);
            return 0;
        });
        ::_exit(platform::replaceFile(file, kNew) == 0 ? 0 : 1);
    }
    ::close(writing[1]);
    ::close(go[0]);
    char byte = 0;
    ASSERT_EQ(::read(writing[0], &byte, 1), 1) << "the save never came to its last write";
    EXPECT_NE(readText(file), kOld) << "the running save has begun to write the file";
    EXPECT_FALSE(recordsLeft().empty()) << "no record of the running save";
    {
        const zt::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(platform::reportCutSave(file));
        EXPECT_TRUE(boxes.texts().empty());
    }
    // This is an EXPECT so that a failure still reaches the close, which ends the child's read,
    // and the waitpid that collects it.
    EXPECT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    ::close(writing[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running save failed";
    EXPECT_EQ(readText(file), kNew);
    EXPECT_FALSE(platform::takeCutSave(file));
    // A save that ended well leaves neither its copy nor its record, so only the two names of the
    // file remain.
    EXPECT_EQ(zt::test::folderEntries(folder), (std::set<std::string>{ "presets.lps", "second-name" }));
    EXPECT_EQ(recordsLeft(), std::set<std::string>{});
}

// The settings store reads its file as any reader does: two hosts share one settings file by a second
// hard link, and a change that a kill cut is said at the next read of a setting, once.
TEST_F(CutSave, TheSettingsStoreSaysACutChangeOfItsFileAtTheNextRead)
{
    platform::RegistryKey key("Software\\ztools\\Viewer");
    // Removing this long value makes the file shorter, while "Width" stays as the value to read
    // afterwards.
    ASSERT_TRUE(key.setString("Start-up list", "a long list of commands, as the viewer had it"));
    ASSERT_TRUE(key.setDword("Width", 640));
    const fs::path file = platform::configDir() / "registry.ini";
    fs::create_hard_link(file, env.root() / "shared-registry.ini");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        platform::setInPlaceFaultHook([](platform::InPlaceStep step) {
            if (step == platform::InPlaceStep::Truncate)
                ::raise(SIGKILL);
            return 0;
        });
        // The key was made before the fork, so the child changes the same settings file that the
        // parent reads later.
        key.deleteValue("Start-up list");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the change was not cut";
    const fs::path copy = zt::test::keptCopyIn(platform::configDir(), { "registry.ini" });
    ASSERT_FALSE(copy.empty());

    const zt::test::MessageBoxRecorder boxes;
    // The values returned are not checked, since the file may hold a mix of old and new; what
    // counts is that two reads give one box.
    key.getDword("Width");
    key.getDword("Width");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{ "The file " + file.string() + " may be damaged.\n"
                                                       + platform::cutSaveReason(copy) + "." });
}

}  // namespace
