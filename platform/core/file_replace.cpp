// Saving a file whole or not at all.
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fd_write.h"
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

// `count` characters of a name no other save picks at the same time.
std::string randomChars(std::size_t count)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{ std::random_device{}() };
    std::string chars(count, 'x');
    for (char& c : chars)
        c = kChars[random() % (sizeof kChars - 1)];
    return chars;
}

// A fresh name beside the target that no listing by extension picks up. Its length does not depend on
// the target's, so a target with the longest legal name still saves.
fs::path tempNameFor(const fs::path& target)
{
    return target.parent_path() / (".zt-" + randomChars(10) + ".tmp");
}

// A new file beside `target` under a fresh name, which it sets, opened with `access`: the descriptor, or
// -1 with errno set.
int createBeside(const fs::path& target, int access, mode_t mode, fs::path& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tempNameFor(target);
        const int fd = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::function<int(InPlaceStep)>& faultHook()
{
    static std::function<int(InPlaceStep)> hook;
    return hook;
}

// False with errno set where the test's hook fails the step.
bool stepAllowed(InPlaceStep step)
{
    const auto& hook = faultHook();
    if (const int error = hook ? hook(step) : 0; error != 0) {
        errno = error;
        return false;
    }
    return true;
}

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

int ownCode(int error, std::string reason, fs::path keptCopy = {})
{
    const std::lock_guard lock(ownCodesMutex);
    lastOwnCode = lastOwnCode % (kNotRegularFileSlot - 1) + 1;
    const int code = kOwnCode | (lastOwnCode << 12) | (error & kErrnoBits);
    ownCodes.push_back({ code, std::move(reason), std::move(keptCopy) });
    if (ownCodes.size() > std::size_t(kKeptCodes))
        ownCodes.pop_front();
    return code;
}

std::optional<OwnCode> findOwnCode(int error)
{
    if (!isOwnCode(error))
        return std::nullopt;
    const std::lock_guard lock(ownCodesMutex);
    const auto found =
        std::find_if(ownCodes.begin(), ownCodes.end(), [&](const OwnCode& c) { return c.code == error; });
    return found == ownCodes.end() ? std::nullopt : std::optional(*found);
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

// The folders a save tried for a file of its own, each with why it did not take it.
using Refusals = std::vector<std::pair<fs::path, int>>;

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

// Whether open() refused an unnamed file because the filesystem (or the kernel) has none.
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR;
}

// An unnamed file in `folder`, for what an in-place save holds past its first MiB; -1 with errno set.
int openUnnamedIn(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && noUnnamedFiles(errno)) {
        // A filesystem without unnamed files: a named one, gone from the folder at once.
        std::string name = (folder / ".zt-XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    return fd;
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

// A fresh name for the copy of `target`'s old content: the target's name first, so that a user who finds
// it knows what it holds, cut to stay a legal name.
std::string copyNameFor(const fs::path& target)
{
    static constexpr std::string_view kSuffix = ".zt-old-";
    static constexpr std::size_t kRandom = 6;
    std::string name = target.filename().string();
    std::size_t keep = std::min<std::size_t>(name.size(), NAME_MAX - kSuffix.size() - kRandom);
    // Not inside a UTF-8 sequence.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    name.resize(keep);
    name += kSuffix;
    name += randomChars(kRandom);
    return name;
}

// Gives the unnamed file `fd` the name `path` where no file has it: 0, or the errno.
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

}  // namespace

// Bytes an in-place save holds: the first MiB in memory, the rest in an unnamed file of the temporary
// folder, so that what a save holds does not grow with the file.
class ReplacingFile::Spill {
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

// The old content of a file saved in place, kept in a named file until the new content is in place.
class ReplacingFile::OldCopy {
public:
    // Copies the first `size` bytes of `fd`, the file at `target`, beside it or else into a temporary
    // folder: 0, or the error when no folder takes the copy.
    int make(int fd, std::uint64_t size, const fs::path& target)
    {
        size_ = size;
        std::vector<fs::path> folders = temporaryFolders();
        folders.insert(folders.begin(), target.parent_path().empty() ? fs::path(".") : target.parent_path());
        Refusals refusals;
        for (const fs::path& folder : folders) {
            // Named in full: a box names it to a user who does not know the program's current folder.
            std::error_code unknown;
            const fs::path whole = fs::absolute(folder, unknown).lexically_normal();
            if (const int error = makeIn(unknown ? folder : whole, fd, target); error != 0) {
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
    // temporary name and renamed, which a kill meanwhile leaves behind.
    int makeIn(const fs::path& folder, int from, const fs::path& target)
    {
        UniqueFd unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!unnamed.valid() && !noUnnamedFiles(errno))
            return errno;
        if (unnamed.valid()) {
            if (!copyWhole(from, unnamed.get()))
                return errno;
            const int linked =
                name(folder, target, [&](const fs::path& copy) { return linkUnnamed(unnamed.get(), copy); });
            if (linked == 0)
                file_ = std::move(unnamed);
            if (linked != ENOENT && linked != EPERM)
                return linked;
        }
        fs::path temporary;
        UniqueFd named(createBeside(folder / copyNameFor(target), O_RDWR, 0600, temporary));
        if (!named.valid())
            return errno;
        const int error = copyWhole(from, named.get())
            ? name(folder, target, [&](const fs::path& copy) { return renameKeeping(temporary, copy); })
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

    // Gives the copy a fresh name in `folder` with `give`, which fails with EEXIST where the name is
    // taken: 0, or the errno.
    template <class Give>
    int name(const fs::path& folder, const fs::path& target, const Give& give)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path copy = folder / copyNameFor(target);
            if (const int error = give(copy); error != EEXIST) {
                if (error == 0)
                    path_ = copy;
                return error;
            }
        }
        return EEXIST;
    }

    UniqueFd file_;
    fs::path path_;
    std::uint64_t size_ = 0;
};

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
    // The umask applies as it does to any new file; an existing file's bits are copied after.
    fd_ = createBeside(target_, O_WRONLY, mode_t(newMode), temp_);
    if (fd_ < 0) {
        fail(errno);
        temp_.clear();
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
    inPlace_ = true;
    content_ = std::make_unique<Spill>();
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
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    if (!isOpen()) {
        fail(EBADF);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    if (inPlace_) {
        if (const int error = content_->append(bytes, size); error != 0) {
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

int ReplacingFile::writeInPlace()
{
    const int fd = existingFd_;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    OldCopy old;
    if (const int error = old.make(fd, std::uint64_t(st.st_size), target_); error != 0)
        return error;
    const Spill& content = *content_;
    const std::uint64_t kept = std::min(old.size(), content.size());
    // The part past the old end first: where there is no room for it, no old byte has changed.
    const bool tailWritten =
        content.size() <= old.size() || content.writeTo(fd, kept, content.size() - kept, off_t(kept));
    if (tailWritten && content.writeTo(fd, 0, kept, 0) && truncateStep(fd, content.size()) && syncStep(fd)) {
        old.remove();
        return 0;
    }
    const int error = errno;
    const bool undone = tailWritten ? old.putBack(fd) : truncateStep(fd, old.size());
    if (!undone) {
        const std::string reason = errnoText(error) + ".\nThe file may be damaged. Its old content is kept in ";
        return ownCode(error, reason + old.path().string(), old.path());
    }
    old.remove();
    return error;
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
            if (const int error = writeInPlace(); error != 0)
                fail(error);
        }
        if (error_ != 0)
            return error_;
        committed_ = true;
        return 0;
    }
    if (error_ == 0 && fd_ < 0)
        fail(EBADF);
    if (error_ == 0 && ::fsync(fd_) != 0)
        fail(errno);
    if (fd_ >= 0) {
        if (::close(fd_) != 0)
            fail(errno);
        fd_ = -1;
    }
    if (error_ == 0) {
        if (existing_ == ExistingFile::Keep) {
            if (const int error = renameKeeping(temp_, target_); error != 0)
                fail(error);
        } else if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            fail(errno);
        }
    }
    if (error_ != 0) {
        discard();
        return error_;
    }
    committed_ = true;
    temp_.clear();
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

void setInPlaceFaultHook(std::function<int(InPlaceStep)> hook)
{
    faultHook() = std::move(hook);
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
