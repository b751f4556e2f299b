// SfxPackage: writing and reading stream packages.
#include "stream/sfx_package.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fd_write.h"
#include "platform/core/file_replace.h"

namespace stream {

namespace {

// Building starts with AddFile, which fills the entries; write then copies the program, and
// AppendFiles adds the files' data, the table, the entry count and the marker before the commit.
// Reading goes the other way: ReadTable walks back from the end of the file to rebuild the same
// entries, and ExtractEntry copies one entry's bytes out. Both sides share entries_ and count_, so
// reading a table discards files added for a build. Data moves in pieces of kPiece bytes, and
// error_ holds the errno behind a failed step.
constexpr std::size_t kPiece = 1000;

// Owns a descriptor and closes it on every way out of a scope. Copying is disabled because two
// owners would close the same number twice; a negative value from a failed open is held but not
// closed.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Exactly `size` bytes at `position`, or false.
bool readAt(int fd, std::uint64_t position, void* data, std::size_t size)
{
    const ssize_t n = platform::readFullyAt(fd, data, size, static_cast<off_t>(position));
    if (n >= 0 && static_cast<std::size_t>(n) < size)
        errno = 0; // the file is shorter than it claims: no fault of the system's
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

bool putU32(platform::ReplacingFile& out, std::uint32_t v)
{
    // Lowest byte first whatever the machine's order: 0x12345678 is stored as 78 56 34 12, and
    // getU32 reverses it.
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return out.write(b, 4);
}

bool getU32(int fd, std::uint64_t position, std::uint32_t& v)
{
    std::uint8_t b[4];
    if (!readAt(fd, position, b, 4))
        return false;
    v = std::uint32_t{ b[0] } | (std::uint32_t{ b[1] } << 8) | (std::uint32_t{ b[2] } << 16) | (std::uint32_t{ b[3] } << 24);
    return true;
}

std::string withSlash(const std::string& folder)
{
    // The result is put straight in front of an entry name, so it must end in a slash; an empty
    // folder means the current one.
    if (folder.empty())
        return std::string("./");
    return folder.back() == '/' ? folder : std::string(folder).append(1, '/');
}

bool samePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // This also catches two links to one file, but fails when either path does not exist, as with
    // a new output. The canonical paths are compared then.
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

} // namespace

bool IsSafeEntryName(const std::string& name)
{
    // The backslash is refused as well, though it is an ordinary character in a Linux file name.
    // An entry name is joined to a folder when extracted, so it must not lead out of it.
    return !name.empty() && name.size() <= kSfxMaxNameLength && name != "." && name != ".."
        && name.find('/') == std::string::npos && name.find('\\') == std::string::npos
        && name.find('\0') == std::string::npos;
}

int SfxPackageEntry::SetFile(const std::string& path)
{
    struct stat st {};
    // Non-blocking: the type is checked on the open descriptor, and a FIFO must not stall the open.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // The table stores sizes in 32 bits, so a file of 4 GiB or more is refused.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFll)
        return 0;
    // Both slashes separate: "logs\a.bin" gives "a.bin". A path ending in a slash gives an empty
    // name, which the next check refuses.
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!IsSafeEntryName(name))
        return 0;
    // The fields change only after all checks have passed, so a failed call leaves the entry as it
    // was. The offset stays unset until AppendFiles places the data.
    size_ = static_cast<std::uint32_t>(st.st_size);
    path_ = path;
    name_ = std::move(name);
    return 1;
}

void SfxPackageEntry::Clear()
{
    size_ = 0;
    offset_ = 0;
    name_.clear();
    path_.clear();
}

void SfxPackage::Reset()
{
    for (SfxPackageEntry& e : entries_)
        e.Clear();
    // error_ and the program path survive a reset.
    count_ = 0;
    trailerSize_ = 0;
}

int SfxPackage::AddFile(const std::string& path)
{
    if (count_ >= kMaxEntries)
        return 0;
    // Filled on the side first, so a refused file takes no slot. Adding the same path twice gives
    // two entries.
    SfxPackageEntry entry;
    if (!entry.SetFile(path))
        return 0;
    entries_[static_cast<std::size_t>(count_++)] = std::move(entry);
    return 1;
}

std::string SfxPackage::programPath() const
{
    if (!programPath_.empty())
        return programPath_;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be resolved, its own path is returned, which can still be opened as the
    // program.
    return ec ? std::string("/proc/self/exe") : self.string();
}

int SfxPackage::AppendFiles(platform::ReplacingFile& out, std::uint64_t& position, const Callback& callback,
    void* user)
{
    // A write that fails leaves its reason in the file; a read's is in errno.
    const auto writeFailed = [&] {
        error_ = out.error();
        return kSfxWriteFailed;
    };
    std::uint8_t piece[kPiece];
    // On entry, position is the number of program bytes already written, which is where the first
    // file's data will start.
    for (int i = 0; i < count_; ++i) {
        SfxPackageEntry& e = entries_[static_cast<std::size_t>(i)];
        // The file is opened again here, but the size taken by SetFile still rules: bytes appended
        // since then are left out, and a file that has shrunk fails the build.
        const Fd in(::open(e.path_.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0) {
            error_ = errno;
            return kSfxInputFailed;
        }
        if (position > 0xFFFFFFFFull) {
            error_ = EFBIG; // past the offsets the table can hold
            return kSfxWriteFailed;
        }
        // The offset must be noted before the copy advances position; the table below is written
        // from it.
        e.offset_ = static_cast<std::uint32_t>(position);
        for (std::uint32_t done = 0; done < e.size_;) {
            const std::size_t n = std::min<std::size_t>(e.size_ - done, kPiece);
            if (!readAt(in.get(), done, piece, n)) {
                error_ = errno; // 0: the file became shorter than its entry says
                return kSfxInputFailed;
            }
            if (!out.write(piece, n))
                return writeFailed();
            done += static_cast<std::uint32_t>(n);
            position += n;
        }
        // The callback runs once the entry's data is written, but before the table and the commit,
        // so the build can still fail after it.
        if (callback)
            callback(e, user);
    }
    // Each record is offset, size, name, name length. The length comes last because the reader
    // moves backwards and needs it to find where the name starts. A name of 5 characters makes a
    // record of 4 + 4 + 5 + 4 = 17 bytes.
    for (int i = 0; i < count_; ++i) {
        const SfxPackageEntry& e = entries_[static_cast<std::size_t>(i)];
        if (!putU32(out, e.offset_) || !putU32(out, e.size_) || !out.write(e.name_)
            || !putU32(out, static_cast<std::uint32_t>(e.name_.size())))
            return writeFailed();
    }
    // These last 14 bytes, a 4-byte count and a 10-byte marker, have a fixed size, so the reader
    // can find them from the file's end alone.
    if (!putU32(out, static_cast<std::uint32_t>(count_)) || !out.write(kSfxMarker, kSfxMarkerSize))
        return writeFailed();
    return 1;
}

int SfxPackage::write(std::span<const std::uint8_t> program, const std::string& programFile,
    const std::string& output, const Callback& callback, void* user)
{
    error_ = 0;
    // Checked before the output is opened, since writing over an input would destroy the data
    // still to be copied. error_ stays 0 for this refusal.
    for (int i = 0; i < count_; ++i)
        if (samePath(entries_[static_cast<std::size_t>(i)].path_, output))
            return kSfxWriteFailed;
    if (!programFile.empty() && samePath(programFile, output))
        return kSfxWriteFailed;
    // Saved as every file of the system is: a package the user may not write is not replaced, and one
    // that a rename would change (owner, links, a folder that takes no new file) is written in place.
    // A new package is a program, so executable.
    platform::ReplacingFile out(output, platform::ExistingFile::Replace, 0755);
    if (!out.isOpen()) {
        error_ = out.error();
        return kSfxWriteFailed;
    }
    // Serves as both the read offset in the program and the write offset in the output; they are
    // equal because the program is copied to the very start.
    std::uint64_t position = 0;
    if (!programFile.empty()) {
        const Fd in(::open(programFile.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0) {
            error_ = errno;
            return kSfxCopyFailed;
        }
        std::uint8_t piece[kPiece];
        for (;;) {
            const ssize_t n = platform::readFullyAt(in.get(), piece, kPiece, static_cast<off_t>(position));
            if (n < 0) {
                error_ = errno;
                return kSfxCopyFailed;
            }
            if (!out.write(piece, static_cast<std::size_t>(n))) {
                error_ = out.error();
                return kSfxCopyFailed;
            }
            position += static_cast<std::uint64_t>(n);
            // A short piece marks the end. A program of 2000 bytes takes three reads, of 1000,
            // 1000 and 0 bytes.
            if (static_cast<std::size_t>(n) < kPiece)
                break; // the end of the program
        }
    } else {
        if (!out.write(program.data(), program.size())) {
            error_ = out.error();
            return kSfxWriteFailed;
        }
        position = program.size();
    }
    if (const int appended = AppendFiles(out, position, callback, user); appended != 1)
        return appended;
    // Commit comes after the program, data and table are all written; the failure returns above
    // skip it.
    if (const int error = out.commit(); error != 0) {
        error_ = error;
        return kSfxWriteFailed;
    }
    return kSfxSuccess;
}

int SfxPackage::BuildFromImage(std::span<const std::uint8_t> program, const std::string& output,
    const Callback& callback, void* user)
{
    // An empty package is refused here, before the output is touched; ReadTable would reject a
    // count of 0 as well.
    if (count_ < 1)
        return kSfxNoEntries;
    if (program.empty())
        return kSfxNoResource;
    return write(program, {}, output, callback, user);
}

int SfxPackage::BuildFromFile(const std::string& program, const std::string& output, const Callback& callback,
    void* user)
{
    if (count_ < 1)
        return kSfxNoEntries;
    return write({}, program, output, callback, user);
}

int SfxPackage::ReadTable(const std::string& package)
{
    // Clearing first means a failed read leaves no entries behind, not those of an earlier
    // package.
    Reset();
    const Fd fd(::open(package.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return kSfxOpenFailed;
    const auto end = static_cast<std::uint64_t>(st.st_size);
    char marker[kSfxMarkerSize];
    // The length test comes first, so the subtraction cannot wrap below zero on a tiny file.
    if (end < 14 || !readAt(fd.get(), end - kSfxMarkerSize, marker, kSfxMarkerSize)
        || std::memcmp(marker, kSfxMarker, kSfxMarkerSize) != 0)
        return kSfxNoMarker;
    // The distance from the file's end to the start of the field last located, here the count. It
    // grows as the walk goes towards the front.
    std::uint64_t back = 14;
    std::uint32_t count = 0;
    if (!getU32(fd.get(), end - back, count))
        return kSfxNoMarker;
    if (count == 0)
        return kSfxNoEntries;
    // The count is bounded before it is used as an index into the fixed array below.
    if (count > kMaxEntries)
        return kSfxNoMarker;
    // Records are decoded into a local array and moved to entries_ only when the whole table has
    // passed.
    std::array<SfxPackageEntry, kMaxEntries> read{};
    // The last record lies nearest the end, so it is read first, and its fields come in reverse
    // order: name length, name, size, offset.
    for (int i = static_cast<int>(count) - 1; i >= 0; --i) {
        SfxPackageEntry& e = read[static_cast<std::size_t>(i)];
        std::uint32_t nameLength = 0;
        // The bound is tested before back grows, so end - back cannot wrap round to a huge offset.
        if (back + 4 > end || !getU32(fd.get(), end - (back += 4), nameLength))
            return kSfxNoMarker;
        if (nameLength == 0 || nameLength > kSfxMaxNameLength || back + nameLength > end)
            return kSfxNoMarker;
        back += nameLength;
        e.name_.resize(nameLength);
        if (!readAt(fd.get(), end - back, e.name_.data(), nameLength) || !IsSafeEntryName(e.name_))
            return kSfxNoMarker;
        // The order of the two reads matters, as each one moves back by 4: the size lies behind
        // the offset.
        if (back + 8 > end || !getU32(fd.get(), end - (back += 4), e.size_) || !getU32(fd.get(), end - (back += 4), e.offset_))
            return kSfxNoMarker;
    }
    // Every entry's data lies before the table.
    const std::uint64_t tableStart = end - back;
    // The sum is taken in 64 bits; in 32 bits an offset of 0xFFFFFFFF and a size of 1 would wrap
    // to 0 and pass.
    for (std::uint32_t i = 0; i < count; ++i)
        if (std::uint64_t{ read[i].offset_ } + read[i].size_ > tableStart)
            return kSfxNoMarker;
    entries_ = std::move(read);
    count_ = static_cast<int>(count);
    // Table, count and marker together: one entry with a 5-character name gives 17 + 14 = 31.
    trailerSize_ = static_cast<std::uint32_t>(back);
    return kSfxSuccess;
}

int SfxPackage::ExtractEntry(int package, std::uint64_t packageSize, int index, const std::string& folder)
{
    const SfxPackageEntry& e = entries_[static_cast<std::size_t>(index)];
    // Checked again because the package was reopened after ReadTable and its size taken anew.
    if (!IsSafeEntryName(e.name_) || std::uint64_t{ e.offset_ } + e.size_ > packageSize)
        return kSfxWriteFailed;
    // Saved as every file of the system is, with one difference: a link planted under the name in a
    // shared folder is replaced, never written through.
    platform::ReplacingFile out(folder + e.name_, platform::ExistingFile::Replace, 0644, platform::LinkAtPath::Replace);
    if (!out.isOpen()) {
        error_ = out.error();
        return kSfxWriteFailed;
    }
    std::uint8_t piece[kPiece];
    std::uint64_t position = e.offset_;
    std::uint32_t left = e.size_;
    while (left > 0) {
        // The last piece is shorter: 2500 bytes go as 1000, 1000 and 500.
        const std::size_t n = std::min<std::size_t>(left, kPiece);
        if (!readAt(package, position, piece, n)) {
            error_ = errno;
            return kSfxWriteFailed;
        }
        if (!out.write(piece, n)) {
            error_ = out.error();
            return kSfxWriteFailed;
        }
        position += n;
        left -= static_cast<std::uint32_t>(n);
    }
    if (const int error = out.commit(); error != 0) {
        error_ = error;
        return kSfxWriteFailed;
    }
    return kSfxSuccess;
}

int SfxPackage::extract(int index, const std::string& folder, const std::string& suffix, bool rename)
{
    error_ = 0;
    const std::string dir = withSlash(folder);
    const std::string self = programPath();
    // The table is read afresh on each call, which replaces the entries, so the index can be
    // checked only afterwards.
    const int table = ReadTable(self);
    if (table != kSfxSuccess)
        return table;
    if (index < 0 || index >= count_)
        return kSfxInputFailed;
    const Fd package(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (package.get() < 0 || ::fstat(package.get(), &st) != 0) {
        error_ = errno;
        return kSfxInputFailed;
    }
    SfxPackageEntry& e = entries_[static_cast<std::size_t>(index)];
    if (rename) {
        // The joined name is checked, not the suffix alone, since it can exceed the length limit
        // or gain a slash.
        if (!IsSafeEntryName(e.name_ + suffix))
            return kSfxWriteFailed;
        // The new name stays in the entry until the next table read or reset, so GetEntryName and
        // RemoveExtracted use it too.
        e.name_ += suffix;
    }
    return ExtractEntry(package.get(), static_cast<std::uint64_t>(st.st_size), index, dir);
}

int SfxPackage::ExtractEntryTo(int index, const std::string& folder)
{
    return extract(index, folder, {}, false);
}

int SfxPackage::ExtractEntryAs(int index, const std::string& folder, const std::string& suffix)
{
    return extract(index, folder, suffix, true);
}

int SfxPackage::ExtractAll(const std::string& folder, const Callback& callback, void* user)
{
    error_ = 0;
    const std::string dir = withSlash(folder);
    const std::string self = programPath();
    const int table = ReadTable(self);
    if (table != kSfxSuccess)
        return table;
    const Fd package(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (package.get() < 0 || ::fstat(package.get(), &st) != 0) {
        error_ = errno;
        return kSfxInputFailed;
    }
    int result = kSfxSuccess;
    // Goes from the last entry to the first and carries on after a failure. The result is the
    // latest failure met, so with entries 5 and 2 failing it is that of entry 2; the callback
    // hears only of successes.
    for (int i = count_ - 1; i >= 0; --i) {
        const int r = ExtractEntry(package.get(), static_cast<std::uint64_t>(st.st_size), i, dir);
        if (r != kSfxSuccess)
            result = r;
        else if (callback)
            callback(entries_[static_cast<std::size_t>(i)], user);
    }
    return result;
}

std::string SfxPackage::GetEntryName(int index) const
{
    return index >= 0 && index < count_ ? entries_[static_cast<std::size_t>(index)].name_ : std::string();
}

int SfxPackage::RemoveExtracted(int index)
{
    const std::string name = GetEntryName(index);
    // An index out of range gives an empty name, which is refused here, so nothing is deleted. The
    // name has no folder part and is looked up in the current directory; the return value is 1
    // whether or not a file was removed.
    if (IsSafeEntryName(name))
        ::unlink(name.c_str());
    return 1;
}

} // namespace stream
