// Saving a file whole or not at all, keeping what the user set on it.
//
// A save goes one of two ways:
// - Replace: the new content goes into a temporary file beside the target, which is synced and renamed
//   over it, so a failed or interrupted save leaves the old file as it was. The temporary file takes the
//   old file's permission bits and owner. This is the way whenever the rename keeps the file as it is.
//   The temporary file has no name until the commit where the filesystem allows (a kill before leaves
//   nothing); named, it is ".zt-<10 characters>.tmp", locked by its saver for as long as it has that
//   name, and every save removes those of its folder that no live saver holds: what a kill left.
// - In place: where a rename would change what the file is, the new content is kept until the commit and
//   written over the old file through its own descriptor. That is when the folder refuses the user a new
//   file (permission, not space), when the owner or group cannot be given to a new file, and when the
//   file has other hard links, which a rename would split off. Before a byte of the old file changes,
//   its content is copied to a named file, synced, beside it where the folder takes one, else in the
//   temporary folder, readable by the saver only, and takes its name only once it is whole. That copy
//   goes once the new content is in place and synced, or once a failed write has been undone from it;
//   where even the undo fails (a failing disk), it stays and the error says so and names it, and a kill
//   midway leaves it too, with a record that the next open of the file reads (in_place_save.h). Content
//   longer than the old is written past the old end first, so a full disk fails before a byte of the old
//   file changes. The new content is held in memory only up to its first MiB; the rest goes into an
//   unnamed file in the temporary folder, so a save of any size takes bounded memory.
// An existing file that does not open for writing is never replaced: the save fails with that reason.
// A running program (ETXTBSY) cannot be written but may be replaced: it takes the rename way, and where
// only writing in place would keep it as it is, the save fails.
//
// The temporary folder is $TMPDIR, else /var/tmp, else /tmp, each tried in turn where the one before has
// no room or takes no file. Not the target's folder for the unnamed file, as it is often the very folder
// that takes no new file, and not the runtime folder, which is a small memory-backed one; /var/tmp comes
// before /tmp as /tmp is often memory-backed too.
//
// Errors are errno values, except where an errno alone would mislead: a save whose undo failed, one that
// found no folder for a file of its own (the words name each folder tried and why it refused), and a
// running program that cannot be saved get a code of their own that fileErrorText() words.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/export.h"
#include "platform/core/in_place_save.h"

namespace platform {

class InPlaceSave;

// What a save does with a file already at its path.
enum class ExistingFile { Replace, Keep };

// What a save does with a symbolic link at its path: save through it to the file it names, or replace
// the link with the new file, for a writer that must not be led elsewhere by a link someone planted
// under a name it makes in a shared folder.
enum class LinkAtPath { SaveThrough, Replace };

// A file being saved. Everything written goes to a temporary file in the target's folder; commit()
// puts it in place, and a ReplacingFile dropped without a commit removes it. A symbolic link is saved
// through to the file it names and stays a link, unless LinkAtPath::Replace; an existing file keeps its
// permission bits and, as far as the user may, its owner. With ExistingFile::Keep the commit fails with
// EEXIST instead of replacing a file that is there by then. A new file gets `newMode` less the umask.
class PLATFORM_API ReplacingFile {
public:
    explicit ReplacingFile(const std::filesystem::path& path, ExistingFile existing = ExistingFile::Replace,
                           unsigned newMode = 0666, LinkAtPath link = LinkAtPath::SaveThrough);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the save cannot go on (error() tells why); writes then fail.
    bool isOpen() const { return error_ == 0 && (fd_ >= 0 || inPlace_); }
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // A stdio stream on the temporary file, for writers that print; owned by this object. Whatever
    // fails in it is remembered, with its errno, and makes the commit fail.
    std::FILE* stream();
    // Syncs the new content and renames it over the target (or writes it in place). 0 on success, else
    // the errno of the first step that failed, the old file as it was and no temporary file left.
    int commit();
    // The errno of the first failure so far (0 while all went well).
    int error() const { return error_; }
    // The path the content lands at: the target with its symbolic links followed.
    const std::filesystem::path& target() const { return target_; }

private:
    static ssize_t cookieWrite(void* self, const char* data, std::size_t size);
    void fail(int error);
    void discard();
    void openTemporary(unsigned newMode);
    void goInPlace();

    std::filesystem::path target_;
    std::filesystem::path temp_;  // the temporary file's name, once it has one
    ExistingFile existing_;
    int fd_ = -1;  // the temporary file's
    int lock_ = -1;  // the temporary file's too, holding its lock until it has gone or been renamed
    int existingFd_ = -1;  // the old file's, open for reading and writing
    int notInPlace_ = 0;  // why the old file cannot be written where it is, when it cannot
    std::unique_ptr<InPlaceSave> inPlace_;  // what an in-place save writes at the commit
    std::FILE* stream_ = nullptr;
    int error_ = 0;
    bool committed_ = false;
};

// Saves `bytes` as the whole content of `path`: 0 on success, else the errno of the failed step (the
// old file untouched, no temporary file left).
PLATFORM_API int replaceFile(const std::filesystem::path& path, std::string_view bytes,
                             ExistingFile existing = ExistingFile::Replace, unsigned newMode = 0666);

// Copies the file openReadableFd finds at `source` to `target` in 1 MiB pieces, saved as replaceFile
// saves: 0, or the errno of the failure (ENOENT when there is no such file to read).
PLATFORM_API int copyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target,
                               ExistingFile existing = ExistingFile::Replace);

// The reason a save failed, in words a user can act on ("No space left on device"), without the closing
// full stop; for the codes of its own that a save returns, the reason with what it means for the file.
PLATFORM_API std::string fileErrorText(int error);

// The error of a file to read that is a FIFO, a device or a socket, which may never end or never
// begin: EINVAL, worded as what it is.
PLATFORM_API int notRegularFileError();

// The errno behind a save's error: the error itself, or the errno under a code of a save's own.
PLATFORM_API int errnoOf(int error);

// Where a failed save's error says the file may be damaged, the copy of its old content that was kept;
// empty otherwise.
PLATFORM_API std::filesystem::path keptCopyOf(int error);

// A failure text of a path's own with the reason of the failed save on a line of its own.
PLATFORM_API std::string withFileErrorText(const std::string& text, int error);

// The box of a save that failed where no other text is given: "Cannot save the file <path>." with the
// reason on a line of its own.
PLATFORM_API std::string saveFailedText(const std::string& path, int error);

// A "can not find" text fits only a save whose folder is not there; any other failure (a full disk, no
// permission) gets saveFailedText of `path`.
PLATFORM_API std::string notFoundOrSaveFailedText(const std::string& notFoundText, const std::string& path, int error);

// The steps of a save that renames its temporary file into place, from the commit on: the sync of the
// temporary file, its name (where it had none), the rename. For tests, as setInPlaceFaultHook.
enum class ReplaceStep { Sync, Name, Rename };

// Called before each such step; a non-zero errno returned fails the step with it. Empty: none fails.
PLATFORM_API void setReplaceFaultHook(std::function<int(ReplaceStep)> hook);

}  // namespace platform
