// Saving a file whole or not at all: the rename route, the temporary files of both routes and the
// errors of a save.
#include "platform/core/file_replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fd_write.h"
#include "platform/core/file_save_internal.h"
#include "platform/core/paths.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// The file a path names once its symbolic links are followed, so that a save through a link
// replaces the linked file and leaves the link itself alone. A missing file ends the walk: a dangling
// link is saved as the file it points to.
fs::path followLinks(const fs::path& path)
{
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[PATH_MAX];
        const ssize_t size = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (size < 0 || std::size_t(size) >= sizeof buffer)
            return current;
        const fs::path link(std::string(buffer, std::size_t(size)));
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return current;
}

constexpr std::string_view kTemporaryPrefix = ".zt-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandom = 10;

fs::path temporaryNameIn(const fs::path& folder)
{
    return folder / (std::string(kTemporaryPrefix) + randomChars(kTemporaryRandom) + std::string(kTemporarySuffix));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the locked file `fd` still has the name `name` in the folder open as `folderFd` (AT_FDCWD for
// a path): a sweep that found it before the lock was taken may have removed it.
bool stillNamed(int fd, int folderFd, const char* name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0
        && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
}

bool lockNow(int fd)
{
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Locks a file this saver has just made: false where another process holds its lock, a sweep that found
// it. On a filesystem that takes no lock it stays unlocked, and no sweep there takes it for a dead
// saver's either.
bool lockOwn(int fd)
{
    return lockNow(fd) || errno != EWOULDBLOCK;
}

// Codes of a save's own sit above every errno and carry the errno they stand on in their low bits, so
// that one whose words have been dropped from the table below still reads as that errno.
constexpr int kOwnCode = 0x40000000;
constexpr int kErrnoBits = 0xFFF;
constexpr int kKeptCodes = 64;

bool isOwnCode(int error)
{
    return error > 0 && (error & kOwnCode) != 0;
}

struct OwnCode {
    int code;
    std::string reason;
    fs::path keptCopy;
};

// The one code that is not a save's: a reader's, for a FIFO, a device or a socket named as a file.
constexpr int kNotRegularFileSlot = (kOwnCode >> 12) - 1;

std::mutex ownCodesMutex;
std::deque<OwnCode> ownCodes;
int lastOwnCode = 0;

std::optional<OwnCode> findOwnCode(int error)
{
    if (!isOwnCode(error))
        return std::nullopt;
    const std::lock_guard lock(ownCodesMutex);
    const auto found =
        std::find_if(ownCodes.begin(), ownCodes.end(), [&](const OwnCode& c) { return c.code == error; });
    return found == ownCodes.end() ? std::nullopt : std::optional(*found);
}

}  // namespace

std::string randomChars(std::size_t count)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{ std::random_device{}() };
    std::string chars(count, 'x');
    for (char& c : chars)
        c = kChars[random() % (sizeof kChars - 1)];
    return chars;
}

fs::path folderOf(const fs::path& file)
{
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size()
        || !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view chars = name.substr(kTemporaryPrefix.size(), kTemporaryRandom);
    return std::all_of(chars.begin(), chars.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

int createLocked(const fs::path& path, int access, mode_t mode)
{
    UniqueFd fd(::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd.valid())
        return -1;
    // Nobody else locks a file this new but a sweep that opened it meanwhile, which then removes it.
    if (!lockOwn(fd.get()) || !stillNamed(fd.get(), AT_FDCWD, path.c_str())) {
        errno = EEXIST;
        return -1;
    }
    return fd.release();
}

int createTemporaryIn(const fs::path& folder, int access, mode_t mode, fs::path& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameIn(folder);
        const int fd = createLocked(name, access, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int lockAbandoned(int folderFd, const char* name)
{
    struct stat st {};
    // Never a device, whose open may act, nor a FIFO, whose open may wait.
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return -1;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(::openat(folderFd, name, O_RDONLY | kFlags));
    if (!fd.valid() && errno == EACCES)
        fd = UniqueFd(::openat(folderFd, name, O_WRONLY | kFlags));  // a save of a file its owner may not read
    if (!fd.valid() || !lockNow(fd.get()) || !stillNamed(fd.get(), folderFd, name))
        return -1;
    return fd.release();
}

std::vector<std::string> namesIn(int folderFd)
{
    std::vector<std::string> names;
    UniqueFd listed(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    DIR* dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!dir)
        return names;
    listed.release();
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

void sweepTemporaries(const fs::path& folder)
{
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid())
        return;
    for (const std::string& name : namesIn(folderFd.get())) {
        if (!isTemporaryName(name))
            continue;
        // Removed while locked, so no saver can take it for its own meanwhile.
        const UniqueFd abandoned(lockAbandoned(folderFd.get(), name.c_str()));
        if (abandoned.valid())
            ::unlinkat(folderFd.get(), name.c_str(), 0);
    }
}

int linkUnnamed(int fd, const fs::path& path)
{
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return errno;
    // Kernels that let only a privileged user link a descriptor itself link it through /proc.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int renameKeeping(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A filesystem without the flag: a hard link fails just as well when the target exists.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR;
}

std::string errnoText(int error)
{
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::vector<fs::path> temporaryFolders()
{
    std::vector<fs::path> folders;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        folders.emplace_back(tmp);
    for (const char* folder : { "/var/tmp", "/tmp" }) {
        if (std::find(folders.begin(), folders.end(), fs::path(folder)) == folders.end())
            folders.emplace_back(folder);
    }
    return folders;
}

// The error of a save that found no folder for a file of its own, `what` ("in the temporary folder"):
// every folder with why it did not take the file, those of one reason together, as one folder's refusal
// (no permission in the saved file's own) says nothing of the others (a read-only or full disk). It
// stands on no room where a folder had none, which a user can make, else on the first folder's reason.
int noFolderError(const Refusals& refusals, const std::string& what)
{
    if (refusals.empty())
        return ENOENT;
    std::vector<std::pair<int, std::string>> reasons;  // each errno with its folders
    for (const auto& refusal : refusals) {
        const auto same = std::find_if(reasons.begin(), reasons.end(),
                                       [&](const auto& r) { return r.first == refusal.second; });
        if (same == reasons.end())
            reasons.emplace_back(refusal.second, refusal.first.string());
        else
            same->second += ", " + refusal.first.string();
    }
    std::string text;
    for (const auto& [error, folders] : reasons)
        text += text.empty() ? errnoText(error) + " " + what + " " + folders
                             : "; " + errnoText(error) + " in " + folders;
    const auto full =
        std::find_if(refusals.begin(), refusals.end(), [](const auto& r) { return isNoRoom(r.second); });
    return ownCode((full == refusals.end() ? refusals.front() : *full).second, text);
}

int ownCode(int error, std::string reason, fs::path keptCopy)
{
    const std::lock_guard lock(ownCodesMutex);
    lastOwnCode = lastOwnCode % (kNotRegularFileSlot - 1) + 1;
    const int code = kOwnCode | (lastOwnCode << 12) | (error & kErrnoBits);
    ownCodes.push_back({ code, std::move(reason), std::move(keptCopy) });
    if (ownCodes.size() > std::size_t(kKeptCodes))
        ownCodes.pop_front();
    return code;
}

ReplacingFile::ReplacingFile(const fs::path& path, ExistingFile existing, unsigned newMode, LinkAtPath link)
    : target_(link == LinkAtPath::SaveThrough ? followLinks(path) : path), existing_(existing)
{
    struct stat old {};
    const bool present = ::lstat(target_.c_str(), &old) == 0;
    if (present && existing_ == ExistingFile::Keep && S_ISLNK(old.st_mode)) {
        fail(EEXIST);
        return;
    }
    // A link left here is one to replace (or a dangling one to save through): no file to keep.
    const bool exists = present && !S_ISLNK(old.st_mode);
    if (exists && S_ISDIR(old.st_mode)) {
        fail(EISDIR);
        return;
    }
    if (exists && existing_ == ExistingFile::Keep) {
        fail(EEXIST);
        return;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or FIFO is no file to replace by renaming.
        fail(EINVAL);
        return;
    }
    if (exists) {
        // A file the user may not write is not theirs to replace, whatever the folder allows. A link put
        // here since the check above is not followed: it is not the file that was checked.
        existingFd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (existingFd_ < 0 && (errno == EACCES || errno == ETXTBSY)) {
            // Writable but not readable, or a running program, which no one may write but whoever may
            // write it may replace (the system checks the permission first): it can still be replaced,
            // only not written in place.
            notInPlace_ = errno;
            const UniqueFd writable(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
            if (!writable.valid() && errno != ETXTBSY) {
                fail(errno);
                return;
            }
        } else if (existingFd_ < 0) {
            fail(errno);
            return;
        }
        if (old.st_nlink > 1) {
            goInPlace();
            return;
        }
    }
    openTemporary(newMode);
    if (fd_ < 0) {
        // A folder that takes no new file from this user may still let them write the file itself.
        const bool refused = error_ == EACCES || error_ == EPERM;
        if (exists && refused) {
            error_ = 0;
            goInPlace();
        }
        return;
    }
    if (exists) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd_, uid_t(-1), old.st_gid);
        struct stat made {};
        if (::fstat(fd_, &made) != 0) {
            fail(errno);
            discard();
            return;
        }
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            // Renaming would give the file to this user: write it where it is instead.
            discard();
            goInPlace();
            return;
        }
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            fail(errno);
            discard();
        }
    }
}

void ReplacingFile::openTemporary(unsigned newMode)
{
    const fs::path folder = folderOf(target_);
    sweepTemporaries(folder);
    // Unnamed until the commit, where this process can link such a file: a kill before leaves nothing.
    // Locked before it has a name, so no sweep takes it for a dead saver's. The umask applies as it
    // does to any new file; an existing file's bits are copied after.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(newMode));
        if (fd_ >= 0)
            lockOwn(fd_);  // no other process can hold the lock of a file with no name
        if (fd_ < 0 && !noUnnamedFiles(errno)) {
            fail(errno);
            return;
        }
    }
    if (fd_ < 0)
        fd_ = createTemporaryIn(folder, O_WRONLY, mode_t(newMode), temp_);
    if (fd_ < 0) {
        fail(errno);
        temp_.clear();
        return;
    }
    lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lock_ < 0) {
        fail(errno);
        discard();
    }
}

void ReplacingFile::goInPlace()
{
    if (existingFd_ < 0 && notInPlace_ == ETXTBSY) {
        // "Text file busy" alone tells a user nothing; other names keep it from being replaced instead.
        fail(ownCode(ETXTBSY, errnoText(ETXTBSY) + ": it is a program that is running, which cannot be written"
                                  " while it runs. Close it and try again"));
        return;
    }
    if (existingFd_ < 0) {
        // Not readable: the old content could not be kept.
        fail(notInPlace_);
        return;
    }
    inPlace_ = std::make_unique<InPlaceSave>();
}

ReplacingFile::~ReplacingFile()
{
    discard();
    if (existingFd_ >= 0)
        ::close(existingFd_);
}

void ReplacingFile::fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
}

void ReplacingFile::discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Removed while still locked: a sweep never takes a name this saver is about to remove.
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    if (!isOpen()) {
        fail(EBADF);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    if (inPlace_) {
        if (const int error = inPlace_->append(bytes, size); error != 0) {
            fail(error);
            return false;
        }
        return true;
    }
    if (!writeFully(fd_, bytes, size)) {
        fail(errno);
        return false;
    }
    return true;
}

ssize_t ReplacingFile::cookieWrite(void* self, const char* data, std::size_t size)
{
    auto* file = static_cast<ReplacingFile*>(self);
    if (!file->write(data, size)) {
        errno = errnoOf(file->error_);
        return -1;
    }
    return ssize_t(size);
}

std::FILE* ReplacingFile::stream()
{
    if (!stream_ && isOpen()) {
        stream_ = ::fopencookie(this, "w", cookie_io_functions_t{ nullptr, &ReplacingFile::cookieWrite, nullptr, nullptr });
        if (!stream_)
            fail(errno);
    }
    return stream_;
}

int ReplacingFile::commit()
{
    if (committed_)
        return 0;
    if (stream_) {
        if (std::fflush(stream_) != 0 || std::ferror(stream_))
            fail(EIO);
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (inPlace_) {
        if (error_ == 0) {
            if (const int error = inPlace_->commit(existingFd_, target_); error != 0)
                fail(error);
        }
        if (error_ != 0)
            return error_;
        committed_ = true;
        return 0;
    }
    if (error_ == 0 && fd_ < 0)
        fail(EBADF);
    if (error_ == 0 && (!stepAllowed(ReplaceStep::Sync) || ::fsync(fd_) != 0))
        fail(errno);
    // Where it has no name yet, it takes the target's at once where the save keeps an existing file (a
    // link, unlike a rename, fails where there is one), else a temporary one to be renamed from.
    bool placed = false;
    if (error_ == 0 && temp_.empty()) {
        if (!stepAllowed(ReplaceStep::Name)) {
            fail(errno);
        } else if (existing_ == ExistingFile::Keep) {
            if (const int error = linkUnnamed(fd_, target_); error != 0)
                fail(error);
            else
                placed = true;
        } else {
            for (int attempt = 0; attempt < 100; ++attempt) {
                const fs::path name = temporaryNameIn(folderOf(target_));
                const int error = linkUnnamed(fd_, name);
                if (error == 0)
                    temp_ = name;
                if (error != EEXIST) {
                    if (error != 0)
                        fail(error);
                    break;
                }
            }
            if (error_ == 0 && temp_.empty())
                fail(EEXIST);
        }
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0)
            fail(errno);
        fd_ = -1;
    }
    if (error_ == 0 && !placed) {
        if (!stepAllowed(ReplaceStep::Rename)) {
            fail(errno);
        } else if (existing_ == ExistingFile::Keep) {
            if (const int error = renameKeeping(temp_, target_); error != 0)
                fail(error);
        } else if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            fail(errno);
        }
    }
    if (error_ != 0) {
        if (placed)
            ::unlink(target_.c_str());  // the new file this save made, not a file that was there
        discard();
        return error_;
    }
    committed_ = true;
    temp_.clear();
    discard();
    syncFolder(target_.parent_path());
    return 0;
}

int replaceFile(const fs::path& path, std::string_view bytes, ExistingFile existing, unsigned newMode)
{
    ReplacingFile file(path, existing, newMode);
    file.write(bytes);
    return file.commit();
}

int copyFileWhole(const fs::path& source, const fs::path& target, ExistingFile existing)
{
    const UniqueFd in(openReadableFd(source));
    if (!in.valid())
        return ENOENT;
    ReplacingFile out(target, existing);
    std::vector<char> chunk(std::size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(in.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A source that cannot be read to its end would make a cut copy.
        if (got < 0)
            return errno;
        if (got == 0)
            return out.commit();
        if (!out.write(chunk.data(), std::size_t(got)))
            return out.error();
    }
}

int notRegularFileError()
{
    return kOwnCode | (kNotRegularFileSlot << 12) | EINVAL;
}

std::string fileErrorText(int error)
{
    if (error == notRegularFileError())
        return "It is not a regular file";
    if (const auto own = findOwnCode(error))
        return own->reason;
    return errnoText(errnoOf(error));
}

int errnoOf(int error)
{
    return isOwnCode(error) ? error & kErrnoBits : error;
}

fs::path keptCopyOf(int error)
{
    const auto own = findOwnCode(error);
    return own ? own->keptCopy : fs::path();
}

void setReplaceFaultHook(std::function<int(ReplaceStep)> hook)
{
    faultHook<ReplaceStep>() = std::move(hook);
}

std::string withFileErrorText(const std::string& text, int error)
{
    return text + "\n" + fileErrorText(error) + ".";
}

std::string saveFailedText(const std::string& path, int error)
{
    return withFileErrorText("Cannot save the file " + path + ".", error);
}

std::string notFoundOrSaveFailedText(const std::string& notFoundText, const std::string& path, int error)
{
    if (errnoOf(error) == ENOENT || errnoOf(error) == ENOTDIR)
        return withFileErrorText(notFoundText, error);
    return saveFailedText(path, error);
}

}  // namespace platform
