// What the two routes of a save share: their temporary files, the errors of their own, the in-place
// route itself (internal to the platform layer).
#pragma once

#include <cstddef>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace platform {

// The hook through which a test fails the steps of one kind (ReplaceStep, InPlaceStep) as a failing disk
// does, or ends the process there as a kill does.
template <class Step>
std::function<int(Step)>& faultHook()
{
    static std::function<int(Step)> hook;
    return hook;
}

// False with errno set where the test's hook fails the step.
template <class Step>
bool stepAllowed(Step step)
{
    const auto& hook = faultHook<Step>();
    if (const int error = hook ? hook(step) : 0; error != 0) {
        errno = error;
        return false;
    }
    return true;
}

// `count` characters of a name no other save picks at the same time.
std::string randomChars(std::size_t count);

// The folder a file's path names; "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& file);

// A save's temporary file is named ".zt-<10 characters>.tmp" and locked (flock) by its saver from the
// moment it has that name until it has gone or been renamed, so that a dead saver's file, whose lock
// died with it, can be told from a live one's.
bool isTemporaryName(std::string_view name);

// A new file at `path`, created with `access` and `mode`, locked, and still under that name once
// locked: its descriptor, or -1 with errno set (EEXIST where the name is taken, or was taken from it
// by a sweep that found it before the lock: a caller tries another name).
int createLocked(const std::filesystem::path& path, int access, mode_t mode);

// A new temporary file in `folder`, created as createLocked creates it under a fresh temporary name,
// which it sets: the descriptor, or -1 with errno set.
int createTemporaryIn(const std::filesystem::path& folder, int access, mode_t mode, std::filesystem::path& name);

// The regular file `name` in the folder open as `folderFd`, opened and locked where no live process
// holds its lock and it still has that name: the descriptor (the lock held while it is open), else -1.
int lockAbandoned(int folderFd, const char* name);

// The names in the folder open as `folderFd`, but "." and "..".
std::vector<std::string> namesIn(int folderFd);

// Removes the temporary files in `folder` that no live saver holds: those a kill left.
void sweepTemporaries(const std::filesystem::path& folder);

// Gives the unnamed file `fd` the name `path` where no file has it: 0, or the errno (ENOENT or EPERM
// where this process has no way to link an unnamed file).
int linkUnnamed(int fd, const std::filesystem::path& path);

// Renames `from` to `to` where no file has that name: 0, or the errno (EEXIST where one has).
int renameKeeping(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether open() refused an unnamed file because the filesystem (or the kernel) has none.
bool noUnnamedFiles(int error);

std::string errnoText(int error);
bool isNoRoom(int error);

// The folders for a file of a save's own that is no part of the saved file's folder: $TMPDIR, /var/tmp,
// /tmp.
std::vector<std::filesystem::path> temporaryFolders();

// The folders a save tried for a file of its own, each with why it did not take it.
using Refusals = std::vector<std::pair<std::filesystem::path, int>>;

// The error of a save that found no folder for a file of its own, `what` ("in the temporary folder"),
// worded with every folder and its reason.
int noFolderError(const Refusals& refusals, const std::string& what);

// A code of a save's own for `error`, worded as `reason`; `keptCopy` where the error names the copy of a
// damaged file's old content.
int ownCode(int error, std::string reason, std::filesystem::path keptCopy = {});

// The in-place route of a save: the new content held until the commit, then written over the old file
// through its own descriptor, its old content kept in a copy meanwhile.
class InPlaceSave {
public:
    InPlaceSave();
    ~InPlaceSave();
    InPlaceSave(const InPlaceSave&) = delete;
    InPlaceSave& operator=(const InPlaceSave&) = delete;

    // 0, or the error of content that no temporary folder takes.
    int append(const char* data, std::size_t size);
    // Writes what was appended over the file open as `fd` at `target`: 0, or the error (the old content
    // in place again, or, where that failed too, a code that names the copy that keeps it).
    int commit(int fd, const std::filesystem::path& target);

private:
    class Spill;
    std::unique_ptr<Spill> content_;
};

}  // namespace platform
