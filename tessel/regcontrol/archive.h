// Reader and writer of the class-library archive byte layout (ints, bytes, counted strings, blobs).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tessel {

// Reads an archive from an open file. Every outside count and length is checked against the bytes
// left in the file; the first fault sticks: later reads fail too and error() says what went wrong.
class ArchiveReader {
public:
    static constexpr std::uint64_t kMaxStringLength = 0x100000;

    // The file stays the caller's; reading starts at its current position.
    explicit ArchiveReader(std::FILE* file);

    bool readInt32(std::int32_t& value);
    bool readUInt32(std::uint32_t& value);
    bool readByte(std::uint8_t& value);
    bool readBytes(void* data, std::size_t length);
    // A counted string: one-byte length below 0xFF, else 0xFF and a 16-bit length below 0xFFFF,
    // else 0xFFFF and a 32-bit length; 0xFFFE announces 16-bit characters (kept as UTF-8 here).
    // Strings hold names and descriptions: more than kMaxStringLength characters are refused.
    bool readString(std::string& value);
    // A blob: int32 length then the bytes; lengths below 0 or above maxLength are refused.
    bool readBlob(std::vector<std::uint8_t>& data, std::int32_t maxLength);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Bytes from the current position to the end of the file.
    std::uint64_t remaining() const { return size_ > offset_ ? size_ - offset_ : 0; }
    std::uint64_t offset() const { return offset_; }
    bool fail(const std::string& what);

private:
    bool need(std::uint64_t length, const char* what);
    // The counted length of a string; wideMarker when it is the marker of 16-bit characters.
    bool readCount(std::uint64_t& length, bool& wideMarker);

    std::FILE* file_;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
    std::string error_;
};

// Writes the same layout into a byte vector.
class ArchiveWriter {
public:
    void writeInt32(std::int32_t value);
    void writeUInt32(std::uint32_t value);
    void writeByte(std::uint8_t value);
    void writeBytes(const void* data, std::size_t length);
    void writeString(const std::string& value);
    void writeBlob(const std::vector<std::uint8_t>& data);
    void writeBlob(const std::string& text);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tessel
