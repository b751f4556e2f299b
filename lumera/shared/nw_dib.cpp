// CNWDIB: the data model and the BMP file layout.
#include "lumera/shared/nw_dib.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/core/file_replace.h"

namespace lumera {

namespace {

// Holds a bitmap as two byte blocks, the info header with its colour table and the pixel rows, and
// converts them to and from the BMP file layout. Write and Read do the conversion; SaveFile,
// Serialize and the two handle functions go through them, mostly by way of memory streams. Read
// fills local blocks and takes them over only once HeaderMatchesData accepts them, while Create
// puts a new header around the caller's rows. SaveBmpFile works apart from the object on an
// already packed block. An empty header block means that there is no bitmap.
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kFileHeaderSize = 14;

// Does not check the length: the caller must know that four bytes follow `at`. Building the number
// byte by byte, lowest first, makes the result independent of the machine's byte order.
std::uint32_t get32(const DibBlock& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8
        | static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes `count` bytes of `block` from `from`, zero bytes where the block ends first.
void writePadded(std::ostream& out, const DibBlock& block, std::size_t from, std::size_t count)
{
    // The comparison comes first because the unsigned subtraction would wrap for a start beyond
    // the end.
    const std::size_t have = from < block.size() ? std::min(count, block.size() - from) : 0;
    out.write(reinterpret_cast<const char*>(block.data() + from), static_cast<std::streamsize>(have));
    for (std::size_t i = have; i < count; ++i)
        out.put('\0');
}

// The header describes the data that follows it: a known depth, a positive width, rows (or a
// compressed image) and a colour table that the file really holds. Every size is computed without
// overflow, since each value comes from the file.
bool HeaderMatchesData(const DibBlock& header, std::size_t headerBytes, std::uint64_t bitsBytes)
{
    const std::uint32_t infoSize = get32(header, 0);
    const auto width = static_cast<std::int32_t>(get32(header, 4));
    const auto height = static_cast<std::int32_t>(get32(header, 8));
    const int bitCount = get16(header.data() + 14);
    const std::uint32_t compression = get32(header, 16);
    if (infoSize < kInfoHeaderSize || infoSize > headerBytes)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    // Zero stands for the full table of the depth, so an 8-bit header without a count needs 256
    // entries, or 1024 bytes.
    std::uint64_t colours = get32(header, 32);
    if (colours == 0 && bitCount <= 8)
        colours = std::uint64_t{ 1 } << bitCount;
    // Dividing the room avoids overflow in colours * 4, and the subtraction cannot wrap because
    // infoSize was limited to headerBytes above.
    if (colours > (headerBytes - infoSize) / 4)
        return false;
    // The size of compressed rows does not follow from width and height, so the size stated in the
    // header is compared with the bytes present.
    if (compression == 1 || compression == 2)
        return width > 0 && height != 0 && get32(header, 20) <= bitsBytes;
    const std::optional<std::uint64_t> rows = CNWDIB::RowsBytes(width, height, bitCount);
    return width > 0 && height != 0 && rows && *rows <= bitsBytes;
}

} // namespace

std::optional<std::uint64_t> CNWDIB::RowsBytes(std::int64_t width, std::int64_t height, int bitCount)
{
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
    // Three pixels at 24 bits are 72 bits, padded to 12 bytes, so 3 x -2 gives 24 bytes in all.
    const auto rowBytes = static_cast<std::uint64_t>(DibRowBytes(width, bitCount));
    // Tests the product by division before it is formed; the height check in front prevents a
    // division by zero.
    if (height != 0 && rowBytes > UINT64_MAX / static_cast<std::uint64_t>(height))
        return std::nullopt;
    return rowBytes * static_cast<std::uint64_t>(height);
}

void CNWDIB::Free()
{
    // Clearing alone would keep the capacity, so shrink_to_fit asks for the memory to be given
    // back as well.
    bits_.clear();
    bits_.shrink_to_fit();
    header_.clear();
    header_.shrink_to_fit();
    palette_.reset();
}

int CNWDIB::Width() const
{
    return empty() ? 0 : static_cast<int>(get32(header_, 4));
}

int CNWDIB::Height() const
{
    return empty() ? 0 : static_cast<int>(get32(header_, 8));
}

int CNWDIB::BitCount() const
{
    return empty() ? 0 : get16(header_.data() + 14);
}

int CNWDIB::NumColors() const
{
    if (empty())
        return 0;
    // The cap lets PaletteSize multiply by four without overflowing an int.
    if (const std::uint32_t used = get32(header_, 32))
        return static_cast<int>(std::min<std::uint32_t>(used, INT32_MAX / 4));
    switch (BitCount()) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

int CNWDIB::PaletteSize() const
{
    return NumColors() * 4;
}

int CNWDIB::MakePalette()
{
    // Only the entries the header block really holds.
    const std::size_t n = std::min<std::size_t>(NumColors(), (header_.size() - std::min(header_.size(), kInfoHeaderSize)) / 4);
    // Having no colour table counts as success and leaves palette_ unchanged. Read has called Free
    // by then, so a 24-bit file ends up without a palette.
    if (n == 0)
        return 1;
    auto palette = std::make_unique<NWPalette>();
    palette->entries.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The table stores blue, green, red and a reserved byte, while a palette entry starts with
        // red.
        const std::uint8_t* q = header_.data() + kInfoHeaderSize + 4 * i;
        palette->entries[i] = { q[2], q[1], q[0], 0 };
    }
    palette_ = std::move(palette);
    return 1;
}

std::uint32_t CNWDIB::Write(std::ostream& file)
{
    if (empty())
        return 0;
    const std::uint32_t infoSize = get32(header_, 0);
    const std::uint32_t compression = get32(header_, 16);
    const std::uint64_t paletteBytes = static_cast<std::uint64_t>(PaletteSize());
    std::uint64_t imageBytes;
    if (compression == 1 || compression == 2) {
        imageBytes = get32(header_, 20);
    } else {
        const std::optional<std::uint64_t> rows = RowsBytes(Width(), Height(), BitCount());
        // Checked before the narrowing below, which would silently drop the high bits.
        if (!rows || *rows > UINT32_MAX)
            return 0;
        imageBytes = *rows;
        // Updates the bitmap's own header, because Create leaves this size field at zero; this is
        // why Write cannot be const.
        put32(header_.data() + 20, static_cast<std::uint32_t>(imageBytes));
    }
    // A BMP file states its sizes in 32 bits: a bitmap too large for them is not written at all.
    const std::uint64_t total = kFileHeaderSize + std::uint64_t{ infoSize } + paletteBytes + imageBytes;
    if (total > UINT32_MAX || kFileHeaderSize + kInfoHeaderSize + paletteBytes + imageBytes > UINT32_MAX)
        return 0;
    // A 2 x 2 bitmap from Create has 8-byte rows and 16 bytes of image, so its pixel offset is 14
    // + 40 = 54 and its file size 70.
    std::uint8_t fileHeader[kFileHeaderSize] = { 'B', 'M' };
    put32(fileHeader + 2, static_cast<std::uint32_t>(total));
    put32(fileHeader + 10, static_cast<std::uint32_t>(kFileHeaderSize + infoSize + paletteBytes));
    file.write(reinterpret_cast<const char*>(fileHeader), kFileHeaderSize);
    writePadded(file, header_, 0, kInfoHeaderSize + paletteBytes);
    // Create does not compare the rows with the dimensions. If they are too few, zeros fill the
    // gap and the image has the length that the header states.
    writePadded(file, bits_, 0, imageBytes);
    // One test covers the three writes, since a failed stream ignores later output. Some bytes may
    // already have reached the stream when 0 is returned.
    if (!file)
        return 0;
    return static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + paletteBytes + imageBytes);
}

std::uint32_t CNWDIB::Read(std::istream& file)
{
    // Done first, so that each early return below leaves an empty bitmap.
    Free();
    // The length is measured from the current position, so a bitmap may start in the middle of a
    // stream. The stream must be seekable: tellg gives -1 on failure, which the check below
    // catches.
    const std::istream::pos_type start = file.tellg();
    file.seekg(0, std::ios::end);
    const std::istream::pos_type end = file.tellg();
    file.seekg(start);
    if (start < 0 || end < start)
        return 0;
    const std::uint64_t length = static_cast<std::uint64_t>(end - start);

    std::uint8_t fileHeader[kFileHeaderSize];
    file.read(reinterpret_cast<char*>(fileHeader), kFileHeaderSize);
    if (file.gcount() != static_cast<std::streamsize>(kFileHeaderSize) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return 0;
    // The top byte is widened before its shift, since shifting it as an int could run into the
    // sign bit.
    const std::uint32_t offBits = static_cast<std::uint32_t>(fileHeader[10] | fileHeader[11] << 8 | fileHeader[12] << 16)
        | static_cast<std::uint32_t>(fileHeader[13]) << 24;
    // The offset comes from the file: it must leave room for an info header and lie inside the file.
    if (offBits < kFileHeaderSize + kInfoHeaderSize || offBits > length)
        return 0;

    const std::size_t headerBytes = offBits - kFileHeaderSize;
    // The extra 1024 zero bytes are room for 256 colour entries. They do not count as file data:
    // HeaderMatchesData is given headerBytes, not the size of the block.
    DibBlock header(headerBytes + 1024);
    file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(headerBytes));
    if (file.gcount() != static_cast<std::streamsize>(headerBytes))
        return 0;
    // Everything up to the end of the stream is taken as pixel data, so whatever follows the
    // bitmap lands in bits_ too.
    const std::size_t bitsBytes = static_cast<std::size_t>(length - offBits);
    DibBlock bits(bitsBytes);
    file.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bitsBytes));
    if (file.gcount() != static_cast<std::streamsize>(bitsBytes))
        return 0;
    if (!HeaderMatchesData(header, headerBytes, bitsBytes))
        return 0;
    header_ = std::move(header);
    bits_ = std::move(bits);
    MakePalette();
    return static_cast<std::uint32_t>(kFileHeaderSize + headerBytes + bitsBytes);
}

int CNWDIB::SaveFile(const std::string& path, int* error)
{
    std::ostringstream memory(std::ios::binary);
    // A bitmap that has no BMP layout leaves the file as it is.
    const int failed = Write(memory) == 0 ? EINVAL : platform::replaceFile(path, memory.view());
    if (error)
        *error = failed;
    return failed == 0 ? 1 : 0;
}

void CNWDIB::Serialize(std::iostream& archive, bool storing)
{
    // Both results are dropped; after loading, empty() tells whether the read failed.
    if (storing)
        Write(archive);
    else
        Read(archive);
}

DibBlock CNWDIB::CopyToHandle()
{
    std::ostringstream memory(std::ios::binary);
    if (Write(memory) == 0)
        return {};
    // Moving the stream lets str() hand over its buffer instead of copying it.
    const std::string bytes = std::move(memory).str();
    return DibBlock(bytes.begin(), bytes.end());
}

std::uint32_t CNWDIB::ReadFromHandle(const DibBlock& block)
{
    std::istringstream memory(std::string(block.begin(), block.end()), std::ios::binary);
    return Read(memory);
}

int CNWDIB::Create(int width, int height, DibBlock bits)
{
    // `bits` is a parameter by value and so a block of its own, which releasing the old rows does
    // not touch.
    Free();
    header_.assign(kInfoHeaderSize, 0);
    put32(header_.data(), kInfoHeaderSize);
    put32(header_.data() + 4, static_cast<std::uint32_t>(width));
    put32(header_.data() + 8, static_cast<std::uint32_t>(height));
    // The format requires a plane count of 1 here; the depth follows in the next field.
    put16(header_.data() + 12, 1);
    put16(header_.data() + 14, 24);
    bits_ = std::move(bits);
    return 1;
}

int CNWDIB::SaveBmpFile(const std::string& path, const DibBlock& packed, int* error)
{
    // The reads at offsets 0 and 14 below need a whole info header.
    if (packed.size() < kInfoHeaderSize) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    const int bitCount = get16(packed.data() + 14);
    const std::uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    std::uint8_t fileHeader[kFileHeaderSize] = { 'B', 'M' };
    put32(fileHeader + 2, static_cast<std::uint32_t>(packed.size() + kFileHeaderSize));
    // The offset counts a full colour table at depths up to 8: with a 40-byte header, an 8-bit
    // block has its rows at 14 + 40 + 4 * 256 = 1078.
    put32(fileHeader + 10, static_cast<std::uint32_t>(kFileHeaderSize + get32(packed, 0) + 4 * colours));
    platform::ReplacingFile out(path);
    if (out.write(fileHeader, kFileHeaderSize))
        out.write(packed.data(), packed.size());
    // Called even when a write failed, as its result alone decides what the caller is told.
    const int failed = out.commit();
    if (error)
        *error = failed;
    return failed == 0 ? 1 : 0;
}

} // namespace lumera
