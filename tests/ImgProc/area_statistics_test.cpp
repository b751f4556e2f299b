// Tests of the white-pixel classification, area means, sharpness and histograms.
#include "ImageProc/ImgProc/area_statistics.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace imgproc;

using Bytes = std::vector<std::uint8_t>;

// Reads one 32-bit histogram entry at a byte offset, so callers multiply a table index by 4
// themselves. The memcpy avoids an aliased or misaligned read from a byte vector and takes the
// value in the machine's own byte order. The offset is not checked against the buffer size.
std::uint32_t u32(const Bytes& b, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

TEST(DetectWhitePixels, ClassifiesByMapAndReportsMeans)
{
    const int w = 5, h = 1; // stride 16: one fill byte
    // A 16-byte header of settings and results, then a 256 x 256 map. A pixel looks up 16 + (255 -
    // kR) * 256 + kB, which is where the rows 127 and 191 set below come from.
    Bytes params(16 + 65536, 0);
    params[0] = 1; // ratio scale 64
    params[5] = 200;
    params[6] = 10;
    // (B, G, R) = (0, 100, 50): kB = min(255, 6400) = 255, kR = min(255, 6400 / 50 = 128): row 127, column 255.
    params[16 + 127 * 256 + 255] = 1;
    // (B, G, R) = (100, 100, 100): kB = kR = 64: row 191, column 64.
    params[16 + 191 * 256 + 64] = 1;
    // The image is classified in place: a pixel turns into three bytes of 255 or three of 0, and
    // the 0xEE fill byte has to survive.
    Bytes img = {0, 100, 50, 100, 100, 100, 100, 250, 100, 0, 0, 0, 3, 4, 5, 0xEE};
    DetectWhitePixels(img.data(), params.data(), w, h);
    const Bytes expected = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE};
    EXPECT_EQ(img, expected) << "G 250 is above the upper limit; G 0 uses row 255, column 0 (not set)";
    // The means cover just the two white pixels, stored R, G, B: R (50 + 100) / 2 = 75, G 100, B
    // (0 + 100) / 2 = 50.
    EXPECT_EQ(params[8], 75);
    EXPECT_EQ(params[9], 100);
    EXPECT_EQ(params[10], 50);
    // The count of white pixels takes four bytes, highest byte first, so 2 is stored as 0, 0, 0,
    // 2.
    EXPECT_EQ((Bytes{params[11], params[12], params[13], params[14]}), (Bytes{0, 0, 0, 2}));

    Bytes none = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 0};
    params[6] = 255;
    DetectWhitePixels(none.data(), params.data(), w, h);
    EXPECT_EQ(none, Bytes(16, 0));
    // The bytes are unsigned, so a sum of 0 means each mean and count byte is 0. This also shows
    // that the results of the first call were replaced and that an empty selection gives no
    // division by zero.
    EXPECT_EQ(params[8] + params[9] + params[10] + params[11] + params[12] + params[13] + params[14], 0);
}

TEST(AverageRgbInArea, ScaleAndClampedBounds)
{
    const int w = 3, h = 2; // stride 12
    Bytes img(24, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            img[y * 12 + 3 * x] = static_cast<std::uint8_t>(x + 1);     // B
            img[y * 12 + 3 * x + 1] = static_cast<std::uint8_t>(10 * y); // G
            img[y * 12 + 3 * x + 2] = 7;                                 // R
        }
    // The last argument is a number of decimal digits, applied before the division: B over columns
    // 0 and 1 is 1.5, and one digit gives 15, not 10. The results for 9 show a factor of 1000000,
    // and -1 gives a factor of 1. Upper bounds are exclusive, outside bounds clip to the image,
    // and the empty area {2, 1, 2, 2} gives zeros.
    const struct {
        int x0, y0, x1, y1, n, r, g, b;
    } cases[] = {
        {0, 0, 3, 2, 0, 7, 5, 2},          {0, 0, 3, 2, 9, 7000000, 5000000, 2000000},
        {0, 0, 2, 2, 1, 70, 50, 15},       {-5, -5, 99, 99, -1, 7, 5, 2},
        {2, 1, 2, 2, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int r = -1, g = -1, b = -1;
        AverageRgbInArea(img.data(), w, h, c.x0, c.y0, c.x1, c.y1, &r, &g, &b, c.n);
        EXPECT_EQ(r, c.r) << c.n;
        EXPECT_EQ(g, c.g) << c.n;
        EXPECT_EQ(b, c.b) << c.n;
    }
}

TEST(AverageYuvInArea, ByteRotation)
{
    // Width 8: pairs at columns 0 and 2 lie inside x1 = 4; the pairs from column 4 on do not.
    const int w = 8, h = 1;
    // Bytes run luma, chroma, luma, chroma, two pixels to a group of four. The 9s from column 4 on
    // would pull every mean down if a group outside the area were counted.
    const Bytes buf = {100, 140, 110, 120, 50, 130, 60, 100, 9, 9, 9, 9, 9, 9, 9, 9};
    int y, c1, c2;
    AverageYuvInArea(buf.data(), w, h, 0, 0, 4, 1, &y, &c1, &c2, 0);
    EXPECT_EQ(y, (100 + 110 + 50 + 60) / 4);
    EXPECT_EQ(c1, (140 + 130) / 2 - 128);
    EXPECT_EQ(c2, (120 + 100) / 2 - 128);
    // Mode 3 swaps the roles of the bytes: the odd ones are averaged as luma, 490 / 4 = 122, and
    // the even ones as chroma, 75 - 128 = -53. The bound 5 cuts the group at columns 4 and 5 in
    // half, so that group is left out.
    AverageYuvInArea(buf.data(), w, h, 0, 0, 5, 1, &y, &c1, &c2, 3);
    EXPECT_EQ(y, (140 + 120 + 130 + 100) / 4);
    EXPECT_EQ(c1, (100 + 50) / 2 - 128);
    AverageYuvInArea(buf.data(), w, h, 0, 0, 0, 1, &y, &c1, &c2, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(c1, -128) << "an empty area gives a chroma sum of 0";

    int o1, o2, o3;
    // This form takes its width and column bounds in bytes and reports chroma without subtracting
    // 128. The buffer holds a single row although the height passed is 2, so the area has to end
    // at row 1.
    const Bytes bytes = {100, 140, 110, 120, 50, 130, 60, 100, 1, 2};
    EXPECT_EQ(AverageYuvBytesInArea(bytes.data(), 10, 2, 0, 0, 10, 1, &o1, &o2, &o3, 0), 110);
    EXPECT_EQ(o1, (100 + 110 + 50 + 60) / 4) << "the group at byte 8 would cross the row end";
    EXPECT_EQ(o2, 135);
}

TEST(AverageBayerCells, PhasesAndScale)
{
    const int w = 4, h = 4;
    // Cell positions (0,0) = 10, (0,1) = 20, (1,0) = 30, (1,1) = 40.
    Bytes raw(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw[y * w + x] = static_cast<std::uint8_t>(10 + 10 * (x & 1) + 20 * (y & 1));
    // Number the cell positions 0 to 3 in reading order: output i then takes position i ^ p. For p
    // = 1 that is positions 1, 0, 3, 2, or 20, 10, 40, 30. Phase 7 acts as phase 0 and is not
    // masked to 3.
    const struct {
        int p, o0, o1, o2, o3;
    } cases[] = {{0, 10, 20, 30, 40}, {1, 20, 10, 40, 30}, {2, 30, 40, 10, 20}, {3, 40, 30, 20, 10}, {7, 10, 20, 30, 40}};
    for (const auto& c : cases) {
        int o[4];
        AverageBayerCellsInArea(raw.data(), w, h, 0, 0, 4, 4, &o[0], &o[1], &o[2], &o[3], c.p, 1);
        // One decimal digit is asked for, so each mean comes back times 10.
        EXPECT_EQ(o[0], c.o0 * 10) << c.p;
        EXPECT_EQ(o[1], c.o1 * 10) << c.p;
        EXPECT_EQ(o[2], c.o2 * 10) << c.p;
        EXPECT_EQ(o[3], c.o3 * 10) << c.p;
    }
    int o[4];
    AverageBayerCells(o, raw.data(), w, h);
    // The whole-image form goes round the cell instead of row by row: (0,0), (0,1), (1,1), (1,0).
    // Its last two values are therefore swapped against phase 0 above.
    EXPECT_EQ((std::vector<int>{o[0], o[1], o[2], o[3]}), (std::vector<int>{10, 20, 40, 30}));
    Bytes rgb(w * h * 3);
    // Only the G bytes carry the mosaic. B and R stay 0, so reading the wrong channel would lower
    // the means.
    for (int i = 0; i < w * h; ++i)
        rgb[3 * i + 1] = raw[i];
    AverageGreenCellsRgb24(o, rgb.data(), w, h);
    EXPECT_EQ((std::vector<int>{o[0], o[1], o[2], o[3]}), (std::vector<int>{10, 20, 40, 30}));
}

TEST(MeasureSharpnessInArea, RampAndFlat)
{
    const int w = 20, h = 20;
    Bytes ramp(w * h * 3), flat(w * h * 3, 80);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ramp[(y * w + x) * 3 + 1] = static_cast<std::uint8_t>(x);
    int edge = -1, detail = -1, o3 = -1, o4 = -1;
    // Anchors at rows and columns 6, 8, 10, 12: 16 anchors of edge 8 and detail (4 + 14 + 6 + 12) >> 2 = 9.
    MeasureSharpnessInArea(ramp.data(), w, h, 0, 0, w, h, &edge, &detail, &o3, &o4);
    // The sums are not divided by the number of anchors: 16 * 8 = 128 and 16 * 9 = 144.
    EXPECT_EQ(edge, 128);
    EXPECT_EQ(detail, 144);
    EXPECT_EQ(o3, 0);
    EXPECT_EQ(o4, 0);
    MeasureSharpnessInArea(flat.data(), w, h, 0, 0, w, h, &edge, &detail, &o3, &o4);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(detail, 0);
    MeasureSharpnessInArea(ramp.data(), 10, 10, 0, 0, 10, 10, &edge, &detail, &o3, &o4);
    EXPECT_EQ(edge, 0) << "an image too small for the margin has no anchor";
}

TEST(Rgb24Histograms, GreyImageNormalisesToItsBin)
{
    for (int v : {0, 77, 255}) {
        const int w = 3, h = 2;
        Bytes img(12 * h, static_cast<std::uint8_t>(v));
        Bytes hist(98336, 0xEE);
        AccumulateRgb24Histograms(img.data(), hist.data(), w, h, 0, 0, w, h);
        // These weights add up to 255 of 256, so grey loses a little luma: 77 gives 76 and 255
        // gives 254. The whole-image form below divides by 100 and keeps v exactly.
        const int luma = (255 * v) >> 8;
        const int bins[4] = {v, v, v, luma};
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 256; ++i) {
                // Eight tables of 256 entries start at byte 8192: four histograms, then their four
                // running sums, ending at 16384 where the peak bins begin. Counts are scaled so
                // that a full table is 1024, whatever the area. ASSERT stops at the first wrong
                // bin instead of reporting hundreds.
                ASSERT_EQ(u32(hist, 8192 + (t * 256 + i) * 4), i == bins[t] ? 1024u : 0u) << t << " " << i;
                ASSERT_EQ(u32(hist, 8192 + ((4 + t) * 256 + i) * 4), i >= bins[t] ? 1024u : 0u) << t << " " << i;
            }
        EXPECT_EQ(u32(hist, 16384), static_cast<std::uint32_t>(luma));
        EXPECT_EQ(u32(hist, 16388), static_cast<std::uint32_t>(v));

        Bytes whole(98336, 0xEE);
        AccumulateRgb24HistogramsWhole(img.data(), whole.data(), w, h);
        EXPECT_EQ(u32(whole, 8192 + v * 4), 1024u);
        EXPECT_EQ(u32(whole, 8192 + (3 * 256 + v) * 4), 1024u) << "luma (30R + 59G + 11B) / 100";
        EXPECT_EQ(u32(whole, 8192 + (7 * 256 + 255) * 4), 1024u);
        EXPECT_EQ(whole[16384], 0xEE) << "no peak bins";
    }
}

TEST(Rgb24Histograms, EmptyAreaGivesZeros)
{
    Bytes img(12 * 2, 9), hist(98336, 0xEE);
    // x0 equals x1, so no pixel is counted. The loop covers the eight tables and the four peak
    // entries after them, and the 0xEE filling shows that the zeros are really written.
    AccumulateRgb24Histograms(img.data(), hist.data(), 3, 2, 2, 1, 2, 2);
    for (std::size_t o = 8192; o < 16400; o += 4)
        ASSERT_EQ(u32(hist, o), 0u) << o;
}

// Packs 10-bit samples four to a group of five bytes.
Bytes pack10(const std::vector<int>& samples)
{
    // Samples left over after the last full group of four are dropped, so callers pass a multiple
    // of four.
    Bytes out(samples.size() / 4 * 5);
    for (std::size_t g = 0; g < samples.size() / 4; ++g) {
        int low = 0;
        for (int j = 0; j < 4; ++j) {
            const int v = samples[4 * g + j];
            out[5 * g + j] = static_cast<std::uint8_t>(v >> 2);
            // The first sample's low bits go to the top of the fifth byte. The row 300, 1023, 300,
            // 1023 packs to 75, 255, 75, 255 and 3 << 4 | 3 = 51.
            low |= (v & 3) << (6 - 2 * j);
        }
        out[5 * g + 4] = static_cast<std::uint8_t>(low);
    }
    return out;
}

// A packed 10-bit mosaic: even rows 100, 200 alternating; odd rows 300, 1023.
Bytes rawMosaic(int w, int h)
{
    std::vector<int> samples(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            samples[y * w + x] = (y & 1) ? ((x & 1) ? 1023 : 300) : ((x & 1) ? 200 : 100);
    return pack10(samples);
}

TEST(RawHistograms, PositionsPhaseAndRowOrder)
{
    const int w = 4, h = 4;
    const Bytes raw = rawMosaic(w, h);
    // y bounds count from the bottom: y0 = 3, y1 = -1 give rows 0 .. 3 (pairs from row 0 up to 4 -> h - 1).
    Bytes a(98336, 0), b(98336, 0);
    // The two calls differ only in the order of the row bounds, which must not matter.
    AccumulateRawHistograms(raw.data(), a.data(), w, h, 0, 3, 4, -2, 1);
    AccumulateRawHistograms(raw.data(), b.data(), w, h, 0, -2, 4, 3, 1);
    EXPECT_EQ(a, b);
    // Phase 1: canonical B is position (0, 1) of the image = 200, G of B rows 100, G of R rows 1023, R 300.
    const int peaks[4] = {200, 100, 1023, 300};
    for (int t = 0; t < 4; ++t) {
        // The 10-bit tables have 1024 entries each and start at byte 32768, with the peaks after
        // them at 65536. Four distinct sample values make any mix-up of positions visible. A
        // running sum is 0 just below the peak and 1024 from it on.
        EXPECT_EQ(u32(a, 32768 + (t * 1024 + peaks[t]) * 4), 1024u) << t;
        EXPECT_EQ(u32(a, 32768 + ((4 + t) * 1024 + peaks[t]) * 4), 1024u) << t;
        EXPECT_EQ(u32(a, 32768 + ((4 + t) * 1024 + peaks[t] - 1) * 4), 0u) << t;
        EXPECT_EQ(u32(a, 65536 + 4 * t), static_cast<std::uint32_t>(peaks[t])) << t;
    }
}

TEST(RawHistograms, RowBoundsAtTheIntLimitClipToTheImage)
{
    const int w = 4, h = 4;
    const Bytes raw = rawMosaic(w, h);
    // Phase 0 over the whole image: B 100, G of B rows 200, G of R rows 300, R 1023, each table 4 samples.
    const int peaks[4] = { 100, 200, 300, 1023 };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Flipping it from a bottom count with h - 1 - y would overflow an int, so the bound has to be
    // clipped first. Both orders of the bounds are tried.
    const struct {
        int y0, y1;
    } cases[] = { { -2147483647 - 1, 3 }, { 3, -2147483647 - 1 } };
    for (const auto& c : cases) {
        Bytes hist(98336, 0);
        AccumulateRawHistograms(raw.data(), hist.data(), w, h, 0, c.y0, 4, c.y1, 0);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(u32(hist, 32768 + (t * 1024 + peaks[t]) * 4), 1024u) << t << " y0 " << c.y0;
            EXPECT_EQ(u32(hist, 32768 + ((4 + t) * 1024 + peaks[t]) * 4), 1024u) << t << " y0 " << c.y0;
            EXPECT_EQ(u32(hist, 32768 + ((4 + t) * 1024 + peaks[t] - 1) * 4), 0u) << t << " y0 " << c.y0;
            EXPECT_EQ(u32(hist, 65536 + 4 * t), static_cast<std::uint32_t>(peaks[t])) << t << " y0 " << c.y0;
        }
    }
}

} // namespace
