// Saving a file whole or not at all.
#include "platform/core/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A fresh name beside the target that no listing by extension picks up.
fs::path tempNameFor(const fs::path& target)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{ std::random_device{}() };
    std::string suffix(8, 'x');
    for (char& c : suffix)
        c = kChars[random() % (sizeof kChars - 1)];
    return target.parent_path() / ("." + target.filename().string() + "." + suffix + ".tmp");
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

void syncFolder(const fs::path& folder)
{
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

}  // namespace

ReplacingFile::ReplacingFile(const fs::path& path, ExistingFile existing, unsigned newMode)
    : target_(followLinks(path)), existing_(existing)
{
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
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
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = tempNameFor(target_);
        // The umask applies as it does to any new file; an existing file's bits are copied below.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(newMode));
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        fail(errno);
        temp_.clear();
        return;
    }
    if (exists) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd_, uid_t(-1), old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            fail(errno);
            discard();
        }
    }
}

ReplacingFile::~ReplacingFile()
{
    discard();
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
    if (fd_ < 0 || error_ != 0) {
        fail(EBADF);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(fd_, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            fail(wrote < 0 ? errno : EIO);
            return false;
        }
        bytes += wrote;
        size -= std::size_t(wrote);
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
    if (!stream_ && fd_ >= 0) {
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

}  // namespace platform
