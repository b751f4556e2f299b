// CNWDIB: the BMP file layout written and read back, and files that lie about their sizes.
#include <climits>
#include <cstdint>
#include <sstream>

#include <gtest/gtest.h>

#include "lumera/shared/nw_dib.h"

namespace lumera {
namespace {

// Writes bitmaps to memory streams and blocks, reads them back, and feeds in headers that
// contradict their data. Helpers build pixel rows or whole files from chosen header values, and
// le32 picks fields out of the written bytes. Two rules run through the tests: a refused read
// returns 0 and leaves the object empty, and a write whose sizes do not fit the 32-bit fields puts
// out nothing. Row sizes are the base of it all, since the file size, the pixel offset and the
// checks on input depend on them.
std::uint32_t le32(const std::string& s, std::size_t at)
{
    // The top byte is widened to unsigned before the shift by 24, because 0x80 or more would reach
    // the sign bit of an int.
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8
        | static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

DibBlock rows(int width, int height)
{
    // The block includes the padding: three pixels are 9 bytes in a row of 12. The pattern runs
    // through the padding as well, so a round trip must keep those bytes too.
    DibBlock bits(DibRowBytes(width, 24) * height);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return bits;
}

TEST(NWDib, RowBytesArePaddedToFour)
{
    // Bits are rounded up to whole groups of four bytes: 72 bits are 9 bytes and become 12, while
    // 9 bits become 4.
    EXPECT_EQ(DibRowBytes(3, 24), 12);
    EXPECT_EQ(DibRowBytes(1, 24), 4);
    EXPECT_EQ(DibRowBytes(9, 1), 4);
    EXPECT_EQ(DibRowBytes(5, 8), 8);
}

TEST(NWDib, TrueColourRoundTrip)
{
    CNWDIB dib;
    const DibBlock bits = rows(3, 2);
    ASSERT_EQ(dib.Create(3, 2, bits), 1);
    EXPECT_EQ(dib.NumColors(), 0);
    std::stringstream file(std::ios::in | std::ios::out | std::ios::binary);
    EXPECT_EQ(dib.Write(file), 54u + 24u);
    const std::string bytes = file.str();
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offset 2 holds the file size and offset 10 the start of the pixels. The info header starts
    // at 14, so its image size field lies at 34.
    EXPECT_EQ(le32(bytes, 2), 78u);
    EXPECT_EQ(le32(bytes, 10), 54u);
    EXPECT_EQ(le32(bytes, 14 + 20), 24u); // biSizeImage is filled in

    CNWDIB back;
    file.seekg(0);
    EXPECT_EQ(back.Read(file), 78u);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(back.Bits(), bits);
    EXPECT_EQ(back.Palette(), nullptr);
    // Only the 40 bytes of the info header are compared.
    EXPECT_EQ(DibBlock(back.HeaderBlock().begin(), back.HeaderBlock().begin() + 40),
        DibBlock(dib.HeaderBlock().begin(), dib.HeaderBlock().begin() + 40));

    // The block has the layout of the whole file, including the 14-byte file header, so
    // ReadFromHandle can take it as it is.
    const DibBlock handle = dib.CopyToHandle();
    EXPECT_EQ(handle.size(), 78u);
    CNWDIB fromHandle;
    EXPECT_EQ(fromHandle.ReadFromHandle(handle), 78u);
    EXPECT_EQ(fromHandle.Bits(), bits);
}

TEST(NWDib, EightBitFileBuildsItsPalette)
{
    std::string file = "BM";
    // Appends the lowest n bytes of v, low byte first, as BMP fields are stored.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            file.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(14 + 40 + 1024 + 16, 4);
    put(0, 4);
    put(14 + 40 + 1024, 4);
    put(40, 4), put(5, 4), put(2, 4), put(1, 2), put(8, 2), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    // The first of these is the number of colours used. 0 with eight bits per pixel stands for the
    // full table, hence the 256 entries expected below.
    put(0, 4), put(0, 4);
    // An entry lies in the file as blue, green, red and a zero. Entry 3 is 0x03FC07, stored as 07
    // FC 03 00, which must come back as red 3, green 252, blue 7.
    for (int i = 0; i < 256; ++i)
        put(static_cast<std::uint32_t>(i << 16 | (255 - i) << 8 | 7), 4); // B = 7, G = 255 - i, R = i
    file += std::string(16, '\x03'); // two rows of five pixels, padded to eight bytes
    std::istringstream in(file, std::ios::binary);
    CNWDIB dib;
    EXPECT_EQ(dib.Read(in), file.size());
    EXPECT_EQ(dib.NumColors(), 256);
    ASSERT_NE(dib.Palette(), nullptr);
    ASSERT_EQ(dib.Palette()->entries.size(), 256u);
    EXPECT_EQ(dib.Palette()->entries[3].red, 3);
    EXPECT_EQ(dib.Palette()->entries[3].green, 252);
    EXPECT_EQ(dib.Palette()->entries[3].blue, 7);
}

TEST(NWDib, BadFilesLeaveTheObjectEmpty)
{
    CNWDIB good;
    good.Create(2, 2, rows(2, 2));
    const DibBlock valid = good.CopyToHandle();
    struct Case {
        const char* what;
        DibBlock bytes;
    };
    DibBlock wrongType = valid;
    wrongType[0] = 'X';
    DibBlock offsetPastEnd = valid;
    // Makes the offset 0x7FFFFFFF, far beyond the 70 bytes of the block.
    offsetPastEnd[10] = 0xFF, offsetPastEnd[11] = 0xFF, offsetPastEnd[12] = 0xFF, offsetPastEnd[13] = 0x7F;
    DibBlock offsetInsideHeader = valid;
    // An offset of 20 would make the pixels start inside the 54 header bytes. The two upper bytes
    // are already 0.
    offsetInsideHeader[10] = 20, offsetInsideHeader[11] = 0;
    const Case cases[] = {
        { "empty", {} },
        { "short header", DibBlock(valid.begin(), valid.begin() + 10) },
        { "wrong type", wrongType },
        { "offset past the end", offsetPastEnd },
        { "offset inside the header", offsetInsideHeader },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNWDIB dib;
        // The object is given a picture first, so being empty afterwards shows that a failed read
        // clears the old content and does not just leave it alone.
        dib.Create(1, 1, rows(1, 1));
        EXPECT_EQ(dib.ReadFromHandle(c.bytes), 0u);
        EXPECT_TRUE(dib.empty());
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_EQ(dib.NumColors(), 0);
    }
}

// A BMP file of 54 header bytes and `bitsBytes` of pixels whose info header says the rest.
DibBlock bmpFile(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t colours, std::size_t bitsBytes,
                 std::uint32_t infoSize = 40, std::uint32_t compression = 0, std::uint32_t imageSize = 0)
{
    DibBlock file;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put('B' | 'M' << 8, 2);
    put(static_cast<std::uint32_t>(54 + bitsBytes), 4);
    put(0, 4);
    // Fixed at 54 whatever the other arguments say, so a colour table or a larger info header has
    // no room before the pixels. Several refused cases rest on this.
    put(54, 4);
    put(infoSize, 4), put(static_cast<std::uint32_t>(width), 4), put(static_cast<std::uint32_t>(height), 4);
    put(1, 2), put(static_cast<std::uint32_t>(bitCount), 2), put(compression, 4), put(imageSize, 4);
    put(0, 4), put(0, 4), put(colours, 4), put(0, 4);
    file.resize(file.size() + bitsBytes, 0x5A);
    return file;
}

// Every value of the header comes from the file: one that promises more than the file holds is
// refused when read, so writing it back never computes sizes past 32 bits or pads with zeros.
TEST(NWDib, HeadersThatDoNotMatchTheirDataAreRefused)
{
    struct Case {
        const char* what;
        DibBlock bytes;
    };
    // Each case breaks one promise. For example, 4 x 2 at 24 bits needs 2 * 12 = 24 bytes and gets
    // 23; one colour needs 4 bytes after the header, but the pixels start right there; the
    // compressed image states 17 bytes and 16 follow.
    const Case cases[] = {
        { "100000 x 100000 x 32 bits in 70 bytes", bmpFile(100000, 100000, 32, 0, 16) },
        { "largest width and height", bmpFile(INT32_MAX, INT32_MIN, 32, 0, 16) },
        { "negative width", bmpFile(-4, 1, 32, 0, 16) },
        { "zero height", bmpFile(4, 0, 32, 0, 16) },
        { "one row short", bmpFile(4, 2, 24, 0, 12 + 11) },
        { "unknown bit count", bmpFile(1, 1, 65535, 0, 16) },
        { "zero bit count", bmpFile(1, 1, 0, 0, 16) },
        { "colour table past the header", bmpFile(1, 1, 24, 1, 16) },
        { "most colours a word can count", bmpFile(1, 1, 8, UINT32_MAX, 16) },
        { "eight bits without their table", bmpFile(1, 1, 8, 0, 16) },
        { "info header larger than the header bytes", bmpFile(1, 1, 24, 0, 16, 41) },
        { "info header too small", bmpFile(1, 1, 24, 0, 16, 12) },
        { "compressed image past the end", bmpFile(4, 4, 8, 0, 16, 40, 1, 17) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNWDIB dib;
        EXPECT_EQ(dib.ReadFromHandle(c.bytes), 0u);
        EXPECT_TRUE(dib.empty());
        std::ostringstream out(std::ios::binary);
        EXPECT_EQ(dib.Write(out), 0u);
        EXPECT_TRUE(out.str().empty());
    }

    CNWDIB exact;
    // A negative height means the top row comes first. Two rows of 12 bytes fill the 24 exactly,
    // and the copy must return the same bytes, sign of the height included.
    const DibBlock fits = bmpFile(4, -2, 24, 0, 24, 40, 0, 24);
    ASSERT_EQ(exact.ReadFromHandle(fits), fits.size()) << "a top-down bitmap of exactly its rows";
    EXPECT_EQ(exact.CopyToHandle(), fits);
}

TEST(NWDib, RowBytesOfTheLargestSizesDoNotWrap)
{
    // A row is 400000 bytes, times 100000 rows: far above the 4294967295 that 32 bits can hold.
    EXPECT_EQ(CNWDIB::RowsBytes(100000, 100000, 32), 40000000000u);
    // The height counts by its size, 2147483648, which a 32-bit int cannot hold as a positive
    // number. The product is 2^64 - 2^33 and just fits into 64 bits; with 65535 bits per pixel it
    // no longer does, and no number comes back.
    EXPECT_EQ(CNWDIB::RowsBytes(INT32_MAX, INT32_MIN, 32), std::uint64_t{ 8589934588 } * 2147483648u);
    EXPECT_EQ(CNWDIB::RowsBytes(INT32_MAX, INT32_MIN, 65535), std::nullopt);
}

// A bitmap built in memory whose rows would need more than a BMP file can state is not written.
TEST(NWDib, ABitmapTooLargeForTheFileLayoutIsNotWritten)
{
    CNWDIB dib;
    dib.Create(100000, 100000, DibBlock(16));
    std::ostringstream out(std::ios::binary);
    EXPECT_EQ(dib.Write(out), 0u);
    EXPECT_TRUE(out.str().empty());
    // One pixel takes a row of 4 bytes, and 2147483648 rows make 2^33 bytes. The low 32 bits of
    // that are 0, so a size cut to 32 bits would pass for an empty image.
    dib.Create(1, INT32_MIN, DibBlock(16));
    EXPECT_EQ(dib.Write(out), 0u);
}

TEST(NWDib, WritingAHeaderThatPromisesMoreRowsPadsInsteadOfOverreading)
{
    CNWDIB dib;
    dib.Create(100, 100, DibBlock(16)); // far fewer bytes than the header promises
    std::ostringstream out(std::ios::binary);
    // A row of 100 pixels is 300 bytes, already a multiple of four. The size written follows the
    // header, not the 16 bytes held, so the file keeps the length its header states.
    EXPECT_EQ(dib.Write(out), 54u + 300u * 100u);
    EXPECT_EQ(out.str().size(), 54u + 30000u);
}

TEST(NWDib, EmptyObjectWritesNothing)
{
    CNWDIB dib;
    std::ostringstream out;
    EXPECT_EQ(dib.Write(out), 0u);
    EXPECT_TRUE(dib.CopyToHandle().empty());
    // An empty block gives 0 as well. The error pointer is optional and left out here.
    EXPECT_EQ(CNWDIB::SaveBmpFile("/nonexistent/x.bmp", {}), 0);
}

} // namespace
} // namespace lumera
