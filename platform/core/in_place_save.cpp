// Saves written in place: the new content held until the commit, the copy of the old content, the record
// of a save while it runs, and the next open's look for one a kill cut.
#include "platform/core/in_place_save.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/bom_text.h"
#include "platform/core/fd_write.h"
#include "platform/core/file_save_internal.h"
#include "platform/core/instance.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool writeStep(int fd, const char* data, std::size_t size, off_t at)
{
    return stepAllowed(InPlaceStep::Write) && writeFullyAt(fd, data, size, at);
}

bool truncateStep(int fd, std::uint64_t size)
{
    return stepAllowed(InPlaceStep::Truncate) && ::ftruncate(fd, off_t(size)) == 0;
}

bool syncStep(int fd)
{
    return stepAllowed(InPlaceStep::Sync) && ::fsync(fd) == 0;
}

// Copies `count` bytes of `from`, from `fromAt` on, through a buffer of a MiB: each piece goes to
// `write` with the offset it takes from `toAt` on. False with errno set, EIO where `from` ends early.
template <class Write>
bool copyThrough(int from, std::uint64_t fromAt, std::uint64_t count, std::uint64_t toAt, Write write)
{
    std::vector<char> piece(std::size_t(std::min<std::uint64_t>(count, std::uint64_t(1) << 20)));
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count - done, piece.size()));
        const ssize_t got = readFullyAt(from, piece.data(), n, off_t(fromAt + done));
        if (got >= 0 && std::size_t(got) < n)
            errno = EIO;
        if (got < 0 || std::size_t(got) < n || !write(piece.data(), n, off_t(toAt + done)))
            return false;
        done += n;
    }
    return true;
}

// Writes through the test's hook, to the file being saved.
auto writeStepsTo(int fd)
{
    return [fd](const char* data, std::size_t size, off_t at) { return writeStep(fd, data, size, at); };
}

// Copies `size` bytes of `from` to the start of `to`; false with errno set. Where both sit on one
// filesystem that shares blocks (a reflink), the copy takes no new room.
bool copyBytes(int from, int to, std::uint64_t size)
{
    for (std::uint64_t done = 0; done < size;) {
        if (!stepAllowed(InPlaceStep::CopyOld))
            return false;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(size - done, std::uint64_t(1) << 20));
        loff_t in = loff_t(done);
        loff_t out = loff_t(done);
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, want, 0);
        if (copied > 0) {
            done += std::uint64_t(copied);
            continue;
        }
        if (copied == 0) {
            errno = EIO;  // the file shrank under the save
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // Filesystems that cannot copy between them: the rest through a buffer, a step a piece, the
        // first of them taken above.
        bool first = true;
        return copyThrough(from, done, size - done, done, [&](const char* data, std::size_t n, off_t at) {
            return (std::exchange(first, false) || stepAllowed(InPlaceStep::CopyOld))
                && writeFullyAt(to, data, n, at);
        });
    }
    return true;
}

// An unnamed file in `folder`, for what an in-place save holds past its first MiB; -1 with errno set.
// The folder loses what a kill left there first.
int openUnnamedIn(const fs::path& folder)
{
    sweepTemporaries(folder);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && noUnnamedFiles(errno)) {
        // A filesystem without unnamed files: a temporary one, gone from the folder at once.
        fs::path name;
        fd = createTemporaryIn(folder, O_RDWR, 0600, name);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    return fd;
}

// A fresh name for the copy of `target`'s old content: the target's name first, so that a user who finds
// it knows what it holds, cut to stay a legal name.
std::string copyNameFor(const fs::path& target)
{
    static constexpr std::string_view kSuffix = ".zt-old-";
    static constexpr std::size_t kRandom = 6;
    std::string name = target.filename().string();
    name.resize(utf8CutAt(name, NAME_MAX - kSuffix.size() - kRandom));
    name += kSuffix;
    name += randomChars(kRandom);
    return name;
}

// The records of in-place saves, one file each: a head line, the file's device and inode, then its path
// and the copy's, each ended by a NUL (a name may hold any other byte).
constexpr std::string_view kRecordHead = "zt in-place save\n";
constexpr std::size_t kMaxRecord = 64 * 1024;

fs::path journalFolder()
{
    return dataDir() / "cut-saves";
}

struct SaveRecordText {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    fs::path file;
    fs::path copy;
};

std::string recordText(const struct stat& file, const fs::path& path, const fs::path& copy)
{
    std::string text(kRecordHead);
    text += std::to_string(file.st_dev) + ' ' + std::to_string(file.st_ino) + '\n';
    text += path.string() + '\0';
    text += copy.string() + '\0';
    return text;
}

std::optional<SaveRecordText> parseRecord(std::string_view text)
{
    if (!text.starts_with(kRecordHead))
        return std::nullopt;
    text.remove_prefix(kRecordHead.size());
    SaveRecordText record;
    const char* const end = text.data() + text.size();
    const std::from_chars_result device = std::from_chars(text.data(), end, record.device);
    if (device.ec != std::errc() || device.ptr == end || *device.ptr != ' ')
        return std::nullopt;
    const std::from_chars_result inode = std::from_chars(device.ptr + 1, end, record.inode);
    if (inode.ec != std::errc() || inode.ptr == end || *inode.ptr != '\n')
        return std::nullopt;
    text.remove_prefix(std::size_t(inode.ptr + 1 - text.data()));
    const std::size_t fileEnd = text.find('\0');
    const std::size_t copyEnd = fileEnd == std::string_view::npos ? fileEnd : text.find('\0', fileEnd + 1);
    // A record a kill cut while it was written has no end: it names nothing yet.
    if (copyEnd == std::string_view::npos || copyEnd + 1 != text.size() || fileEnd == 0 || copyEnd == fileEnd + 1)
        return std::nullopt;
    record.file = std::string(text.substr(0, fileEnd));
    record.copy = std::string(text.substr(fileEnd + 1, copyEnd - fileEnd - 1));
    return record;
}

std::optional<SaveRecordText> readRecord(int fd)
{
    std::string text(kMaxRecord + 1, '\0');
    const ssize_t got = readFullyAt(fd, text.data(), text.size(), 0);
    if (got < 0 || std::size_t(got) > kMaxRecord)
        return std::nullopt;
    text.resize(std::size_t(got));
    return parseRecord(text);
}

// Whether the record is of the file `st` is: by its device and inode, or by its path where the
// device's number has changed since (a filesystem mounted anew).
bool isRecordOf(const SaveRecordText& record, const struct stat& st)
{
    if (record.device == std::uint64_t(st.st_dev) && record.inode == std::uint64_t(st.st_ino))
        return true;
    struct stat named {};
    return ::stat(record.file.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
}

// Whether the two files hold the same bytes.
bool sameContent(const fs::path& a, const fs::path& b)
{
    const UniqueFd one(::open(a.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const UniqueFd other(::open(b.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat oneSt {};
    struct stat otherSt {};
    if (!one.valid() || !other.valid() || ::fstat(one.get(), &oneSt) != 0 || ::fstat(other.get(), &otherSt) != 0
        || !S_ISREG(oneSt.st_mode) || !S_ISREG(otherSt.st_mode) || oneSt.st_size != otherSt.st_size)
        return false;
    std::vector<char> x(std::size_t(1) << 16);
    std::vector<char> y(x.size());
    for (off_t at = 0;; at += off_t(x.size())) {
        const ssize_t gotX = readFullyAt(one.get(), x.data(), x.size(), at);
        const ssize_t gotY = readFullyAt(other.get(), y.data(), y.size(), at);
        if (gotX < 0 || gotX != gotY || !std::equal(x.begin(), x.begin() + gotX, y.begin()))
            return false;
        if (std::size_t(gotX) < x.size())
            return true;
    }
}

// The record of an in-place save while it runs, locked by the saver: written and synced before the copy
// of the old content takes its name, so before a byte of the file changes, and removed once the save has
// ended. A data folder that takes no record leaves the save without one.
class SaveRecord {
public:
    SaveRecord(const struct stat& file, fs::path path) : file_(file), path_(std::move(path)) {}
    ~SaveRecord() { end(); }
    SaveRecord(const SaveRecord&) = delete;
    SaveRecord& operator=(const SaveRecord&) = delete;

    // The copy of the old content is about to take the name `copy`.
    void names(const fs::path& copy)
    {
        if (unavailable_)
            return;
        const std::string text = recordText(file_, path_, copy);
        if (text.size() > kMaxRecord) {
            // More than a reader takes: no record rather than one read as damaged.
            end();
            unavailable_ = true;
            return;
        }
        const bool created = !fd_.valid();
        if (created)
            create();
        if (!fd_.valid() || !writeFullyAt(fd_.get(), text.data(), text.size(), 0)
            || ::ftruncate(fd_.get(), off_t(text.size())) != 0 || ::fsync(fd_.get()) != 0) {
            end();
            unavailable_ = true;
            return;
        }
        if (created)
            syncFolder(record_.parent_path());
    }

    // The save has ended, whichever way.
    void end()
    {
        if (!fd_.valid())
            return;
        // Removed while locked: a reader never takes a record that goes for a cut one. The folder goes
        // with the last record, as it may be a folder the user works in.
        ::unlink(record_.c_str());
        fd_.reset();
        ::rmdir(record_.parent_path().c_str());
    }

private:
    void create()
    {
        const fs::path folder = journalFolder();
        const std::string key = std::to_string(file_.st_dev) + '-' + std::to_string(file_.st_ino) + '-';
        for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
            ::mkdir(folder.c_str(), 0700);
            record_ = folder / (key + randomChars(6));
            fd_ = UniqueFd(createLocked(record_, O_WRONLY, 0600));
            // ENOENT: the folder went with another save's last record meanwhile.
            if (!fd_.valid() && errno != EEXIST && errno != ENOENT)
                break;
        }
    }

    struct stat file_;
    fs::path path_;
    fs::path record_;
    UniqueFd fd_;
    bool unavailable_ = false;
};

}  // namespace

// Bytes an in-place save holds: the first MiB in memory, the rest in an unnamed file of the temporary
// folder, so that what a save holds does not grow with the file.
class InPlaceSave::Spill {
public:
    static constexpr std::size_t kHeld = std::size_t(1) << 20;

    // 0, or the error of a spill that no temporary folder takes.
    int append(const char* data, std::size_t size)
    {
        const std::size_t held = std::min(size, kHeld - head_.size());
        head_.append(data, held);
        data += held;
        size -= held;
        if (size > 0 && !file_.valid()) {
            if (const int error = moveOn(); error != 0)
                return error;
        }
        while (size > 0 && !writeFullyAt(file_.get(), data, size, off_t(fileSize_))) {
            const int error = errno;
            refusals_.emplace_back(folders_[next_ - 1], error);
            if (!isNoRoom(error))
                return error;
            if (const int moved = moveOn(); moved != 0)
                return moved;
        }
        fileSize_ += size;
        return 0;
    }

    std::uint64_t size() const { return head_.size() + fileSize_; }

    // Writes `count` bytes from `from` on to `fd` at `at`; false with errno set.
    bool writeTo(int fd, std::uint64_t from, std::uint64_t count, off_t at) const
    {
        if (from < head_.size()) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(count, head_.size() - from));
            if (!writeStep(fd, head_.data() + from, n, at))
                return false;
            from += n;
            count -= n;
            at += off_t(n);
        }
        return copyThrough(file_.get(), from - head_.size(), count, std::uint64_t(at), writeStepsTo(fd));
    }

private:
    // Moves what is spilled so far to a file in the next temporary folder that takes it all: 0, or the
    // error when none is left.
    int moveOn()
    {
        while (next_ < folders_.size()) {
            const fs::path& folder = folders_[next_++];
            UniqueFd fd(openUnnamedIn(folder));
            if (fd.valid() && (fileSize_ == 0 || copyBytes(file_.get(), fd.get(), fileSize_))) {
                file_ = std::move(fd);
                return 0;
            }
            const int error = errno;
            refusals_.emplace_back(folder, error);
        }
        return noFolderError(refusals_, "in the temporary folder");
    }

    std::string head_;
    std::vector<fs::path> folders_ = temporaryFolders();
    std::size_t next_ = 0;
    Refusals refusals_;
    UniqueFd file_;
    std::uint64_t fileSize_ = 0;
};

namespace {

// The old content of a file saved in place, kept in a named file until the new content is in place.
class OldCopy {
public:
    // Copies the first `size` bytes of `fd`, the file at `target`, beside it or else into a temporary
    // folder, the record naming it before it has its name: 0, or the error when no folder takes the copy.
    int make(int fd, std::uint64_t size, const fs::path& target, SaveRecord& record)
    {
        size_ = size;
        std::vector<fs::path> folders = temporaryFolders();
        folders.insert(folders.begin(), folderOf(target));
        Refusals refusals;
        for (const fs::path& folder : folders) {
            // Named in full: a box names it to a user who does not know the program's current folder.
            std::error_code unknown;
            const fs::path whole = fs::absolute(folder, unknown).lexically_normal();
            if (const int error = makeIn(unknown ? folder : whole, fd, target, record); error != 0) {
                refusals.emplace_back(folder, error);
                continue;
            }
            syncFolder(folder);
            return 0;
        }
        return noFolderError(refusals, "for a copy of the old content in");
    }

    // Writes the old content back over `fd`: false with errno set where that fails too.
    bool putBack(int fd) const
    {
        return copyThrough(file_.get(), 0, size_, 0, writeStepsTo(fd)) && truncateStep(fd, size_)
            && syncStep(fd);
    }

    // Once the file holds whole content again, the old or the new.
    void remove()
    {
        file_.reset();
        ::unlink(path_.c_str());
    }

    std::uint64_t size() const { return size_; }
    const fs::path& path() const { return path_; }

private:
    // The copy in `folder`: 0, or the errno. It takes the copy's name only once it holds the whole old
    // content, synced, so that no kill leaves less under that name: it is written unnamed and linked in,
    // or, on a filesystem without unnamed files (or with no way here to link one), written under a
    // temporary name and renamed, which a kill meanwhile leaves to the folder's next save.
    int makeIn(const fs::path& folder, int from, const fs::path& target, SaveRecord& record)
    {
        sweepTemporaries(folder);
        planned_ = folder / copyNameFor(target);
        record.names(planned_);
        UniqueFd unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!unnamed.valid() && !noUnnamedFiles(errno))
            return errno;
        if (unnamed.valid()) {
            if (!copyWhole(from, unnamed.get()))
                return errno;
            const int linked =
                name(folder, target, record, [&](const fs::path& copy) { return linkUnnamed(unnamed.get(), copy); });
            if (linked == 0)
                file_ = std::move(unnamed);
            if (linked != ENOENT && linked != EPERM)
                return linked;
        }
        fs::path temporary;
        UniqueFd named(createTemporaryIn(folder, O_RDWR, 0600, temporary));
        if (!named.valid())
            return errno;
        const int error = copyWhole(from, named.get())
            ? name(folder, target, record, [&](const fs::path& copy) { return renameKeeping(temporary, copy); })
            : errno;
        if (error != 0) {
            ::unlink(temporary.c_str());
            return error;
        }
        file_ = std::move(named);
        return 0;
    }

    // The old content in `to`, synced; false with errno set.
    bool copyWhole(int from, int to) const
    {
        return copyBytes(from, to, size_) && stepAllowed(InPlaceStep::Sync) && ::fsync(to) == 0;
    }

    // Gives the copy the planned name, or a fresh one in `folder` where that is taken, with `give`,
    // which fails with EEXIST where a name is taken: 0, or the errno. The record names each before.
    template <class Give>
    int name(const fs::path& folder, const fs::path& target, SaveRecord& record, const Give& give)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (attempt > 0) {
                planned_ = folder / copyNameFor(target);
                record.names(planned_);
            }
            if (const int error = give(planned_); error != EEXIST) {
                if (error == 0)
                    path_ = planned_;
                return error;
            }
        }
        return EEXIST;
    }

    UniqueFd file_;
    fs::path planned_;
    fs::path path_;
    std::uint64_t size_ = 0;
};

}  // namespace

InPlaceSave::InPlaceSave() : content_(std::make_unique<Spill>()) {}

InPlaceSave::~InPlaceSave() = default;

int InPlaceSave::append(const char* data, std::size_t size)
{
    return content_->append(data, size);
}

int InPlaceSave::commit(int fd, const fs::path& target)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    std::error_code unknown;
    const fs::path whole = fs::absolute(target, unknown).lexically_normal();
    SaveRecord record(st, unknown ? target : whole);
    OldCopy old;
    if (const int error = old.make(fd, std::uint64_t(st.st_size), target, record); error != 0)
        return error;
    const Spill& content = *content_;
    const std::uint64_t kept = std::min(old.size(), content.size());
    // The part past the old end first: where there is no room for it, no old byte has changed.
    const bool tailWritten =
        content.size() <= old.size() || content.writeTo(fd, kept, content.size() - kept, off_t(kept));
    if (tailWritten && content.writeTo(fd, 0, kept, 0) && truncateStep(fd, content.size()) && syncStep(fd)) {
        // The copy before the record, so that no kill leaves a copy that no record names.
        old.remove();
        record.end();
        return 0;
    }
    const int error = errno;
    const bool undone = tailWritten ? old.putBack(fd) : truncateStep(fd, old.size());
    if (!undone) {
        // The error names the copy: the record goes, as the user has been told.
        record.end();
        const std::string reason = errnoText(error) + ".\nThe file may be damaged. Its old content is kept in ";
        return ownCode(error, reason + old.path().string(), old.path());
    }
    old.remove();
    record.end();
    return error;
}

namespace {

// takeCutSave of the file found at `path`.
std::optional<fs::path> takeCutSaveAt(const fs::path& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    const fs::path journal = journalFolder();
    const UniqueFd folder(::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return std::nullopt;
    std::optional<fs::path> found;
    for (const std::string& name : namesIn(folder.get())) {
        // A record a live saver holds is of a save that runs, not of a cut one.
        const UniqueFd locked(name.starts_with('.') ? -1 : lockAbandoned(folder.get(), name.c_str()));
        if (!locked.valid())
            continue;
        const std::optional<SaveRecordText> record = readRecord(locked.get());
        struct stat copy {};
        if (!record || (::lstat(record->copy.c_str(), &copy) != 0 && errno == ENOENT)) {
            // Cut before the copy had its name, or after it went: the file is whole, nothing to say.
            ::unlinkat(folder.get(), name.c_str(), 0);
            continue;
        }
        if (found || !isRecordOf(*record, file))
            continue;
        ::unlinkat(folder.get(), name.c_str(), 0);
        // Cut before a byte of the file changed: the copy holds nothing the file does not.
        if (sameContent(path, record->copy)) {
            ::unlink(record->copy.c_str());
            continue;
        }
        found = record->copy;
    }
    ::rmdir(journal.c_str());  // with its last record, as a save's end removes it
    return found;
}

}  // namespace

std::optional<fs::path> takeCutSave(const fs::path& path)
{
    const std::optional<fs::path> found = findReadableFile(path);
    return found ? takeCutSaveAt(*found) : std::nullopt;
}

std::string cutSaveReason(const fs::path& copy)
{
    return "Its last save was cut off before it ended: it may hold part of its old content and part of the "
           "new. Its old content is kept in "
        + copy.string();
}

bool reportCutSave(const fs::path& path)
{
    const std::optional<fs::path> found = findReadableFile(path);
    const std::optional<fs::path> copy = found ? takeCutSaveAt(*found) : std::nullopt;
    if (!copy)
        return false;
    messageBox("The file " + pathWithFolder(found->string()) + " may be damaged.\n" + cutSaveReason(*copy) + ".",
               {}, MB_OK | MB_ICONWARNING);
    return true;
}

void setInPlaceFaultHook(std::function<int(InPlaceStep)> hook)
{
    faultHook<InPlaceStep>() = std::move(hook);
}

}  // namespace platform
