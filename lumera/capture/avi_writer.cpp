// The RIFF AVI writer.
#include "lumera/capture/avi_writer.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace lumera {

namespace {

// Positions of the fields patched at the end.
constexpr std::uint64_t kRiffSizeAt = 4;
// Counted from the start of the file: 12 bytes of RIFF header, 12 of the hdrl list header, 8 of
// the avih chunk header and four 4-byte fields make 48. open() must keep this layout, since
// close() patches by position.
constexpr std::uint64_t kTotalFramesAt = 48;
constexpr std::uint64_t kStreamLengthAt = 140;
constexpr std::uint64_t kMoviSizeAt = 216;
constexpr std::uint64_t kMoviListAt = 220; // the "movi" tag, from which index offsets count
constexpr std::uint64_t kHeaderBytes = 224;

void put16(std::string& s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

// Shifts put the low byte first, as RIFF needs, whatever the byte order of the machine.
void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

void tag(std::string& s, const char* fourcc)
{
    s.append(fourcc, 4);
}

// Gives a value whose bytes lie low byte first in memory, so that close() can pass its address
// straight to writeAt().
std::uint32_t le32(std::uint32_t v)
{
    std::uint32_t out = 0;
    auto* b = reinterpret_cast<std::uint8_t*>(&out);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return out;
}

} // namespace

AviWriter::~AviWriter()
{
    close();
}

// Must follow the failed call directly, before another call can change errno. It returns false so
// that callers can return its result.
bool AviWriter::fail()
{
    error_ = std::strerror(errno);
    return false;
}

// pwrite may take only part of the data, so the loop goes on from where it stopped and repeats a
// call broken off by a signal.
bool AviWriter::writeAt(std::uint64_t position, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 does not set errno, so a reason is supplied for the error text.
            if (n == 0)
                errno = ENOSPC;
            return fail();
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        position += static_cast<std::uint64_t>(n);
    }
    return true;
}

// size_ moves on only when all bytes are written; after a failure it still marks the end of the
// last complete append.
bool AviWriter::append(const void* data, std::size_t size)
{
    if (!writeAt(size_, data, size))
        return false;
    size_ += size;
    return true;
}

bool AviWriter::open(const std::string& path, int width, int height, int rate, std::uint64_t maxFileBytes,
    FileCreation creation)
{
    close();
    error_.clear();
    if (width <= 0 || height <= 0 || rate <= 0) {
        error_ = "no frame size";
        return false;
    }
    // Rounds each row up to a multiple of 4: a width of 5 has 15 bytes of pixels and a stride of
    // 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{ 3 };
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
    if (bytes > maxFileBytes) {
        error_ = "frame too large";
        return false;
    }
    fd_ = ::open(path.c_str(), creationFlags(creation), 0644);
    if (fd_ < 0)
        return fail();
    frameBytes_ = static_cast<std::uint32_t>(bytes);
    maxBytes_ = maxFileBytes;
    frames_ = 0;
    size_ = 0;
    index_.clear();

    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    std::string s;
    tag(s, "RIFF");
    // The zeros for this size, both frame counts and the movi size hold the place until close()
    // knows the values.
    put32(s, 0);
    tag(s, "AVI ");
    tag(s, "LIST");
    // The hdrl list from its tag at byte 20 up to the movi list at byte 212; the strl size of 116
    // likewise runs from byte 96 to 212.
    put32(s, 192);
    tag(s, "hdrl");
    tag(s, "avih");
    put32(s, 56);
    // Microseconds for each frame: a rate of 30 gives 33333.
    put32(s, 1000000 / static_cast<std::uint32_t>(rate));
    put32(s, frameBytes_ * static_cast<std::uint32_t>(rate));
    put32(s, 0);
    put32(s, 0x10); // has an index
    put32(s, 0); // total frames
    put32(s, 0);
    put32(s, 1);
    put32(s, frameBytes_);
    put32(s, w);
    put32(s, h);
    for (int i = 0; i < 4; ++i)
        put32(s, 0);
    tag(s, "LIST");
    put32(s, 116);
    tag(s, "strl");
    tag(s, "strh");
    put32(s, 56);
    tag(s, "vids");
    put32(s, 0); // no handler: uncompressed frames
    put32(s, 0);
    put16(s, 0);
    put16(s, 0);
    put32(s, 0);
    put32(s, 1); // scale
    put32(s, static_cast<std::uint32_t>(rate));
    put32(s, 0);
    put32(s, 0); // length in frames
    put32(s, frameBytes_);
    put32(s, 0xFFFFFFFF);
    put32(s, 0);
    put16(s, 0);
    put16(s, 0);
    put16(s, static_cast<std::uint16_t>(w));
    put16(s, static_cast<std::uint16_t>(h));
    tag(s, "strf");
    put32(s, 40);
    put32(s, 40);
    put32(s, w);
    // A positive height marks the rows as running from the bottom up.
    put32(s, h);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, frameBytes_);
    for (int i = 0; i < 4; ++i)
        put32(s, 0);
    tag(s, "LIST");
    put32(s, 4);
    tag(s, "movi");
    // The length check stops a header that has grown or shrunk, whose patched fields could no
    // longer be where close() writes them.
    if (s.size() != kHeaderBytes || !append(s.data(), s.size())) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

AviWriter::Result AviWriter::writeFrame(const std::uint8_t* frame)
{
    if (fd_ < 0)
        return Result::Failed;
    // Counts the chunk header, the frame, the index header and 16 index bytes for each frame
    // including this one. A first frame of 100 bytes needs 224 + 8 + 100 + 8 + 16 = 356.
    const std::uint64_t after = size_ + 8 + frameBytes_ + 8 + 16 * (std::uint64_t{ frames_ } + 1);
    if (after > maxBytes_)
        return Result::Full;
    std::string chunk;
    tag(chunk, "00db");
    put32(chunk, frameBytes_);
    const std::uint64_t at = size_;
    if (!append(chunk.data(), chunk.size()) || !append(frame, frameBytes_)) {
        // A partly written frame is cut off again, so the file stays whole up to the last frame.
        size_ = at;
        (void)::ftruncate(fd_, static_cast<off_t>(at));
        return Result::Failed;
    }
    tag(index_, "00db");
    put32(index_, 0x10); // key frame
    // The offset of the chunk header from the movi tag: the first frame starts at byte 224, so its
    // entry says 4.
    put32(index_, static_cast<std::uint32_t>(at - kMoviListAt));
    put32(index_, frameBytes_);
    ++frames_;
    return Result::Written;
}

// Does nothing and gives true when no file is open, so the destructor may run it after an explicit
// close.
bool AviWriter::close()
{
    if (fd_ < 0)
        return true;
    // Taken before the index is appended, because the movi size must not include it.
    const std::uint64_t moviEnd = size_;
    std::string idx;
    tag(idx, "idx1");
    put32(idx, static_cast<std::uint32_t>(index_.size()));
    idx += index_;
    bool ok = append(idx.data(), idx.size());
    const std::uint32_t riff = le32(static_cast<std::uint32_t>(size_ - 8));
    const std::uint32_t movi = le32(static_cast<std::uint32_t>(moviEnd - kMoviListAt));
    const std::uint32_t frames = le32(frames_);
    ok = ok && writeAt(kRiffSizeAt, &riff, 4) && writeAt(kTotalFramesAt, &frames, 4)
        && writeAt(kStreamLengthAt, &frames, 4) && writeAt(kMoviSizeAt, &movi, 4);
    // A failing close is reported only if nothing failed before, which keeps the first error text.
    if (::close(fd_) != 0 && ok)
        ok = fail();
    fd_ = -1;
    return ok;
}

} // namespace lumera
