// The blob side file "TempDB.ztx".
#include "tessel/regcontrol/blob_side_file.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/fd_write.h"

namespace tessel {
namespace fs = std::filesystem;

// Collects blobs in a temporary file and hands out a position and length for each, by which they
// are read back. create() opens the file, append() extends it and commit() renames it to its final
// name. Reads use the descriptor, not the name, so they work before and after the commit. The
// object owns the descriptor, and destroying it uncommitted also deletes the temporary file.
BlobSideFile::BlobSideFile(fs::path path, fs::path temp, int fd)
    : path_(std::move(path)), temp_(std::move(temp)), fd_(fd)
{
}

std::unique_ptr<BlobSideFile> BlobSideFile::create(const fs::path& path, std::string* error, int* errorCode)
{
    // The temporary name extends the final path, so both lie in one folder and the later rename
    // stays within it. mkstemp replaces the X characters in place, leaving the real name in
    // pattern.
    std::string pattern = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        // errno is saved at once, since building the message may change it.
        const int failed = errno;
        if (error)
            *error = "cannot create '" + path.string() + "': " + std::strerror(failed);
        if (errorCode)
            *errorCode = failed;
        return nullptr;
    }
    return std::unique_ptr<BlobSideFile>(new BlobSideFile(path, pattern, fd));
}

BlobSideFile::~BlobSideFile()
{
    if (!committed_)
        ::unlink(temp_.c_str());
    ::close(fd_);
}

bool BlobSideFile::append(const std::vector<std::uint8_t>& data, BlobRef& ref, std::string* error)
{
    // Positions are 32-bit in the tables.
    if (size_ + static_cast<std::int64_t>(data.size()) > std::numeric_limits<std::int32_t>::max()) {
        if (error)
            *error = "the blobs of the database exceed 2 GiB";
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        // Writing may take several rounds, each continuing at size_ + done. size_ moves only after
        // the last one, so the next append overwrites whatever a failed one left.
        const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, size_ + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = "cannot write '" + path_.string() + "': " + std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Blobs of 10 and then 5 bytes get positions 0 and 10 and leave size_ at 15.
    ref.position = static_cast<std::int32_t>(size_);
    ref.length = static_cast<std::int32_t>(data.size());
    size_ += static_cast<std::int64_t>(data.size());
    return true;
}

bool BlobSideFile::commit(std::string* error, int* errorCode)
{
    if (committed_)
        return true;
    // The rename replaces a file already at that path, and fd_ keeps referring to the same data.
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int failed = errno;
        if (error)
            *error = "cannot create '" + path_.string() + "': " + std::strerror(failed);
        if (errorCode)
            *errorCode = failed;
        return false;
    }
    committed_ = true;
    return true;
}

bool BlobSideFile::read(const BlobRef& ref, std::vector<std::uint8_t>& data, std::int32_t maxLength) const
{
    data.clear();
    // The sum is taken in 64 bits so it cannot overflow. With size_ 15, position 10 and length 5
    // pass, while length 6 is refused.
    if (ref.length < 0 || ref.position < 0 || ref.length > maxLength ||
        static_cast<std::int64_t>(ref.position) + ref.length > size_)
        return false;
    data.resize(static_cast<std::size_t>(ref.length));
    if (platform::readFullyAt(fd_, data.data(), data.size(), ref.position) != static_cast<ssize_t>(data.size())) {
        data.clear();
        return false;
    }
    return true;
}

}  // namespace tessel
