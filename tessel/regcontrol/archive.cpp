// Reader and writer of the class-library archive byte layout.
#include "tessel/regcontrol/archive.h"

#include <sys/stat.h>

namespace tessel {

// Decodes and encodes the archive's little-endian numbers, counted strings and length-prefixed
// blobs. On the reading side, composite reads go through readByte, readUInt32 and readBytes, which
// check the length with need() before touching the file and advance offset_ after a full read. The
// reader's first error blocks all later reads, so a caller may chain reads and test ok() at the
// end. The writer only appends to its byte vector, and its output can be read back by the matching
// read methods. Reading needs a regular file, because remaining() rests on the size taken here.
ArchiveReader::ArchiveReader(std::FILE* file) : file_(file)
{
    struct stat st {};
    if (!file_ || ::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "not a readable file";
        return;
    }
    const long pos = std::ftell(file_);
    offset_ = pos > 0 ? static_cast<std::uint64_t>(pos) : 0;
    size_ = static_cast<std::uint64_t>(st.st_size);
}

// Keeps the first message, since later failures are usually its consequences, and returns false so
// callers can write "return fail(...)".
bool ArchiveReader::fail(const std::string& what)
{
    if (error_.empty())
        error_ = what;
    return false;
}

bool ArchiveReader::need(std::uint64_t length, const char* what)
{
    if (!ok())
        return false;
    // Compares against what is left instead of adding to offset_, so a huge length cannot wrap
    // round and pass.
    if (length > remaining())
        return fail(std::string("the file ends early (") + what + ")");
    return true;
}

bool ArchiveReader::readBytes(void* data, std::size_t length)
{
    if (!need(length, "data"))
        return false;
    // A zero length skips fread, so an empty vector's null data pointer is acceptable. On a short
    // read offset_ stays behind the file position, which does no harm because the error stops
    // further reads.
    if (length && std::fread(data, 1, length, file_) != length)
        return fail("read error");
    offset_ += length;
    return true;
}

bool ArchiveReader::readInt32(std::int32_t& value)
{
    std::uint32_t raw = 0;
    if (!readUInt32(raw))
        return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool ArchiveReader::readUInt32(std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!need(4, "number") || !readBytes(b, 4))
        return false;
    // The top byte is widened to unsigned before its shift; as a promoted int, a value of 0x80 or
    // more would be shifted into the sign bit. Bytes 78 56 34 12 give 0x12345678.
    value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool ArchiveReader::readByte(std::uint8_t& value)
{
    return need(1, "byte") && readBytes(&value, 1);
}

namespace {

// Encodes one code point in one to four bytes; surrogates must already be combined or replaced by
// the caller.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Tries the one-byte, 16-bit and 32-bit forms in turn: 05 gives 5, and FF 2C 01 gives 300. When
// the wide marker is met, length is left untouched and the real count is still to be read.
bool ArchiveReader::readCount(std::uint64_t& length, bool& wideMarker)
{
    wideMarker = false;
    std::uint8_t b8 = 0;
    if (!readByte(b8))
        return false;
    if (b8 != 0xFF) {
        length = b8;
        return true;
    }
    std::uint8_t b[2];
    if (!readBytes(b, 2))
        return false;
    const std::uint32_t b16 = b[0] | (b[1] << 8);
    if (b16 == 0xFFFE) {
        wideMarker = true;
        return true;
    }
    if (b16 != 0xFFFF) {
        length = b16;
        return true;
    }
    std::uint32_t b32 = 0;
    if (!readUInt32(b32))
        return false;
    length = b32;
    return true;
}

bool ArchiveReader::readString(std::string& value)
{
    value.clear();
    bool wide = false;
    bool marker = false;
    std::uint64_t length = 0;
    if (!readCount(length, wide))
        return false;
    // A wide string's length follows its marker in the same counted form.
    if (wide && !readCount(length, marker))
        return false;
    if (marker)
        return fail("a string has two wide markers");
    if (length > kMaxStringLength)
        return fail("a string of " + std::to_string(length) + " characters is longer than any name");
    // The length cap above keeps this doubling small, and both checks come before any allocation,
    // so a damaged count cannot demand a huge buffer.
    const std::uint64_t bytes = wide ? length * 2 : length;
    if (bytes > remaining())
        return fail("a string is longer than the rest of the file");
    if (!wide) {
        value.resize(length);
        return readBytes(value.data(), length);
    }
    std::vector<std::uint8_t> raw(bytes);
    if (!readBytes(raw.data(), bytes))
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t cu = raw[2 * i] | (raw[2 * i + 1] << 8);
        if (cu >= 0xD800 && cu < 0xDC00 && i + 1 < length) {
            const std::uint32_t lo = raw[2 * i + 2] | (raw[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // A high and low surrogate pair makes one code point: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. The extra increment skips the low half.
                appendUtf8(value, 0x10000 + ((cu - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner has no valid UTF-8 form and becomes a question mark.
        appendUtf8(value, cu >= 0xD800 && cu < 0xE000 ? '?' : cu);
    }
    return true;
}

bool ArchiveReader::readBlob(std::vector<std::uint8_t>& data, std::int32_t maxLength)
{
    std::int32_t length = 0;
    if (!readInt32(length))
        return false;
    // The sign is tested first because the cast to unsigned below would turn a negative length
    // into an enormous one.
    if (length < 0)
        return fail("a blob has a negative length (" + std::to_string(length) + ")");
    if (length > maxLength)
        return fail("a blob of " + std::to_string(length) + " bytes exceeds " + std::to_string(maxLength));
    if (static_cast<std::uint64_t>(length) > remaining())
        return fail("a blob is longer than the rest of the file");
    data.resize(static_cast<std::size_t>(length));
    return readBytes(data.data(), data.size());
}

void ArchiveWriter::writeInt32(std::int32_t value)
{
    writeUInt32(static_cast<std::uint32_t>(value));
}

void ArchiveWriter::writeUInt32(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void ArchiveWriter::writeByte(std::uint8_t value)
{
    bytes_.push_back(value);
}

void ArchiveWriter::writeBytes(const void* data, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + length);
}

// The count is in bytes and the wide marker is never written, so UTF-8 text goes out as it is.
void ArchiveWriter::writeString(const std::string& value)
{
    const std::size_t n = value.size();
    if (n < 0xFF) {
        // 254 is the longest one-byte count, as 0xFF introduces the longer forms.
        writeByte(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        // A length of 0xFFFE must take the 32-bit form below, because readCount would take it for
        // the wide marker.
        writeByte(0xFF);
        writeByte(static_cast<std::uint8_t>(n));
        writeByte(static_cast<std::uint8_t>(n >> 8));
    } else {
        writeByte(0xFF);
        writeByte(0xFF);
        writeByte(0xFF);
        writeUInt32(static_cast<std::uint32_t>(n));
    }
    writeBytes(value.data(), n);
}

void ArchiveWriter::writeBlob(const std::vector<std::uint8_t>& data)
{
    writeInt32(static_cast<std::int32_t>(data.size()));
    writeBytes(data.data(), data.size());
}

void ArchiveWriter::writeBlob(const std::string& text)
{
    writeInt32(static_cast<std::int32_t>(text.size()));
    writeBytes(text.data(), text.size());
}

}  // namespace tessel
