// Tests of the JPEG memory source and destination.
#include "ImageProc/ImgProc/jpeg_memory.h"

#include <csetjmp>
#include <cstring>

#include <gtest/gtest.h>
#include <jerror.h>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

// A decompress object with the quiet error manager; libjpeg errors land in `failed`.
struct Decompress {
    // Value-initialised, so the fields start at zero before libjpeg sees the structure.
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err;
    Decompress()
    {
        // The error manager has to be attached before jpeg_create_decompress, which already
        // reports its own failures through cinfo.err.
        cinfo.err = InitJpegErrorManager(err);
        jpeg_create_decompress(&cinfo);
    }
    ~Decompress() { jpeg_destroy_decompress(&cinfo); }
};

// Calls the source's fill method; false when it raised a libjpeg error.
bool fill(Decompress& d)
{
    // The jump target is set in this frame, which is still live while the fill method runs. A
    // libjpeg error jumps back here with a non-zero value, and the helper returns false.
    if (setjmp(d.err.recovery))
        return false;
    d.cinfo.src->fill_input_buffer(&d.cinfo);
    return true;
}

TEST(JpegMemory, SourceHandsOutChunksThenAnEndMarker)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunks; // bytes per fill before the end marker
    };
    // A fill hands over at most 4096 bytes: 8192 splits evenly with no empty third chunk, 5000
    // leaves 5000 - 4096 = 904, and 10 fits in one short chunk.
    const Case cases[] = {{8192, {4096, 4096}}, {5000, {4096, 904}}, {10, {10}}};
    for (const Case& c : cases) {
        const Bytes data = randomBytes(c.size, 2);
        Decompress d;
        JpegMemorySource(&d.cinfo, data.data(), data.size());
        // Called by hand because no header is read here; libjpeg would otherwise call it at the
        // start of reading.
        d.cinfo.src->init_source(&d.cinfo);
        std::size_t offset = 0;
        for (std::size_t n : c.chunks) {
            ASSERT_TRUE(fill(d));
            ASSERT_EQ(d.cinfo.src->bytes_in_buffer, n);
            EXPECT_EQ(std::memcmp(d.cinfo.src->next_input_byte, data.data() + offset, n), 0);
            offset += n;
        }
        EXPECT_EQ(d.cinfo.err->num_warnings, 0);
        // One fill past the data succeeds: it supplies the two bytes FF D9, the JPEG end-of-image
        // marker, and counts one warning.
        ASSERT_TRUE(fill(d));
        ASSERT_EQ(d.cinfo.src->bytes_in_buffer, 2u);
        EXPECT_EQ(d.cinfo.src->next_input_byte[0], 0xFF);
        EXPECT_EQ(d.cinfo.src->next_input_byte[1], 0xD9);
        EXPECT_EQ(d.cinfo.err->num_warnings, 1);
    }
}

// With no data at all the first fill is an error, unlike running out after some bytes, which
// yields the end marker.
TEST(JpegMemory, EmptySourceRaisesAnError)
{
    Decompress d;
    JpegMemorySource(&d.cinfo, nullptr, 0);
    d.cinfo.src->init_source(&d.cinfo);
    EXPECT_FALSE(fill(d));
    // The code separates this error from others that would also make fill return false.
    EXPECT_EQ(d.err.pub.msg_code, JERR_INPUT_EMPTY);
}

TEST(JpegMemory, SkipCrossesChunks)
{
    const Bytes data = randomBytes(9000, 3);
    Decompress d;
    JpegMemorySource(&d.cinfo, data.data(), data.size());
    ASSERT_TRUE(fill(d));
    // Stands in for a decoder that has consumed 100 bytes, leaving 3996 of the first chunk.
    d.cinfo.src->next_input_byte += 100;
    d.cinfo.src->bytes_in_buffer -= 100;
    // The skip uses up those 3996 bytes and takes 1004 from the second chunk, which leaves 4096 -
    // 1004 = 3092, the same as 8192 - 5100.
    d.cinfo.src->skip_input_data(&d.cinfo, 5000);
    EXPECT_EQ(*d.cinfo.src->next_input_byte, data[5100]);
    EXPECT_EQ(d.cinfo.src->bytes_in_buffer, 8192u - 5100u);
    // A negative count must leave the read position where it was.
    d.cinfo.src->skip_input_data(&d.cinfo, -5);
    EXPECT_EQ(*d.cinfo.src->next_input_byte, data[5100]);
}

// A noisy image compresses to well over two chunks.
Bytes noisyImage(int w, int h)
{
    return randomBytes(static_cast<std::size_t>(w * h * 3), 42);
}

TEST(JpegMemory, DestinationWritesChunksAndReportsTheTotal)
{
    const int w = 256, h = 128;
    const Bytes img = noisyImage(w, h);
    Bytes out = guarded(400000);
    const int n = EncodeRgb24ToJpegMemory(out.data(), 400000, img.data(), w, h, 1, 90);
    // More than three full chunks, so the destination has to empty its chunk buffer repeatedly
    // before the final partial write.
    ASSERT_GT(n, 3 * 4096);
    EXPECT_TRUE(guardIntact(out, 400000));
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[static_cast<std::size_t>(n) - 2], 0xFF);
    EXPECT_EQ(out[static_cast<std::size_t>(n) - 1], 0xD9);
    EXPECT_EQ(out[static_cast<std::size_t>(n)], 0xEE) << "wrote past the reported size";
}

TEST(JpegMemory, DestinationRefusesAStreamLongerThanTheBuffer)
{
    const int w = 256, h = 128;
    const Bytes img = noisyImage(w, h);
    Bytes full(400000);
    const int n = EncodeRgb24ToJpegMemory(full.data(), full.size(), img.data(), w, h, 1, 90);
    // Keeps n - 1 beyond the first two chunks, so that capacity fails late in the stream rather
    // than near its start.
    ASSERT_GT(n, 8192);
    // Too small in the middle of a chunk and at the last partial chunk.
    for (std::size_t capacity : {std::size_t(100), std::size_t(4096), std::size_t(n - 1)}) {
        Bytes out = guarded(capacity);
        // Capacity 100 cannot hold the first chunk, 4096 holds exactly one and fails on the next,
        // and n - 1 misses by a single byte at the end.
        EXPECT_EQ(EncodeRgb24ToJpegMemory(out.data(), capacity, img.data(), w, h, 1, 90), -1) << capacity;
        EXPECT_TRUE(guardIntact(out, capacity)) << capacity;
    }
    Bytes exact = guarded(static_cast<std::size_t>(n));
    // The limit is inclusive: a buffer of exactly n bytes is enough. This relies on equal input
    // and quality giving the same length again.
    EXPECT_EQ(EncodeRgb24ToJpegMemory(exact.data(), static_cast<std::size_t>(n), img.data(), w, h, 1, 90), n);
}

} // namespace
