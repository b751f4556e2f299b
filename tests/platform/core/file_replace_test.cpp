// Saves that are whole or not at all: a failed save keeps the old file, links and permission bits.
#include "platform/core/file_replace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/no_unnamed_files.h"
#include "tests/support/other_user.h"
#include "tests/support/owned_files.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using platform::ExistingFile;

using zt::test::readText;
using zt::test::writeText;

// Bytes that differ from place to place, so that a piece written at the wrong offset shows.
std::string varied(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

constexpr std::size_t kMiB = std::size_t(1) << 20;

mode_t modeOf(const fs::path& path)
{
    return zt::test::factsOf(path).mode;
}

// The temporary folder of this process while alive.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const fs::path& folder)
    {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolder()
    {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::optional<std::string> old_;
};

class FileReplace : public ::testing::Test {
protected:
    zt::test::TestEnv env;
    fs::path folder = env.root() / "saves";
    void SetUp() override { fs::create_directories(folder); }
};

TEST_F(FileReplace, ReplacesAndCreatesWholeFiles)
{
    const fs::path file = folder / "a.txt";
    ASSERT_EQ(platform::replaceFile(file, "first"), 0);
    EXPECT_EQ(readText(file), "first");
    ASSERT_EQ(platform::replaceFile(file, "second, longer"), 0);
    EXPECT_EQ(readText(file), "second, longer");
    ASSERT_EQ(platform::replaceFile(file, ""), 0);
    EXPECT_EQ(readText(file), "");
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "a.txt" });
}

TEST_F(FileReplace, AFullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    const fs::path file = folder / "script.ztt";
    const std::string old(3000, 'o');
    writeText(file, old);
    const std::string edit(9000, 'e');
    for (const bool printed : { false, true }) {
        int error = 0;
        {
            const zt::test::FileSizeLimit full(4096);
            platform::ReplacingFile save(file);
            if (printed) {
                for (char c : edit)
                    std::fputc(c, save.stream());
            } else {
                save.write(edit);
            }
            error = save.commit();
        }
        EXPECT_EQ(error, EFBIG) << printed;
        EXPECT_EQ(readText(file), old) << printed;
        EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "script.ztt" }) << printed;
    }
    EXPECT_EQ(platform::saveFailedText("/mnt/full/a.ztt", ENOSPC),
              "Cannot save the file /mnt/full/a.ztt.\nNo space left on device.");
}

TEST_F(FileReplace, ADroppedSaveLeavesTheOldFile)
{
    const fs::path file = folder / "still.bmp";
    writeText(file, "old");
    {
        platform::ReplacingFile save(file);
        ASSERT_TRUE(save.isOpen());
        save.write("new");
    }
    EXPECT_EQ(readText(file), "old");
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "still.bmp" });
}

TEST_F(FileReplace, KeepsPermissionBitsAndSavesThroughALink)
{
    const fs::path file = folder / "real.txt";
    writeText(file, "old");
    ::chmod(file.c_str(), 0640);
    fs::create_directories(folder / "links");
    const fs::path link = folder / "links" / "link.txt";
    fs::create_symlink("../real.txt", link);

    ASSERT_EQ(platform::replaceFile(link, "new"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(file), "new");
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(zt::test::folderEntries(folder / "links"), std::set<std::string>{ "link.txt" });

    {
        const zt::test::ScopedUmask mask(022);
        ASSERT_EQ(platform::replaceFile(folder / "new.txt", "x"), 0);
        ASSERT_EQ(platform::replaceFile(folder / "private.ini", "x", ExistingFile::Replace, 0600), 0);
    }
    EXPECT_EQ(modeOf(folder / "new.txt"), 0644u);
    EXPECT_EQ(modeOf(folder / "private.ini"), 0600u);
}

TEST_F(FileReplace, KeepRefusesAnExistingFile)
{
    const fs::path file = folder / "cap0001.bmp";
    ASSERT_EQ(platform::replaceFile(file, "one", ExistingFile::Keep), 0);
    EXPECT_EQ(platform::replaceFile(file, "two", ExistingFile::Keep), EEXIST);
    EXPECT_EQ(readText(file), "one");

    // A file that appears while the save is being written is kept as well.
    const fs::path late = folder / "cap0002.bmp";
    platform::ReplacingFile save(late, ExistingFile::Keep);
    save.write("mine");
    writeText(late, "theirs");
    EXPECT_EQ(save.commit(), EEXIST);
    EXPECT_EQ(readText(late), "theirs");
    EXPECT_EQ(zt::test::folderEntries(folder), (std::set<std::string>{ "cap0001.bmp", "cap0002.bmp" }));
}

TEST_F(FileReplace, TargetsThatCannotBeSaved)
{
    fs::create_directories(folder / "dir");
    EXPECT_EQ(platform::replaceFile(folder / "dir", "x"), EISDIR);
    EXPECT_EQ(platform::replaceFile(folder / "missing" / "x.txt", "x"), ENOENT);
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "dir" });
}

TEST_F(FileReplace, TheLongestLegalNameSaves)
{
    const fs::path file = folder / (std::string(251, 'n') + ".ztt");
    ASSERT_EQ(platform::replaceFile(file, "first"), 0);
    ASSERT_EQ(platform::replaceFile(file, "second"), 0);
    EXPECT_EQ(readText(file), "second");
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ file.filename().string() });
}

// Saves that would change what the file is if they renamed a new file over it, made by a user who is not
// root: the save writes the file where it is, or, where the user may not write it, does not touch it.
class FileReplaceAsUser : public FileReplace {
protected:
    const uid_t user = zt::test::kOtherUser;
    const uid_t stranger = 1234;
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting as two users needs root";
        FileReplace::SetUp();
        fs::permissions(env.root(), fs::perms(0755));
        fs::permissions(folder, fs::perms(0755));
    }
    fs::path makeFolder(const std::string& name, mode_t mode, uid_t owner)
    {
        const fs::path made = folder / name;
        fs::create_directory(made);
        EXPECT_TRUE(zt::test::setOwnerAndMode(made, owner, mode));
        return made;
    }
    void makeFile(const fs::path& path, const std::string& text, mode_t mode, uid_t owner)
    {
        writeText(path, text);
        EXPECT_TRUE(zt::test::setOwnerAndMode(path, owner, mode));
    }
    // The save as the user, with a disk that has room for `room` bytes a file when given.
    int saveAsUser(const fs::path& path, const std::string& text, rlim_t room = RLIM_INFINITY)
    {
        return zt::test::runAsUser(user, [&] {
            if (room == RLIM_INFINITY)
                return platform::errnoOf(platform::replaceFile(path, text));
            const zt::test::FileSizeLimit full(room);
            return platform::errnoOf(platform::replaceFile(path, text));
        });
    }
};

TEST_F(FileReplaceAsUser, AFileTheUserWriteProtectedIsNotReplaced)
{
    const fs::path own = makeFolder("own", 0755, user);
    const fs::path file = own / "kept.ztt";
    makeFile(file, "protected", 0444, user);
    EXPECT_EQ(saveAsUser(file, "edit"), EACCES);
    EXPECT_EQ(readText(file), "protected");
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_EQ(zt::test::folderEntries(own), std::set<std::string>{ "kept.ztt" });
}

TEST_F(FileReplaceAsUser, WhereARenameWouldChangeTheFileItIsWrittenInPlace)
{
    const std::string old(3000, 'o');
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        mode_t fileMode;
        bool secondLink;
    };
    const Case cases[] = {
        { "a folder the user may not write", 0755, 0, user, 0644, false },
        { "another user's file in a sticky folder", 01777, 0, stranger, 0666, false },
        { "another user's file in a shared folder", 0777, 0, stranger, 0666, false },
        { "a file with a second hard link", 0755, user, user, 0640, true },
    };
    const std::string large = varied(3 * kMiB, 7);
    for (const Case& c : cases) {
        for (const auto& [full, big] : { std::pair(false, false), std::pair(true, false), std::pair(false, true),
                                         std::pair(true, true) }) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full disk" : "") + (big ? ", 3 MiB" : ""));
            const fs::path dir = makeFolder(std::string("case") + (full ? "-full-" : "-") + (big ? "big-" : "")
                                                + std::to_string(&c - cases),
                                            c.folderMode, c.folderOwner);
            const fs::path file = dir / "shared.ztt";
            makeFile(file, old, c.fileMode, c.fileOwner);
            const fs::path other = folder / (dir.filename().string() + "-link.ztt");
            if (c.secondLink)
                fs::create_hard_link(file, other);
            const zt::test::FileFacts before = zt::test::factsOf(file);
            const std::string edit = big ? large : full ? std::string(9000, 'e') : "edited";

            const int result = saveAsUser(file, edit, full ? 4096 : RLIM_INFINITY);

            EXPECT_EQ(result, full ? EFBIG : 0);
            EXPECT_EQ(readText(file), full ? old : edit);
            EXPECT_EQ(zt::test::factsOf(file), before) << "inode, owner, mode and links";
            EXPECT_EQ(before.uid, c.fileOwner);
            EXPECT_EQ(before.gid, c.fileOwner);
            EXPECT_EQ(before.mode, c.fileMode);
            if (c.secondLink) {
                EXPECT_EQ(readText(other), readText(file));
            }
            EXPECT_EQ(zt::test::folderEntries(dir), std::set<std::string>{ "shared.ztt" });
        }
    }
}

// How many of this process's descriptors are open on files in `folder`, named or not.
int descriptorsIn(const fs::path& folder)
{
    int count = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (!error && target.starts_with(folder.string() + "/"))
            ++count;
    }
    return count;
}

// A save in place holds no more than its first MiB in memory: the rest of the new content waits in a
// file of the temporary folder that has no name there, gone with the save.
TEST_F(FileReplace, AnInPlaceSaveHoldsALargeContentInAnUnnamedTemporaryFile)
{
    const fs::path spill = env.root() / "spill";
    fs::create_directories(spill);
    const TemporaryFolder temporary(spill);
    const fs::path file = folder / "linked.raw";
    writeText(file, "old");
    fs::create_hard_link(file, folder / "other.raw");
    const std::string edit = varied(3 * kMiB, 1);
    {
        platform::ReplacingFile save(file);
        for (std::size_t at = 0; at < edit.size(); at += 64 * 1024)
            ASSERT_TRUE(save.write(edit.substr(at, 64 * 1024)));
        EXPECT_EQ(descriptorsIn(spill), 1);
        EXPECT_TRUE(fs::is_empty(spill));
        EXPECT_EQ(readText(file), "old");
        ASSERT_EQ(save.commit(), 0);
    }
    EXPECT_EQ(descriptorsIn(spill), 0);
    EXPECT_TRUE(readText(file) == edit);
    EXPECT_TRUE(readText(folder / "other.raw") == edit);
}

// A save in place of any size: what is held past the first MiB goes through the temporary folder, the
// old content into a copy, and a disk too full for either keeps the old file whole.
TEST_F(FileReplace, AnInPlaceSaveOfAnySizeKeepsTheOldFileOnAFullDisk)
{
    const fs::path spill = env.root() / "spill";
    fs::create_directories(spill);
    const TemporaryFolder temporary(spill);
    struct Case {
        const char* what;
        std::size_t oldSize;
        std::size_t newSize;
        rlim_t room;
        int error;
    };
    const std::size_t half = kMiB / 2;
    const Case cases[] = {
        { "longer", 3 * half, 6 * half, RLIM_INFINITY, 0 },
        { "longer, full at 1.5 MiB", 3 * half, 6 * half, 3 * half, EFBIG },
        { "longer, full at 2.5 MiB", 3 * half, 6 * half, 5 * half, EFBIG },
        { "shorter", 6 * half, 3 * half, 7 * half, 0 },
        { "shorter, full at 1.5 MiB", 6 * half, 3 * half, 3 * half, EFBIG },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = folder / "frames.raw";
        const fs::path other = folder / "frames-link.raw";
        fs::remove(file);
        fs::remove(other);
        const std::string old = varied(c.oldSize, 2);
        const std::string edit = varied(c.newSize, 3);
        writeText(file, old);
        ::chmod(file.c_str(), 0640);
        fs::create_hard_link(file, other);
        const ino_t inode = zt::test::factsOf(file).inode;
        int result = 0;
        {
            std::optional<zt::test::FileSizeLimit> full;
            if (c.room != RLIM_INFINITY)
                full.emplace(c.room);
            result = platform::replaceFile(file, edit);
        }
        EXPECT_EQ(platform::errnoOf(result), c.error);
        EXPECT_TRUE(readText(file) == (c.error == 0 ? edit : old));
        EXPECT_TRUE(readText(other) == readText(file));
        EXPECT_EQ(zt::test::factsOf(file).inode, inode);
        EXPECT_EQ(modeOf(file), 0640u);
        EXPECT_EQ(zt::test::folderEntries(folder), (std::set<std::string>{ "frames.raw", "frames-link.raw" }));
        EXPECT_TRUE(fs::is_empty(spill));
    }
}

TEST_F(FileReplace, ALinkAtThePathCanBeReplacedInsteadOfSavedThrough)
{
    const fs::path victim = folder / "victim.txt";
    writeText(victim, "keep");
    const fs::path shared = folder / "shared";
    fs::create_directories(shared);
    fs::create_symlink(victim, shared / "planted");
    fs::create_symlink(folder / "nowhere.txt", shared / "dangling");

    {
        const zt::test::ScopedUmask mask(022);
        for (const char* name : { "planted", "dangling" }) {
            SCOPED_TRACE(name);
            platform::ReplacingFile save(shared / name, ExistingFile::Replace, 0644, platform::LinkAtPath::Replace);
            save.write("mine");
            EXPECT_EQ(save.commit(), 0);
            EXPECT_FALSE(fs::is_symlink(shared / name));
            EXPECT_EQ(readText(shared / name), "mine");
            EXPECT_EQ(modeOf(shared / name), 0644u);
        }
    }
    EXPECT_EQ(readText(victim), "keep");
    EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));

    // Keep takes a link for a file that is there.
    fs::create_symlink(victim, shared / "kept");
    platform::ReplacingFile keep(shared / "kept", ExistingFile::Keep, 0644, platform::LinkAtPath::Replace);
    keep.write("mine");
    EXPECT_EQ(keep.commit(), EEXIST);
    EXPECT_TRUE(fs::is_symlink(shared / "kept"));
    EXPECT_EQ(readText(victim), "keep");
    EXPECT_EQ(zt::test::folderEntries(shared), (std::set<std::string>{ "planted", "dangling", "kept" }));
}

// A file with a second hard link, which a save writes in place, and the names beside it that are not
// its own: the copies of its old content a save kept.
class InPlaceFile {
public:
    InPlaceFile(const fs::path& folder, const std::string& old) : folder_(folder)
    {
        fs::remove(path);
        fs::remove(link);
        writeText(path, old);
        fs::create_hard_link(path, link);
    }
    std::set<std::string> copies() const
    {
        std::set<std::string> names = zt::test::folderEntries(folder_);
        names.erase(path.filename().string());
        names.erase(link.filename().string());
        return names;
    }
    void removeCopies() const
    {
        for (const std::string& name : copies())
            fs::remove(folder_ / name);
    }

private:
    fs::path folder_;

public:
    const fs::path path = folder_ / "still.bmp";
    const fs::path link = folder_ / "still-link.bmp";
};

using zt::test::FailingDisk;
using zt::test::InPlaceFaults;

// Whatever step of an in-place save a failing disk breaks, the save holds the new content and says it
// did, or says it failed and holds the old content, or says the file may be damaged and names a copy
// that holds the old content.
TEST_F(FileReplace, AnInPlaceSaveOnAFailingDiskKeepsTheOldContentOrSaysWhereItIs)
{
    const std::size_t half = kMiB / 2;
    const std::pair<std::size_t, std::size_t> sizes[] = { { 3 * half, 5 * half }, { 5 * half, 3 * half } };
    for (const auto& [oldSize, newSize] : sizes) {
        const std::string old = varied(oldSize, 4);
        const std::string edit = varied(newSize, 5);
        for (const bool dies : { false, true }) {
            int damaged = 0;
            for (int at = 0;; ++at) {
                SCOPED_TRACE(std::to_string(oldSize) + " -> " + std::to_string(newSize) + " bytes, "
                             + (dies ? "the disk dies at step " : "fails at step only ") + std::to_string(at));
                const InPlaceFile file(folder, old);
                FailingDisk disk{ dies, at };
                int result = 0;
                {
                    const InPlaceFaults faults(std::ref(disk));
                    result = platform::replaceFile(file.path, edit);
                }
                const std::string text = platform::saveFailedText(file.path.string(), result);
                const fs::path copy = platform::keptCopyOf(result);
                if (result == 0) {
                    EXPECT_TRUE(readText(file.path) == edit);
                    EXPECT_TRUE(file.copies().empty());
                } else if (copy.empty()) {
                    EXPECT_EQ(platform::errnoOf(result), EIO);
                    EXPECT_TRUE(readText(file.path) == old);
                    EXPECT_TRUE(file.copies().empty());
                    const std::string failed =
                        "Cannot save the file " + file.path.string() + ".\nInput/output error";
                    if (result == EIO) {
                        EXPECT_EQ(text, failed + ".");
                    } else {
                        EXPECT_TRUE(dies) << "a copy that one folder failed was not made in the next";
                        const std::string inFolders = " for a copy of the old content in " + folder.string();
                        EXPECT_TRUE(text.starts_with(failed + inFolders + ", ")) << text;
                    }
                } else {
                    ++damaged;
                    EXPECT_TRUE(dies) << "a put-back that could be written was not";
                    EXPECT_EQ(platform::errnoOf(result), EIO);
                    EXPECT_EQ(file.copies(), std::set<std::string>{ copy.filename().string() });
                    EXPECT_EQ(copy.parent_path(), folder);
                    EXPECT_TRUE(readText(copy) == old);
                    EXPECT_EQ(modeOf(copy), 0600u);
                    EXPECT_EQ(text, "Cannot save the file " + file.path.string()
                                        + ".\nInput/output error.\nThe file may be damaged. Its old content is kept in "
                                        + copy.string() + ".");
                }
                file.removeCopies();
                if (disk.seen <= at) {
                    EXPECT_EQ(result, 0) << "no step failed";
                    break;
                }
            }
            if (dies) {
                EXPECT_GT(damaged, 0) << "no step left the file damaged: the put-back went untested";
            }
        }
    }
}

// The copy a save names is named in full, also where the save was given a path relative to the
// current folder, which the user who reads the box does not know.
TEST_F(FileReplace, TheCopyOfADamagedSaveIsNamedInFull)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const InPlaceFile file(".", "old");
    int result = 0;
    {
        const InPlaceFaults faults(FailingDisk{ true, 3 });
        result = platform::replaceFile("still.bmp", "new content");
    }
    fs::current_path(before);
    const fs::path copy = platform::keptCopyOf(result);
    EXPECT_EQ(copy.parent_path(), folder);
    EXPECT_EQ(readText(copy), "old");
    EXPECT_NE(platform::fileErrorText(result).find("kept in " + copy.string()), std::string::npos);
}

// The files under a folder, at any depth.
std::set<std::string> filesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    std::error_code none;
    for (const auto& entry : fs::recursive_directory_iterator(folder, none)) {
        if (!entry.is_directory())
            files.insert(entry.path().string());
    }
    return files;
}

// A save killed in the middle of writing in place leaves the old content in a named copy beside the file,
// and no name of a copy ever holds less. The next open of a file the kill left torn says so once and names
// that copy; what else the kill left (a copy's part under a temporary name where the filesystem has no
// unnamed files, the record of the save) goes with that open or the folder's next save: nothing is left
// that nothing removes but a copy a box named.
TEST_F(FileReplace, AKillDuringAnInPlaceSaveLeavesTheOldContentInACopyTheNextOpenNames)
{
    const fs::path spill = env.root() / "spill";
    fs::create_directories(spill);
    const TemporaryFolder temporary(spill);
    const std::string old = varied(5 * kMiB / 2, 6);
    const std::string edit = varied(3 * kMiB / 2, 7);
    std::vector<platform::InPlaceStep> steps;  // of a save that is not killed
    {
        const InPlaceFile file(folder, old);
        const InPlaceFaults record([&](platform::InPlaceStep step) {
            steps.push_back(step);
            return 0;
        });
        ASSERT_EQ(platform::replaceFile(file.path, edit), 0);
        file.removeCopies();
    }
    ASSERT_GE(std::count(steps.begin(), steps.end(), platform::InPlaceStep::CopyOld), 3)
        << "the copy is made in fewer pieces: no kill falls inside it";
    for (const bool unnamedFiles : { true, false }) {
        int torn = 0;
        for (std::size_t at = 0;; ++at) {
            SCOPED_TRACE(std::string(unnamedFiles ? "" : "no unnamed files, ") + "killed at step "
                         + std::to_string(at));
            const InPlaceFile file(folder, old);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (!unnamedFiles && !zt::test::refuseUnnamedFiles())
                    ::_exit(3);
                std::size_t seen = 0;
                platform::setInPlaceFaultHook([&](platform::InPlaceStep) {
                    if (seen++ == at)
                        ::raise(SIGKILL);
                    return 0;
                });
                ::_exit(platform::replaceFile(file.path, edit) == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                GTEST_SKIP() << "no filter of unnamed files on this machine";
            const std::string now = readText(file.path);
            std::vector<fs::path> copies;
            for (const std::string& name : file.copies()) {
                if (name.starts_with("still.bmp.zt-old-")) {
                    copies.push_back(folder / name);
                    EXPECT_TRUE(readText(folder / name) == old) << name << " holds less than the old content";
                } else {
                    EXPECT_TRUE(!unnamedFiles && name.starts_with(".zt-") && name.ends_with(".tmp"))
                        << "left beside the file: " << name;
                }
            }
            const bool isTorn = now != old && now != edit;
            if (isTorn) {
                ++torn;
                EXPECT_EQ(copies.size(), 1u) << "a torn file with no copy of its old content";
            }

            std::vector<std::string> said;
            {
                const zt::test::MessageBoxRecorder boxes;
                platform::reportCutSave(file.path);
                said = boxes.texts();
                EXPECT_FALSE(platform::reportCutSave(file.link)) << "said a second time";
            }
            if (isTorn || !said.empty()) {
                ASSERT_EQ(said.size(), 1u);
                ASSERT_EQ(copies.size(), 1u);
                EXPECT_EQ(said[0], "The file " + file.path.string() + " may be damaged.\n"
                                       + platform::cutSaveReason(copies[0]) + ".");
            }
            if (now == old) {
                EXPECT_TRUE(said.empty()) << "a save cut before the file changed has nothing to say";
            }
            // The folder's next save, in place too, as the user goes on.
            ASSERT_EQ(platform::replaceFile(file.path, edit), 0);
            std::set<std::string> named;
            if (!said.empty())
                named.insert(copies[0].filename().string());
            EXPECT_EQ(file.copies(), named) << "left beside the file, named by no box";
            EXPECT_TRUE(fs::is_empty(spill)) << "left in the temporary folder";
            EXPECT_EQ(filesUnder(platform::dataDir()), std::set<std::string>{}) << "a record outlived the open";
            file.removeCopies();
            if (!WIFSIGNALED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_TRUE(now == edit);
                break;
            }
        }
        EXPECT_GT(torn, 0) << "no kill fell while the file was being written";
    }
}

// A kill at any step of a save that renames its temporary file into place leaves the old file (or none,
// where there was none) and nothing the folder's next save does not remove, with or without unnamed files.
TEST_F(FileReplace, AKillAtAnyStepOfARenamingSaveLeavesNothingTheNextSaveKeeps)
{
    enum class Kill { Writing, Sync, Name, Rename };
    const std::pair<Kill, const char*> kills[] = {
        { Kill::Writing, "while writing" }, { Kill::Sync, "at the sync" }, { Kill::Name, "at the name" },
        { Kill::Rename, "at the rename" },
    };
    const std::string edit = varied(kMiB, 11);
    int leftBehind = 0;
    for (const bool unnamedFiles : { true, false }) {
        for (const ExistingFile existing : { ExistingFile::Replace, ExistingFile::Keep }) {
            for (const auto& [killAt, what] : kills) {
                const Kill kill = killAt;
                SCOPED_TRACE(std::string(unnamedFiles ? "" : "no unnamed files, ")
                             + (existing == ExistingFile::Keep ? "a new file, " : "") + "killed " + what);
                const fs::path dir = folder / "case";
                fs::remove_all(dir);
                fs::create_directories(dir);
                const fs::path file = dir / "registry.ini";
                if (existing == ExistingFile::Replace)
                    writeText(file, "old");
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    if (!unnamedFiles && !zt::test::refuseUnnamedFiles())
                        ::_exit(3);
                    platform::setReplaceFaultHook([&](platform::ReplaceStep step) {
                        if ((step == platform::ReplaceStep::Sync && kill == Kill::Sync)
                            || (step == platform::ReplaceStep::Name && kill == Kill::Name)
                            || (step == platform::ReplaceStep::Rename && kill == Kill::Rename))
                            ::raise(SIGKILL);
                        return 0;
                    });
                    platform::ReplacingFile save(file, existing);
                    save.write(edit.substr(0, edit.size() / 2));
                    if (kill == Kill::Writing)
                        ::raise(SIGKILL);
                    save.write(edit.substr(edit.size() / 2));
                    ::_exit(save.commit() == 0 ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                    GTEST_SKIP() << "no filter of unnamed files on this machine";
                std::set<std::string> kept;
                if (WIFSIGNALED(status)) {
                    if (existing == ExistingFile::Replace) {
                        kept.insert("registry.ini");
                        EXPECT_EQ(readText(file), "old");
                    }
                } else {
                    EXPECT_EQ(WEXITSTATUS(status), 0);
                    kept.insert("registry.ini");
                    EXPECT_TRUE(readText(file) == edit);
                }
                std::set<std::string> left = zt::test::folderEntries(dir);
                for (const std::string& name : kept)
                    left.erase(name);
                leftBehind += int(left.size());
                ASSERT_EQ(platform::replaceFile(dir / "other.ini", "x"), 0);
                kept.insert("other.ini");
                EXPECT_EQ(zt::test::folderEntries(dir), kept);
            }
        }
    }
    EXPECT_GT(leftBehind, 0) << "no kill left a temporary file: the next save's part went untested";
}

// A save whose sync, name or rename fails leaves the old file as it was and no file of its own.
TEST_F(FileReplace, ARenamingSaveThatFailsAtAnyStepLeavesTheOldFileAlone)
{
    for (const auto step : { platform::ReplaceStep::Sync, platform::ReplaceStep::Name, platform::ReplaceStep::Rename }) {
        for (const ExistingFile existing : { ExistingFile::Replace, ExistingFile::Keep }) {
            SCOPED_TRACE(std::to_string(int(step)) + (existing == ExistingFile::Keep ? ", a new file" : ""));
            const fs::path file = folder / "kept.ztt";
            fs::remove(file);
            if (existing == ExistingFile::Replace)
                writeText(file, "old");
            int result = 0;
            bool seen = false;
            platform::setReplaceFaultHook([&](platform::ReplaceStep at) {
                seen = seen || at == step;
                return at == step ? EIO : 0;
            });
            result = platform::replaceFile(file, "new", existing);
            platform::setReplaceFaultHook({});
            if (!seen) {
                EXPECT_TRUE(existing == ExistingFile::Keep && step == platform::ReplaceStep::Rename) << "a step not taken";
                EXPECT_EQ(result, 0);
                continue;
            }
            EXPECT_EQ(result, EIO);
            if (existing == ExistingFile::Replace) {
                EXPECT_EQ(readText(file), "old");
                EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "kept.ztt" });
            } else {
                EXPECT_TRUE(zt::test::folderEntries(folder).empty());
            }
        }
    }
}

// Two saves at once in one folder, in two processes: the one's look for what a kill left never takes the
// other's temporary file, which has a name where the filesystem has no unnamed files.
TEST_F(FileReplace, ASaveNeverRemovesTheTemporaryFileOfASaveThatRuns)
{
    for (const bool unnamedFiles : { true, false }) {
        SCOPED_TRACE(unnamedFiles ? "unnamed files" : "no unnamed files");
        const fs::path file = folder / "a.ztt";
        fs::remove(file);
        writeText(file, "old");
        int written[2];
        int go[2];
        ASSERT_EQ(::pipe(written), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(written[0]);
            ::close(go[1]);
            if (!unnamedFiles && !zt::test::refuseUnnamedFiles())
                ::_exit(3);
            platform::ReplacingFile save(file);
            save.write("the child's");
            char byte = 0;
            if (::write(written[1], "w", 1) != 1 || ::read(go[0], &byte, 1) != 1)
                ::_exit(4);
            ::_exit(save.commit() == 0 ? 0 : 1);
        }
        ::close(written[1]);
        ::close(go[0]);
        char byte = 0;
        const bool childWrote = ::read(written[0], &byte, 1) == 1;
        const std::set<std::string> whileWriting = zt::test::folderEntries(folder);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(platform::replaceFile(folder / "b.ztt", "mine " + std::to_string(i)), 0);
        if (!unnamedFiles) {
            EXPECT_EQ(zt::test::folderEntries(folder), [&] {
                std::set<std::string> now = whileWriting;
                now.insert("b.ztt");
                return now;
            }()) << "the running save's temporary file was taken";
        }
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        ::close(go[1]);
        ::close(written[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "no filter of unnamed files on this machine";
        ASSERT_TRUE(childWrote);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running save failed";
        EXPECT_EQ(readText(file), "the child's");
        EXPECT_EQ(zt::test::folderEntries(folder), (std::set<std::string>{ "a.ztt", "b.ztt" }));
        fs::remove(folder / "b.ztt");
    }
}

// Starts a copy of a program at `path` and waits until it runs from there, so that it cannot be written.
std::unique_ptr<zt::test::ChildProcess> runProgramAt(const fs::path& path)
{
    fs::copy_file("/bin/sleep", path);
    ::chmod(path.c_str(), 0750);
    auto running = std::make_unique<zt::test::ChildProcess>(std::vector<std::string>{ path.string(), "60" });
    for (const zt::test::Deadline limit(std::chrono::seconds(20)); running->started() && !limit.passed();) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0 && errno == ETXTBSY)
            return running;
        if (fd >= 0)
            ::close(fd);
        ::usleep(1000);
    }
    return nullptr;
}

// A running program cannot be written, but whoever may write it may replace it, as any other file.
TEST_F(FileReplace, ARunningProgramIsReplacedAsAnyFileIs)
{
    const fs::path program = folder / "keep.exe";
    const auto running = runProgramAt(program);
    ASSERT_TRUE(running) << "the program never ran";
    ASSERT_EQ(platform::replaceFile(program, "rebuilt"), 0);
    EXPECT_EQ(readText(program), "rebuilt");
    EXPECT_EQ(modeOf(program), 0750u);
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "keep.exe" });

    // With a second name it would have to be written in place, which a running program cannot be.
    const fs::path linked = folder / "linked.exe";
    const auto runningLinked = runProgramAt(linked);
    ASSERT_TRUE(runningLinked) << "the program never ran";
    fs::create_hard_link(linked, folder / "linked-too.exe");
    const std::string before = readText(linked);
    const int error = platform::replaceFile(linked, "rebuilt");
    EXPECT_EQ(platform::errnoOf(error), ETXTBSY);
    EXPECT_EQ(platform::fileErrorText(error), "Text file busy: it is a program that is running, which cannot be "
                                              "written while it runs. Close it and try again");
    EXPECT_TRUE(readText(linked) == before);
    EXPECT_EQ(zt::test::folderEntries(folder), (std::set<std::string>{ "keep.exe", "linked.exe", "linked-too.exe" }));
}

// The part of the new content held past its first MiB goes to the next temporary folder where one has
// no room; where none has, the error names them rather than blaming the saved file's disk.
TEST_F(FileReplace, AnInPlaceSaveMovesOnFromATemporaryFolderWithNoRoom)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small folder needs root";
    const fs::path small = env.root() / "small";
    fs::create_directories(small);
    const TemporaryFolder temporary(small);
    const std::string old = "old";
    const std::string edit = varied(3 * kMiB, 8);

    const InPlaceFile file(folder, old);
    const int result = zt::test::runAsUser(0, [&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
            return 200;
        return platform::errnoOf(platform::replaceFile(file.path, edit));
    });
    if (result == 200)
        GTEST_SKIP() << "no mount namespace of its own";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(readText(file.path) == edit);

    // With no room anywhere, here every file of the process full at 1.5 MiB.
    const InPlaceFile again(folder, old);
    int error = 0;
    {
        const zt::test::FileSizeLimit full(3 * kMiB / 2);
        error = platform::replaceFile(again.path, edit);
    }
    EXPECT_EQ(platform::errnoOf(error), EFBIG);
    EXPECT_EQ(platform::saveFailedText(again.path.string(), error),
              "Cannot save the file " + again.path.string() + ".\nFile too large in the temporary folder "
                  + small.string() + ", /var/tmp, /tmp.");
    EXPECT_EQ(readText(again.path), old);
    EXPECT_TRUE(again.copies().empty());
}

// Before the old file changes its content is copied; where no folder has room for the copy, the save
// fails with the file as it was and says where it found none.
TEST_F(FileReplace, AnInPlaceSaveWithNoRoomForTheOldContentsCopyKeepsTheFile)
{
    const fs::path spill = env.root() / "spill";
    fs::create_directories(spill);
    const TemporaryFolder temporary(spill);
    const std::string old = varied(8000, 9);
    const InPlaceFile file(folder, old);
    int error = 0;
    {
        const zt::test::FileSizeLimit full(4096);
        error = platform::replaceFile(file.path, "short");
    }
    EXPECT_EQ(platform::errnoOf(error), EFBIG);
    EXPECT_EQ(platform::saveFailedText(file.path.string(), error),
              "Cannot save the file " + file.path.string() + ".\nFile too large for a copy of the old content in "
                  + folder.string() + ", " + spill.string() + ", /var/tmp, /tmp.");
    EXPECT_TRUE(readText(file.path) == old);
    EXPECT_TRUE(file.copies().empty());
    EXPECT_TRUE(fs::is_empty(spill));
}

// Where no folder takes the copy of the old content, for whatever reason (a read-only or failing disk, no
// permission, no room), the save fails with the file as it was and gives each folder with its reason:
// the first folder's alone would read as a reason about the saved file, which the user may write.
TEST_F(FileReplace, AnInPlaceSaveWhoseCopyNoFolderTakesSaysEachFolderAndWhy)
{
    const fs::path spill = env.root() / "spill";
    fs::create_directories(spill);
    const TemporaryFolder temporary(spill);
    const std::string here = folder.string();
    const std::string there = spill.string();
    struct Case {
        const char* what;
        std::array<int, 4> refusals;  // beside the file, $TMPDIR, /var/tmp, /tmp
        int error;
        std::string reasons;
    };
    const Case cases[] = {
        { "read-only everywhere", { EROFS, EROFS, EROFS, EROFS }, EROFS,
          "Read-only file system for a copy of the old content in " + here + ", " + there
              + ", /var/tmp, /tmp" },
        { "no permission beside the file, failing disks elsewhere", { EACCES, EIO, EROFS, EIO }, EACCES,
          "Permission denied for a copy of the old content in " + here + "; Input/output error in " + there
              + ", /tmp; Read-only file system in /var/tmp" },
        { "one with no room", { EACCES, EROFS, ENOSPC, EROFS }, ENOSPC,
          "Permission denied for a copy of the old content in " + here + "; Read-only file system in "
              + there + ", /tmp; No space left on device in /var/tmp" },
    };
    const std::string old = varied(8000, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InPlaceFile file(folder, old);
        std::size_t tried = 0;
        int result = 0;
        {
            const InPlaceFaults faults([&](platform::InPlaceStep step) {
                return step != platform::InPlaceStep::CopyOld ? 0 : tried < 4 ? c.refusals[tried++] : EIO;
            });
            result = platform::replaceFile(file.path, "short");
        }
        EXPECT_EQ(tried, 4u) << "a folder not tried";
        EXPECT_EQ(platform::errnoOf(result), c.error);
        EXPECT_EQ(platform::saveFailedText(file.path.string(), result),
                  "Cannot save the file " + file.path.string() + ".\n" + c.reasons + ".");
        EXPECT_TRUE(platform::keptCopyOf(result).empty());
        EXPECT_TRUE(readText(file.path) == old);
        EXPECT_TRUE(file.copies().empty());
        EXPECT_TRUE(fs::is_empty(spill));
    }
}

// The same where the folders refuse the file itself: a user's file in a folder that takes no new file from
// them, with read-only disks and a folder of another user for the temporary ones.
TEST_F(FileReplaceAsUser, AnInPlaceSaveOnReadOnlyDisksSaysEachFolderAndWhy)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string old = "the settings as the user had them\n";
    // In a mount namespace of its own: /var/tmp and $TMPDIR read-only, /tmp a fresh one of root's.
    const int status = zt::test::runAsUser(0, [&] {
        ::close(fds[0]);
        const fs::path tmp = "/tmp";
        const fs::path shared = tmp / "shared";
        const fs::path spill = tmp / "spill";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0
            || ::mount("tmpfs", "/var/tmp", "tmpfs", MS_RDONLY, "size=64k") != 0
            || ::mkdir(shared.c_str(), 0755) != 0 || ::mkdir(spill.c_str(), 0777) != 0
            || ::mount("tmpfs", spill.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            return 200;
        const fs::path file = shared / "user.ini";
        writeText(file, old);
        if (!zt::test::setOwnerAndMode(file, user, 0644) || ::setenv("TMPDIR", spill.c_str(), 1) != 0
            || ::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0
            || ::setresuid(user, user, user) != 0)
            return 201;
        const int result = platform::replaceFile(file, "edited");
        const std::string text = platform::errnoOf(result) == EACCES ? platform::fileErrorText(result) : "";
        const bool kept =
            readText(file) == old && zt::test::folderEntries(shared) == std::set<std::string>{ "user.ini" };
        return ::write(fds[1], text.data(), text.size()) == ssize_t(text.size()) && kept ? 0 : 1;
    });
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(fds[0]);
    if (status == 200)
        GTEST_SKIP() << "no mount namespace of its own";
    EXPECT_EQ(status, 0) << "the file changed or a file was left beside it";
    EXPECT_EQ(text, "Permission denied for a copy of the old content in /tmp/shared, /tmp; "
                    "Read-only file system in /tmp/spill, /var/tmp");
}

}  // namespace
