// The archive byte layout: counted strings, blobs and the refusal of malformed input.
#include "tessel/regcontrol/archive.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Checks the archive reader and writer through real files: bytes, built by ArchiveWriter or
// spelled out by hand, go into a temporary file that ArchiveReader then reads back. Round trips
// cover the length forms, hand-made bytes cover wide strings and refusals. TempFile owns the
// stream, so it has to outlive the reader that was given its pointer.
struct TempFile {
    explicit TempFile(const std::vector<std::uint8_t>& bytes) : file(std::tmpfile())
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Writing leaves the position at the end; without the rewind a reader starting at the
        // current position would find nothing.
        std::rewind(file);
    }
    ~TempFile() { std::fclose(file); }
    std::FILE* file;
};

TEST(Archive, StringLengthFormsRoundTrip)
{
    // The lengths sit on both sides of the points where the form changes: 254 and 255 around the
    // one-byte marker 0xFF, 0xFFFE and 0xFFFF around the 16-bit values that also serve as markers.
    for (const std::size_t length : {0u, 1u, 254u, 255u, 0xFFFDu, 0xFFFEu, 0xFFFFu, 70000u}) {
        std::string text(length, 'a');
        if (length)
            text.back() = 'z';
        tessel::ArchiveWriter w;
        w.writeString(text);
        // The integer behind the string shows that the reader consumed exactly the string; a wrong
        // length form would shift it.
        w.writeInt32(-7);
        TempFile f(w.bytes());
        tessel::ArchiveReader r(f.file);
        std::string read;
        std::int32_t tail = 0;
        EXPECT_TRUE(r.readString(read)) << length;
        EXPECT_TRUE(r.readInt32(tail)) << length;
        EXPECT_EQ(read, text) << length;
        EXPECT_EQ(tail, -7) << length;
        EXPECT_EQ(r.remaining(), 0u) << length;
    }
}

TEST(Archive, WideStringsBecomeUtf8)
{
    // After the marker FF FE FF comes the count 3, in characters and not bytes, then two bytes
    // each, low byte first. E9 00 is U+00E9, which takes the two bytes C3 A9 in UTF-8.
    TempFile f({0xFF, 0xFE, 0xFF, 3, 'h', 0, 0xE9, 0, 'i', 0});
    tessel::ArchiveReader r(f.file);
    std::string read;
    EXPECT_TRUE(r.readString(read));
    EXPECT_EQ(read, "h\xC3\xA9i");
}

TEST(Archive, WideStringWithLongLengthForms)
{
    std::vector<std::uint8_t> bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01};  // 256 wide characters
    for (int i = 0; i < 256; ++i) {
        bytes.push_back('w');
        bytes.push_back(0);
    }
    bytes.push_back(7);
    TempFile f(bytes);
    tessel::ArchiveReader r(f.file);
    std::string read;
    std::uint8_t tail = 0;
    EXPECT_TRUE(r.readString(read));
    EXPECT_EQ(read, std::string(256, 'w'));
    EXPECT_TRUE(r.readByte(tail));
    EXPECT_EQ(tail, 7);
}

TEST(Archive, BlobLimits)
{
    tessel::ArchiveWriter w;
    w.writeBlob(std::string("abc"));
    TempFile ok(w.bytes());
    tessel::ArchiveReader r(ok.file);
    std::vector<std::uint8_t> blob;
    EXPECT_TRUE(r.readBlob(blob, 3));
    EXPECT_EQ(std::string(blob.begin(), blob.end()), "abc");

    // The same three-byte blob is now read with a limit of 2, so the limit alone causes the
    // refusal.
    TempFile big(w.bytes());
    tessel::ArchiveReader r2(big.file);
    EXPECT_FALSE(r2.readBlob(blob, 2));
    EXPECT_NE(r2.error().find("exceeds"), std::string::npos) << r2.error();
}

struct BadCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* errorPart;
};

TEST(Archive, MalformedInputIsRefusedAndStaysRefused)
{
    const BadCase cases[] = {
        {"int cut short", {1, 2, 3}, "ends early"},
        {"negative blob length", {0xFF, 0xFF, 0xFF, 0xFF}, "negative"},
        {"blob longer than the file", {0x10, 0, 0, 0, 'a'}, "longer than the rest"},
        {"32-bit string length past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, "string"},
        {"wide string past the end", {0xFF, 0xFE, 0xFF, 0x40, 'a', 0}, "string"},
        {"wide string marked twice", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 'a', 0}, "two wide markers"},
        {"16-bit string length past the end", {0xFF, 0x00, 0x10, 'a'}, "string"},
        {"string longer than any name", {0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}, "longer than any name"},
    };
    for (const auto& c : cases) {
        TempFile f(c.bytes);
        tessel::ArchiveReader r(f.file);
        std::vector<std::uint8_t> blob;
        std::string text;
        std::int32_t value = 0;
        bool ok = true;
        // The wording of what picks the read call: "string" is looked for first, then "blob", and
        // anything else reads an integer. A new case needs the right word in its description.
        if (std::string(c.what).find("string") != std::string::npos)
            ok = r.readString(text);
        else if (std::string(c.what).find("blob") != std::string::npos)
            ok = r.readBlob(blob, 0x3c0000);
        else
            ok = r.readInt32(value);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(r.error().find(c.errorPart), std::string::npos) << c.what << ": " << r.error();
        std::uint8_t byte = 0;
        // A refusal is final for the reader: even a single byte is denied afterwards.
        EXPECT_FALSE(r.readByte(byte)) << c.what;
    }
}

}  // namespace
