// Saving a file whole or not at all.
#include "platform/core/file_replace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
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

// A fresh name beside the target that no listing by extension picks up. Its length does not depend on
// the target's, so a target with the longest legal name still saves.
fs::path tempNameFor(const fs::path& target)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{ std::random_device{}() };
    std::string suffix(10, 'x');
    for (char& c : suffix)
        c = kChars[random() % (sizeof kChars - 1)];
    return target.parent_path() / (".zt-" + suffix + ".tmp");
}

// An unnamed file for what an in-place save holds past its first MiB; the header says which folders
// and why. -1 with errno set (the first folder's reason) when none takes one.
int openSpillFile()
{
    std::vector<std::string> folders;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        folders.emplace_back(tmp);
    folders.emplace_back("/var/tmp");
    folders.emplace_back("/tmp");
    int firstError = 0;
    for (const std::string& folder : folders) {
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
            // A filesystem without unnamed files: a named one, gone from the folder at once.
            std::string name = folder + "/.zt-XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0)
                ::unlink(name.c_str());
        }
        if (fd >= 0)
            return fd;
        if (firstError == 0)
            firstError = errno;
    }
    errno = firstError;
    return -1;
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

// Bytes an in-place save holds: the first MiB in memory, the rest in an unnamed temporary file, so
// that what a save holds does not grow with the file.
class ReplacingFile::Spill {
public:
    static constexpr std::size_t kHeld = std::size_t(1) << 20;

    // False with errno set when the bytes past the first MiB cannot be kept (no folder, no room).
    bool append(const char* data, std::size_t size)
    {
        const std::size_t held = std::min(size, kHeld - head_.size());
        head_.append(data, held);
        data += held;
        size -= held;
        if (size == 0)
            return true;
        if (!file_.valid())
            file_.reset(openSpillFile());
        if (!file_.valid() || !writeFullyAt(file_.get(), data, size, off_t(fileSize_)))
            return false;
        fileSize_ += size;
        return true;
    }

    // Keeps the first `size` bytes of `fd`, fewer where it has shrunk meanwhile.
    bool takeFrom(int fd, std::uint64_t size)
    {
        std::vector<char> piece(std::size_t(std::min<std::uint64_t>(size, kHeld)));
        for (std::uint64_t offset = 0; offset < size;) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(size - offset, piece.size()));
            const ssize_t got = readFullyAt(fd, piece.data(), want, off_t(offset));
            if (got < 0 || !append(piece.data(), std::size_t(got)))
                return false;
            if (std::size_t(got) < want)
                break;
            offset += want;
        }
        return true;
    }

    std::uint64_t size() const { return head_.size() + fileSize_; }

    // Writes `count` bytes from `from` on to `fd` at `at`; false with errno set.
    bool writeTo(int fd, std::uint64_t from, std::uint64_t count, off_t at) const
    {
        if (from < head_.size()) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(count, head_.size() - from));
            if (!writeFullyAt(fd, head_.data() + from, n, at))
                return false;
            from += n;
            count -= n;
            at += off_t(n);
        }
        std::vector<char> piece(std::size_t(std::min<std::uint64_t>(count, kHeld)));
        while (count > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(count, piece.size()));
            const ssize_t got = readFullyAt(file_.get(), piece.data(), n, off_t(from - head_.size()));
            if (got >= 0 && std::size_t(got) < n)
                errno = EIO;  // the spill file lost bytes it was given
            if (got < 0 || std::size_t(got) < n || !writeFullyAt(fd, piece.data(), n, at))
                return false;
            from += n;
            count -= n;
            at += off_t(n);
        }
        return true;
    }

private:
    std::string head_;
    UniqueFd file_;
    std::uint64_t fileSize_ = 0;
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
        if (existingFd_ < 0 && errno == EACCES) {
            // Writable but not readable: it can still be replaced, only not written in place.
            const UniqueFd writable(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
            if (!writable.valid()) {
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
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = tempNameFor(target_);
        // The umask applies as it does to any new file; an existing file's bits are copied after.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(newMode));
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        fail(errno);
        temp_.clear();
    }
}

void ReplacingFile::goInPlace()
{
    if (existingFd_ < 0) {
        // Not readable: the old content could not be put back after a failed write.
        fail(EACCES);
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
        if (!content_->append(bytes, size)) {
            fail(errno);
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
        errno = file->error_;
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
    Spill old;
    if (::fstat(fd, &st) != 0 || !old.takeFrom(fd, std::uint64_t(st.st_size)))
        return errno;
    const Spill& content = *content_;
    const std::uint64_t kept = std::min(old.size(), content.size());
    // The part past the old end first: where there is no room for it, nothing of the old file changed.
    if (content.size() > old.size() && !content.writeTo(fd, kept, content.size() - kept, off_t(kept))) {
        const int error = errno;
        (void)::ftruncate(fd, off_t(old.size()));
        return error;
    }
    if (content.writeTo(fd, 0, kept, 0) && ::ftruncate(fd, off_t(content.size())) == 0 && ::fsync(fd) == 0)
        return 0;
    const int error = errno;
    // The old bytes go back over blocks the file already has, so this needs no new room.
    if (old.writeTo(fd, 0, old.size(), 0))
        (void)::ftruncate(fd, off_t(old.size()));
    (void)::fsync(fd);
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

std::string fileErrorText(int error)
{
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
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
    if (error == ENOENT || error == ENOTDIR)
        return withFileErrorText(notFoundText, error);
    return saveFailedText(path, error);
}

}  // namespace platform
