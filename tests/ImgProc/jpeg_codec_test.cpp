// Tests of the JPEG decoders and encoders in memory, and the decode calls of the IJL layer.
#include "ImageProc/ImgProc/jpeg_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "ImageProc/ImgProc/jpeg_memory.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

// A smooth B, G, R image with filled rows: compresses nearly losslessly at high quality.
Bytes smoothBgr(int w, int h)
{
    Bytes img(filledImageBytes(w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.data() + filledStride(w) * y + 3 * x;
            p[0] = static_cast<std::uint8_t>(40 + 2 * x);
            p[1] = static_cast<std::uint8_t>(60 + 3 * y);
            p[2] = static_cast<std::uint8_t>(200 - x - y);
        }
    return img;
}

Bytes encode(const Bytes& src, int w, int h, int colour, int quality = 95)
{
    Bytes out(1 << 20);
    const int n = EncodeRgb24ToJpegMemory(out.data(), out.size(), src.data(), w, h, colour, quality);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns Bytes.
    EXPECT_GT(n, 0);
    // An error code of -1 would become a huge size_t in resize. The maximum turns it into an empty
    // vector instead.
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

int maxDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    // The bytes are promoted to int before the subtraction, so negative differences do not wrap.
    int m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

// A JPEG with four components (CMYK), written with libjpeg directly.
Bytes cmykJpeg(int w, int h)
{
    jpeg_compress_struct cinfo{};
    JpegErrorManager err;
    // The error manager must be in place before jpeg_create_compress, because libjpeg reports its
    // errors through it from that call on.
    cinfo.err = InitJpegErrorManager(err);
    jpeg_create_compress(&cinfo);
    Bytes out(1 << 16);
    JpegMemoryDestination(&cinfo, out.data(), out.size());
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so in_color_space has to be set before this
    // call.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<std::size_t>(4 * w), 128);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same grey row is
    // written each time.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The size is read after jpeg_finish_compress has flushed the last bytes and before the
    // destroy call releases the state behind it.
    out.resize(GetJpegMemoryDestinationSize(&cinfo));
    jpeg_destroy_compress(&cinfo);
    return out;
}

TEST(JpegCodec, ColourRoundTripKeepsTheSourceUntouched)
{
    const int w = 37, h = 21;
    const Bytes src = smoothBgr(w, h);
    const Bytes before = src;
    const Bytes jpeg = encode(src, w, h, 1);
    EXPECT_EQ(src, before) << "the encoder changed the caller's image";
    // The capacity passed below is exactly 3 * w * h, and the guard bytes behind it reveal a
    // decoder that adds row fill: width 37 would take 112 bytes per row instead of 111.
    Bytes rgb = guarded(static_cast<std::size_t>(3 * w * h));
    int dw = -1, dh = -1;
    ASSERT_EQ(DecodeJpegMemoryToRgb24(rgb.data(), 3 * w * h, jpeg.data(), dw, dh, static_cast<int>(jpeg.size())),
              rgb.data());
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_TRUE(guardIntact(rgb, 3 * w * h));
    // Packed R, G, B rows against the B, G, R source.
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = src.data() + filledStride(w) * y + 3 * x;
            const std::uint8_t* d = rgb.data() + 3 * (w * y + x);
            // The decoder delivers R, G, B, so the pixel is turned round before it is compared
            // with the B, G, R source.
            const std::uint8_t bgr[3] = {d[2], d[1], d[0]};
            worst = std::max(worst, maxDiff(s, bgr, 3));
        }
    // JPEG loses detail even at quality 95, so the worst channel error gets a limit instead of a
    // demand for equality.
    EXPECT_LE(worst, 12);
}

TEST(JpegCodec, GreyEncodeDecodesToThreeEqualBytes)
{
    const int w = 9, h = 5;
    // With colour 0 the encoder takes one byte per pixel and rows without fill, 9 bytes each here.
    Bytes grey(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(100 + i);
    const Bytes jpeg = encode(grey, w, h, 0, 100);
    Bytes rgb(static_cast<std::size_t>(3 * w * h));
    int dw = 0, dh = 0;
    ASSERT_NE(DecodeJpegMemoryToRgb24(rgb.data(), rgb.size(), jpeg.data(), dw, dh, static_cast<int>(jpeg.size())),
              nullptr);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(rgb[3 * i], rgb[3 * i + 1]);
        EXPECT_EQ(rgb[3 * i], rgb[3 * i + 2]);
        EXPECT_LE(std::abs(rgb[3 * i] - grey[i]), 2) << i;
    }
}

// An empty size or a missing source returns 0, while a missing output buffer returns -1. Callers
// that test for success must therefore check for a result above 0.
TEST(JpegCodec, EncoderRefusesEmptyInput)
{
    Bytes src = smoothBgr(4, 4);
    const Bytes before = src;
    Bytes out(4096);
    EXPECT_EQ(EncodeRgb24ToJpegMemory(out.data(), out.size(), src.data(), 0, 4, 1, 80), 0);
    EXPECT_EQ(EncodeRgb24ToJpegMemory(out.data(), out.size(), src.data(), 4, -1, 1, 80), 0);
    EXPECT_EQ(EncodeRgb24ToJpegMemory(out.data(), out.size(), nullptr, 4, 4, 1, 80), 0);
    EXPECT_EQ(EncodeRgb24ToJpegMemory(nullptr, 0, src.data(), 4, 4, 1, 80), -1);
    EXPECT_EQ(src, before);
}

// Each case has to fail in both decoders with a null result, sizes reset to 0 and no byte written.
TEST(JpegCodec, DecodersRefuseBadInput)
{
    const Bytes jpeg = encode(smoothBgr(16, 8), 16, 8, 1);
    const Bytes notJpeg = randomBytes(500, 8);
    struct Case {
        const char* name;
        const std::uint8_t* data;
        int length;
        std::size_t capacity;
        bool dstNull;
    };
    const Case cases[] = {
        {"null destination", jpeg.data(), static_cast<int>(jpeg.size()), 1000, true},
        {"not a JPEG", notJpeg.data(), 500, 1000, false},
        {"empty", jpeg.data(), 0, 1000, false},
        {"null data", nullptr, 100, 1000, false},
        {"capacity one byte short", jpeg.data(), static_cast<int>(jpeg.size()), 16 * 8 * 3 - 1, false},
    };
    for (const Case& c : cases) {
        // The buffer really has 1000 bytes even where the stated capacity is only 383. A decoder
        // that ignores the capacity then changes bytes that can be checked.
        Bytes dst = guarded(1000);
        // The sizes start at -1 so that the zeros below must come from the decoder.
        int w = -1, h = -1;
        EXPECT_EQ(DecodeJpegMemoryToRgb24(c.dstNull ? nullptr : dst.data(), c.capacity, c.data, w, h, c.length),
                  nullptr)
            << c.name;
        EXPECT_EQ(w, 0) << c.name;
        EXPECT_EQ(h, 0) << c.name;
        EXPECT_EQ(DecodeJpegMemoryToDib(c.dstNull ? nullptr : dst.data(), c.capacity, c.data, w, h, c.length), nullptr)
            << c.name;
        EXPECT_EQ(dst, guarded(1000)) << c.name << ": destination touched";
    }
}

TEST(JpegCodec, TruncatedStreamStillDecodes)
{
    // Noise compresses badly, which makes the stream long enough that half of it still holds the
    // header and part of the image. The 64 pixel rows take 192 bytes and need no fill.
    const Bytes jpeg = encode(randomBytes(64 * 64 * 3, 5), 64, 64, 1);
    ASSERT_GT(jpeg.size(), 4000u);
    Bytes dst(64 * 64 * 3);
    int w = 0, h = 0;
    // Half of the data is enough for success, and the size is still taken from the header.
    EXPECT_NE(DecodeJpegMemoryToRgb24(dst.data(), dst.size(), jpeg.data(), w, h, static_cast<int>(jpeg.size() / 2)),
              nullptr);
    EXPECT_EQ(w, 64);
}

TEST(JpegCodec, DibRowsAreBottomUpBgrAndTheJpegIsKept)
{
    const int w = 5, h = 3;
    const Bytes jpeg = encode(smoothBgr(w, h), w, h, 1);
    const Bytes jpegBefore = jpeg;
    Bytes rgb(static_cast<std::size_t>(3 * w * h)), dib = guarded(filledImageBytes(w, h));
    int dw = 0, dh = 0;
    ASSERT_NE(DecodeJpegMemoryToRgb24(rgb.data(), rgb.size(), jpeg.data(), dw, dh, static_cast<int>(jpeg.size())),
              nullptr);
    // Width 5 needs 16 bytes per row here against 15 in the packed form, so the capacity is 48 and
    // not 45.
    ASSERT_NE(DecodeJpegMemoryToDib(dib.data(), filledImageBytes(w, h), jpeg.data(), dw, dh,
                                    static_cast<int>(jpeg.size())),
              nullptr);
    EXPECT_EQ(jpeg, jpegBefore);
    EXPECT_TRUE(guardIntact(dib, filledImageBytes(w, h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(dib[filledStride(w) * (h - 1 - y) + 3 * x + c], rgb[3 * (w * y + x) + 2 - c]);
}

TEST(JpegCodec, BottomUpEncoderFlipsIntoTheWorkBuffer)
{
    const int w = 8, h = 16;
    // Packed bottom-up B, G, R source.
    Bytes src(static_cast<std::size_t>(3 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = src.data() + 3 * (w * y + x);
            p[0] = static_cast<std::uint8_t>(8 * y), p[1] = 100, p[2] = static_cast<std::uint8_t>(200 - 8 * y);
        }
    Bytes work(src.size()), out(1 << 16);
    // The flipped and swapped image goes into work, which must hold 3 * w * h bytes, and src stays
    // in its own order.
    const int n = EncodeBottomUpBgrToJpegMemory(out.data(), out.size(), work.data(), src.data(), w, h, 1, 100);
    ASSERT_GT(n, 0);
    // Work holds the image top-down as R, G, B: its first row is the source's last row swapped.
    EXPECT_EQ(work[0], src[3 * w * (h - 1) + 2]);
    EXPECT_EQ(work[2], src[3 * w * (h - 1)]);
    Bytes rgb(src.size());
    int dw = 0, dh = 0;
    ASSERT_NE(DecodeJpegMemoryToRgb24(rgb.data(), rgb.size(), out.data(), dw, dh, n), nullptr);
    // The decoder output and work are both top-down R, G, B, so they can be compared directly. The
    // source could not.
    EXPECT_LE(maxDiff(rgb.data(), work.data(), rgb.size()), 16);
    // The encoder has no buffer of its own to fall back on: without work it returns 0.
    EXPECT_EQ(EncodeBottomUpBgrToJpegMemory(out.data(), out.size(), nullptr, src.data(), w, h, 1, 100), 0);
}

TEST(JpegCodec, FileSizeFromHeader)
{
    const Bytes jpeg = encode(smoothBgr(30, 7), 30, 7, 1);
    // mkstemp writes the final name into this array, so it must be writable and not a pointer to a
    // literal.
    char path[] = "/tmp/zt_jpeg_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The stream takes over the descriptor, so fclose closes both and fd needs no close of its
    // own.
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
    int w = 0, h = 0;
    EXPECT_EQ(GetJpegFileSize(path, w, h), 1);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 7);
    // Reopening with "wb" empties the file first, so nothing of the valid JPEG is left behind the
    // text.
    f = std::fopen(path, "wb");
    std::fputs("not a jpeg", f);
    std::fclose(f);
    EXPECT_EQ(GetJpegFileSize(path, w, h), 0);
    EXPECT_EQ(w, 0);
    std::remove(path);
    // After the removal the same path stands for a file that cannot be opened, which also gives 0.
    EXPECT_EQ(GetJpegFileSize(path, w, h), 0);
}

// Damaged streams (bytes overwritten anywhere, header included) never make a decoder write past
// its destination; whatever a decoder accepts fits the capacity it was given.
TEST(JpegCodec, DamagedStreamsStayInsideTheDestination)
{
    const int w = 40, h = 24;
    const Bytes good = encode(smoothBgr(w, h), w, h, 1, 80);
    // At width 40 a row is 120 bytes with or without fill, so one capacity of 2880 bytes is exact
    // for both row layouts.
    const std::size_t capacity = filledImageBytes(w, h);
    // A fixed seed makes a failing round repeatable; the number of the round is printed by the
    // assertion below.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        Bytes jpeg = good;
        const int hits = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < hits; ++i)
            jpeg[rng() % jpeg.size()] = static_cast<std::uint8_t>(rng());
        // About half of the rounds pass the full length. The others cut the stream at a random
        // place, which may leave 0 bytes.
        const int length = static_cast<int>(rng() % 2 ? jpeg.size() : rng() % jpeg.size());
        Bytes dst = guarded(capacity);
        int dw = 0, dh = 0;
        // Success or refusal are both accepted for damaged data. Only when a decoder reports
        // success must the size it returns fit the capacity.
        if (DecodeJpegMemoryToRgb24(dst.data(), capacity, jpeg.data(), dw, dh, length)) {
            EXPECT_LE(static_cast<std::size_t>(3 * dw * dh), capacity);
        }
        if (DecodeJpegMemoryToDib(dst.data(), capacity, jpeg.data(), dw, dh, length)) {
            EXPECT_LE(filledImageBytes(dw, dh), capacity);
        }
        if (DecodeJpegToDib(dst.data(), capacity, jpeg.data(), dw, dh, length)) {
            EXPECT_GT(dw, 0);
        }
        DecodeJpegBufferIjl(dst.data(), capacity, jpeg.data(), length);
        // The four decoders share one buffer, so a single check after the last call covers them
        // all.
        ASSERT_TRUE(guardIntact(dst, capacity)) << "round " << round;
    }
}

TEST(JpegIjl, RowFillAndChannels)
{
    struct Case {
        int w, h;
        int colour; // 1 colour, 0 grey, -1 CMYK
        std::size_t stride;
    };
    // The stride follows the channels of the output: 101 colour pixels take 303 bytes and are
    // filled to 304, grey is widened to three channels and takes the same, and CMYK uses four
    // bytes per pixel, so 5 pixels take 20.
    const Case cases[] = {{100, 50, 1, 300}, {101, 50, 1, 304}, {101, 3, 0, 304}, {5, 2, -1, 20}, {3, 2, -1, 12}};
    for (const Case& c : cases) {
        Bytes jpeg;
        if (c.colour < 0) {
            jpeg = cmykJpeg(c.w, c.h);
        } else if (c.colour == 1) {
            jpeg = encode(smoothBgr(c.w, c.h), c.w, c.h, 1);
        } else {
            jpeg = encode(Bytes(static_cast<std::size_t>(c.w * c.h), 77), c.w, c.h, 0, 100);
        }
        const std::size_t need = c.stride * static_cast<std::size_t>(c.h);
        // The guard starts directly after the last row, so a stride that is too large would damage
        // it.
        Bytes dst = guarded(need);
        int w = 0, h = 0;
        ASSERT_EQ(DecodeJpegToDib(dst.data(), need, jpeg.data(), w, h, static_cast<int>(jpeg.size())), 1) << c.w;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_TRUE(guardIntact(dst, need));
        if (c.colour == 0) {
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(Bytes(dst.begin() + 3 * x, dst.begin() + 3 * x + 3), Bytes(3, 77));
        }
        if (c.colour < 0) {
            // This is the fourth byte of the last pixel in row 1. It is only in this place if both
            // the stride and the four channels are right.
            EXPECT_NEAR(dst[c.stride + 4 * (c.w - 1) + 3], 128, 2);
        }
        // One byte short is refused without writing.
        Bytes small = guarded(need - 1);
        EXPECT_EQ(DecodeJpegBufferIjl(small.data(), need - 1, jpeg.data(), static_cast<int>(jpeg.size())), 0);
        EXPECT_EQ(small, guarded(need - 1));
        // The same call with the one missing byte added succeeds, so the capacity limit is exact.
        EXPECT_EQ(DecodeJpegBufferIjl(dst.data(), need, jpeg.data(), static_cast<int>(jpeg.size())), 1);
    }
}

TEST(JpegIjl, ColourRowsAreBgrTopDown)
{
    const int w = 6, h = 4;
    const Bytes src = smoothBgr(w, h);
    const Bytes jpeg = encode(src, w, h, 1, 100);
    Bytes dst(filledImageBytes(w, h));
    ASSERT_EQ(DecodeJpegBufferIjl(dst.data(), dst.size(), jpeg.data(), static_cast<int>(jpeg.size())), 1);
    // The output has the layout of the source, so rows are compared without a flip or swap. Only
    // 18 of the 20 bytes in a row are pixels, and the fill is left out.
    for (int y = 0; y < h; ++y)
        EXPECT_LE(maxDiff(dst.data() + filledStride(w) * y, src.data() + filledStride(w) * y, 3 * w), 6) << y;
}

TEST(JpegIjl, ImageSizeOfDataThatIsNotJpeg)
{
    const Bytes jpeg = encode(smoothBgr(12, 34), 12, 34, 1);
    int w = -1, h = -1;
    // Only the size is wanted, so no destination is passed. The different sides, 12 and 34, would
    // show swapped results.
    EXPECT_EQ(GetJpegImageSize(nullptr, jpeg.data(), w, h, static_cast<int>(jpeg.size())), 1);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 34);
    const Bytes junk = randomBytes(100, 1);
    EXPECT_EQ(GetJpegImageSize(nullptr, junk.data(), w, h, 100), 0);
    // The sizes still hold 12 and 34 from the first call, so a refusal has to clear them.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // The JPEG is valid here; the call returns 0 because there is no destination.
    EXPECT_EQ(DecodeJpegToDib(nullptr, 0, jpeg.data(), w, h, static_cast<int>(jpeg.size())), 0);
}

} // namespace
