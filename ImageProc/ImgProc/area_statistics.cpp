// Measurements of frames: white-pixel classification, means of a rectangle, sharpness and histograms.
#include "ImageProc/ImgProc/area_statistics.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ImageProc/ImgProc/frame_layout.h"
#include <vector>

namespace imgproc {

namespace {

// Bound clamped into 0 .. limit.
inline int bound(int v, int limit)
{
    // The lower bound is applied last, so a negative limit, such as h - 1 for h = 0, gives 0 and
    // the loops built on it run over nothing.
    return std::max(std::min(limit, v), 0);
}

// Divides in floating point so that the requested decimals survive, then truncates: sum 7, count
// 2, n 2 gives 3.5 * 100 = 350. A count of 0 divides by 1, which makes the mean of an empty area
// 0.
int scaledMean(long long sum, long long count, int n)
{
    static const double powers[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const double mean = static_cast<double>(sum) / static_cast<double>(std::max(count, 1LL));
    return static_cast<int>(mean * powers[std::clamp(n, 0, 6)]);
}

// Goes through memcpy because the destination is a plain byte pointer with no promise of 32-bit
// alignment. The value lands in the machine's own byte order.
inline void put32(std::uint8_t* at, std::uint32_t v)
{
    std::memcpy(at, &v, 4);
}

// Saturates instead of wrapping, so a 64-bit sum over a large area keeps its sign and stays at the
// limit.
inline int clampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Peak bin (largest count, first such bin) and cumulative table of one histogram.
std::uint32_t peakAndCumulative(const std::uint32_t* counts, std::uint32_t* cumulative, int bins)
{
    std::uint32_t peak = 0;
    std::uint32_t sum = 0;
    for (int i = 0; i < bins; ++i) {
        // The strict comparison keeps the lowest bin on a tie, and a histogram with no counts
        // reports bin 0.
        if (counts[i] > counts[peak])
            peak = static_cast<std::uint32_t>(i);
        // The last cumulative entry ends up as the total number of samples, which is what the
        // callers later scale against.
        sum += counts[i];
        cumulative[i] = sum;
    }
    return peak;
}

// 10-bit sample i of packed data: bits 9..2 in byte i + i / 4, bits 1..0 in the group's fifth byte.
inline int packedSample(const std::uint8_t* raw, std::size_t i)
{
    // Sample 6 is group 1, j = 2: its high bits are in byte 7 and its low bits in byte 9, shifted
    // down by 2. The first sample of a group owns the top two bits of the fifth byte.
    const std::size_t group = i / 4, j = i % 4;
    const int low = (raw[group * 5 + 4] >> (6 - 2 * j)) & 3;
    return (raw[group * 5 + j] << 2) | low;
}

} // namespace

// Classifies each pixel by its green-to-blue and green-to-red ratios, looked up in the map behind
// the parameter block. The frame is overwritten with a black and white mask, while the means and
// the count of the white pixels go back into params[8..14], below the map at offset 16.
void DetectWhitePixels(std::uint8_t* img, std::uint8_t* params, int w, int h)
{
    if (!img || !params)
        return;
    // The scale is the ratio value that stands for equal channels: with 128, g equal to b gives kB
    // = 128, and ratios from about 2 upwards saturate at 255.
    const int scale = params[0] == 1 ? 64 : 128;
    const int upper = params[5], lower = params[6];
    const std::uint8_t* map = params + 16;
    long long sumR = 0, sumG = 0, sumB = 0;
    std::uint32_t count = 0;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* px = img + y * stride;
        for (int x = 0; x < w; ++x, px += 3) {
            const int b = px[0], g = px[1], r = px[2];
            const int kB = std::min(255, g * scale / std::max(b, 1));
            const int kR = std::min(255, g * scale / std::max(r, 1));
            // The map row runs against the red ratio. With scale 128 and b = 80, g = 100, r = 120,
            // kB is 160 and kR is 106, so the entry read is 149 * 256 + 160 = 38304.
            const bool white = g >= lower && g <= upper && map[(255 - kR) * 256 + kB] != 0;
            if (white) {
                sumR += r;
                sumG += g;
                sumB += b;
                ++count;
            }
            // The mask replaces the pixel in place, so the channels must have been read and summed
            // before this point.
            std::memset(px, white ? 255 : 0, 3);
        }
    }
    // With no white pixel the sums are 0 and the divisor becomes 1, so all three means are
    // reported as 0.
    const long long d = std::max<long long>(count, 1);
    params[8] = static_cast<std::uint8_t>(std::min<long long>(255, sumR / d));
    params[9] = static_cast<std::uint8_t>(std::min<long long>(255, sumG / d));
    params[10] = static_cast<std::uint8_t>(std::min<long long>(255, sumB / d));
    // The count is stored most significant byte first, whatever the machine's byte order.
    params[11] = static_cast<std::uint8_t>(count >> 24);
    params[12] = static_cast<std::uint8_t>(count >> 16);
    params[13] = static_cast<std::uint8_t>(count >> 8);
    params[14] = static_cast<std::uint8_t>(count);
}

// Sums bytes 0, 1 and 2 of each pixel as B, G and R. A null image, or a rectangle that is empty or
// reversed after clamping, leaves the count at 0 and writes zeros; the output pointers are written
// in every case.
void AverageRgbInArea(const std::uint8_t* img, int w, int h, int x0, int y0, int x1, int y1, int* outR, int* outG,
                      int* outB, int n)
{
    long long sum[3] = {0, 0, 0};
    long long count = 0;
    const int ys = bound(y0, h), ye = bound(y1, h), xs = bound(x0, w), xe = bound(x1, w);
    const std::size_t stride = filledStride(w);
    for (int y = ys; img && y < ye; ++y)
        for (int x = xs; x < xe; ++x) {
            const std::uint8_t* px = img + y * stride + 3 * static_cast<std::size_t>(x);
            sum[0] += px[0];
            sum[1] += px[1];
            sum[2] += px[2];
            ++count;
        }
    *outB = scaledMean(sum[0], count, n);
    *outG = scaledMean(sum[1], count, n);
    *outR = scaledMean(sum[2], count, n);
}

// Averages packed 4:2:2 data, four bytes for two pixels, where o rotates the byte roles: luma sits
// at r and r + 2, the two chroma values at r + 1 and r + 3, modulo 4. Chroma is returned as an
// offset from 128, so an area without pairs gives luma 0 and chroma -128.
void AverageYuvInArea(const std::uint8_t* buf, int w, int h, int x0, int y0, int x1, int y1, int* outY, int* outC1,
                      int* outC2, int o)
{
    // Brings negative values into 0..3 as well, since % keeps the sign: o = -1 gives 3.
    const int r = ((o % 4) + 4) % 4;
    long long luma = 0, c1 = 0, c2 = 0, pairs = 0;
    const int ys = bound(y0, h), ye = bound(y1, h);
    // The limit w - 3 keeps x at w - 4 or less, so the four bytes starting at 2 * x stay inside
    // the row.
    const int xs = bound(x0 - x0 % 4, w), xe = bound(x1 - x1 % 4, w - 3);
    for (int y = ys; buf && y < ye; ++y)
        for (int x = xs; x < xe; x += 2) {
            const std::uint8_t* q = buf + static_cast<std::size_t>(y) * 2 * w + 2 * static_cast<std::size_t>(x);
            luma += q[r] + q[(r + 2) % 4];
            c1 += q[(r + 1) % 4];
            c2 += q[(r + 3) % 4];
            ++pairs;
        }
    *outY = static_cast<int>(std::clamp<long long>(luma / std::max(2 * pairs, 1LL), 0, 255));
    *outC1 = static_cast<int>(std::clamp<long long>(c1 / std::max(pairs, 1LL) - 128, -128, 127));
    *outC2 = static_cast<int>(std::clamp<long long>(c2 / std::max(pairs, 1LL) - 128, -128, 127));
}

// Uses the same byte roles as AverageYuvInArea, but x and w count bytes here, not pixels, and
// chroma keeps its stored value without the 128 subtracted. The third mean is also the return
// value.
int AverageYuvBytesInArea(const std::uint8_t* buf, int w, int h, int x0, int y0, int x1, int y1, int* out1,
                          int* out2, int* out3, int o)
{
    const int r = ((o % 4) + 4) % 4;
    long long luma = 0, c1 = 0, c2 = 0, groups = 0;
    const int ys = bound(y0, h - 1), ye = bound(y1, h - 1);
    const int xs = bound(x0 - x0 % 2, w - 1), xe = bound(x1 - x1 % 2, w - 1);
    // Only groups that lie inside their row.
    for (int y = ys; buf && y < ye; ++y)
        for (int x = xs; x < xe && x + 4 <= w; x += 4) {
            const std::uint8_t* q = buf + static_cast<std::size_t>(y) * w + x;
            luma += q[r] + q[(r + 2) % 4];
            c1 += q[(r + 1) % 4];
            c2 += q[(r + 3) % 4];
            ++groups;
        }
    *out1 = clampToInt(luma / std::max(2 * groups, 1LL));
    *out2 = clampToInt(c1 / std::max(groups, 1LL));
    *out3 = clampToInt(c2 / std::max(groups, 1LL));
    return *out3;
}

// Sums the four positions of the 2 x 2 cells separately, then uses the phase only to choose which
// sum goes to which output. Coordinates are rounded to even values so that a cell is never split.
void AverageBayerCellsInArea(const std::uint8_t* raw, int w, int h, int x0, int y0, int x1, int y1, int* out0,
                             int* out1, int* out2, int* out3, int p, int n)
{
    p = normaliseBayerPhase(p);
    long long sum[2][2] = {{0, 0}, {0, 0}};
    long long cells = 0;
    // The limit h - 1 is excluded by the loop, so the row y + 1 read for each cell still exists;
    // the column limit works the same way.
    const int ys = bound(y0 - y0 % 2, h - 1), ye = bound(y1 - y1 % 2, h - 1);
    const int xs = bound(x0 - x0 % 2, w - 1), xe = bound(x1 - x1 % 2, w - 1);
    for (int y = ys; raw && y < ye; y += 2)
        for (int x = xs; x < xe; x += 2) {
            const std::uint8_t* c = raw + static_cast<std::size_t>(y) * w + x;
            sum[0][0] += c[0];
            sum[0][1] += c[1];
            sum[1][0] += c[w];
            sum[1][1] += c[w + 1];
            ++cells;
        }
    // The phase names the cell position that becomes out0. For p = 2 this is row 1, column 0, and
    // the outputs are then bottom-left, bottom-right, top-left, top-right.
    const int pr = p >> 1, pc = p & 1;
    *out0 = scaledMean(sum[pr][pc], cells, n);
    *out1 = scaledMean(sum[pr][1 ^ pc], cells, n);
    *out2 = scaledMean(sum[1 ^ pr][pc], cells, n);
    *out3 = scaledMean(sum[1 ^ pr][1 ^ pc], cells, n);
}

// Whole-frame means in clockwise order: top-left, top-right, bottom-right, bottom-left. This
// differs from the row order of AverageBayerCellsInArea and involves no phase. An odd last row or
// column is ignored, and the result is truncated to whole numbers.
int* AverageBayerCells(int* out, const std::uint8_t* raw, int w, int h)
{
    long long sum[4] = {0, 0, 0, 0};
    long long cells = 0;
    for (int y = 0; raw && y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2) {
            const std::uint8_t* c = raw + static_cast<std::size_t>(y) * w + x;
            sum[0] += c[0];
            sum[1] += c[1];
            sum[2] += c[w + 1];
            sum[3] += c[w];
            ++cells;
        }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<int>(sum[i] / std::max(cells, 1LL));
    return out;
}

// Same clockwise order as AverageBayerCells, taken from the green byte of each pixel. Rows are
// addressed as exactly 3 * w bytes, without the filledStride used by AverageRgbInArea.
int* AverageGreenCellsRgb24(int* out, const std::uint8_t* img, int w, int h)
{
    long long sum[4] = {0, 0, 0, 0};
    long long cells = 0;
    auto g = [&](int x, int y) { return img[(static_cast<std::size_t>(y) * w + x) * 3 + 1]; };
    for (int y = 0; img && y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2) {
            sum[0] += g(x, y);
            sum[1] += g(x + 1, y);
            sum[2] += g(x + 1, y + 1);
            sum[3] += g(x, y + 1);
            ++cells;
        }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<int>(sum[i] / std::max(cells, 1LL));
    return out;
}

// Adds up green differences at every second row and column. The results are sums, not means, so
// they grow with the area and compare only between rectangles of equal size. A uniform area gives
// 0 for both.
void MeasureSharpnessInArea(const std::uint8_t* img, int w, int h, int x0, int y0, int x1, int y1, int* outEdge,
                            int* outDetail, int* out3, int* out4)
{
    long long edge = 0, detail = 0;
    // The sampling below reaches 3 rows up and down and from 1 column left to 5 right, so a margin
    // of 6 keeps it inside the image. When a side is shorter than 12, both bounds become 6 and
    // nothing is read.
    const int ys = std::max(std::min(h - 6, y0), 6), ye = std::max(std::min(h - 6, y1), 6);
    const int xs = std::max(std::min(w - 6, x0), 6), xe = std::max(std::min(w - 6, x1), 6);
    for (int y = ys; img && y < ye; y += 2)
        for (int x = xs; x < xe; x += 2) {
            auto G = [&](int dx, int dy) {
                return static_cast<int>(img[(static_cast<std::size_t>(y + dy) * w + x + dx) * 3 + 1]);
            };
            // The first term compares column +1 with column +3 over four rows, the second row -1
            // with row +1 over four columns. If column +1 holds 10 and column +3 holds 20, the
            // first term is |40 - 80| = 40.
            edge += std::abs(G(1, -3) + G(1, -1) + G(1, 1) + G(1, 3) - G(3, -3) - G(3, -1) - G(3, 1) - G(3, 3))
                + std::abs(G(-1, -1) + G(1, -1) + G(3, -1) + G(5, -1) - G(-1, 1) - G(1, 1) - G(3, 1) - G(5, 1));
            // Four times the centre is set against sums of four neighbours, which keeps everything
            // in integers. The shift then averages the four absolute differences for this position
            // before they are added.
            const int c = 4 * G(0, 0);
            detail += (std::abs(c - (G(1, -3) + G(1, -1) + G(-1, -1) + G(3, -1)))
                       + std::abs(c - (G(3, -3) + G(3, -1) + G(3, 1) + G(5, -1)))
                       + std::abs(c - (G(1, -1) + G(1, 1) + G(5, -1) + G(-1, 1)))
                       + std::abs(c - (G(1, 1) + G(3, 1) + G(5, 1) + G(3, 3))))
                >> 2;
        }
    *outEdge = clampToInt(edge);
    *outDetail = clampToInt(detail);
    *out3 = 0;
    *out4 = 0;
}

// Builds one 1024-bin histogram per cell position from packed 10-bit data. hist receives raw
// counts and cumulative counts at 0, their scaled forms at 32768 and the four peak bins at 65536,
// so it must hold at least 65552 bytes. With a null raw, zero tables are still written.
void AccumulateRawHistograms(const std::uint8_t* raw, std::uint8_t* hist, int w, int h, int x0, int y0, int x1,
                             int y1, int p)
{
    if (!hist)
        return;
    p = normaliseBayerPhase(p);
    constexpr int kBins = 1024;
    std::vector<std::uint32_t> tables(8 * kBins, 0); // four counts, then four cumulative
    // Rows counted from the end in 64 bits: h - 1 - y leaves the int range for y near its minimum.
    const long long a = static_cast<long long>(h) - 1 - y0, b = static_cast<long long>(h) - 1 - y1;
    // Counting from the end reverses the order of the rows, so the two bounds are sorted again.
    // For h = 480, y0 = 10 and y1 = 100 become 469 and 379, and after rounding to even the loop
    // covers rows 378 to 467.
    const long long m = std::min(a, b), M = std::max(a, b);
    auto rowBound
        = [h](long long v) { return static_cast<int>(std::max(std::min<long long>(h - 1, v), 0LL)); };
    const int ys = rowBound(m - m % 2), ye = rowBound(M - M % 2);
    const int xs = bound(x0 - x0 % 4, w - 1), xe = bound(x1 - x1 % 4, w - 1);
    const int pr = p >> 1, pc = p & 1;
    std::uint32_t* table[2][2];
    // Table 0 belongs to the cell position named by the phase, the same order as the outputs of
    // AverageBayerCellsInArea. For p = 1 the top-left samples go to table 1 and the top-right ones
    // to table 0.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            table[r][c] = tables.data() + (2 * (r ^ pr) + (c ^ pc)) * kBins;
    long long samplesPerTable = 0;
    for (int y = ys; raw && y < ye; y += 2)
        for (int x = xs; x < xe && x + 4 <= w; x += 4) {
            for (int r = 0; r < 2; ++r) {
                const std::size_t first = static_cast<std::size_t>(y + r) * w + x;
                for (int j = 0; j < 4; ++j)
                    ++table[r][j & 1][packedSample(raw, first + j)];
            }
            // Each step reads four samples in each of two rows, which is two for every table.
            samplesPerTable += 2;
        }
    std::uint32_t peaks[4];
    for (int t = 0; t < 4; ++t)
        peaks[t] = peakAndCumulative(&tables[t * kBins], &tables[(4 + t) * kBins], kBins);
    // The raw counts must be copied out before the loop below scales the same tables in place.
    std::memcpy(hist, tables.data(), tables.size() * 4);
    // 64-bit products: large frames would overflow the 32-bit forms.
    for (int t = 0; t < 4; ++t) {
        // Read before the loop, because the peak bin is itself rescaled to 1024 there. With a peak
        // of 500, a bin of 125 becomes 256.
        const long long peakCount = std::max<long long>(tables[t * kBins + peaks[t]], 1);
        for (int i = 0; i < kBins; ++i) {
            std::uint32_t& bin = tables[t * kBins + i];
            bin = static_cast<std::uint32_t>(bin * 1024LL / peakCount);
            std::uint32_t& cum = tables[(4 + t) * kBins + i];
            cum = static_cast<std::uint32_t>(cum * 1024LL / std::max(samplesPerTable, 1LL));
        }
    }
    std::memcpy(hist + 32768, tables.data(), tables.size() * 4);
    for (int t = 0; t < 4; ++t)
        put32(hist + 65536 + 4 * t, peaks[t]);
}

// The 8-bit counterpart of AccumulateRawHistograms, with rows counted from the start of the
// buffer. Raw tables go to 0, scaled ones to 8192 and the peak bins to 16384, so hist needs at
// least 16400 bytes.
void AccumulateRgb24Histograms(const std::uint8_t* img, std::uint8_t* hist, int w, int h, int x0, int y0, int x1,
                               int y1)
{
    if (!hist)
        return;
    std::vector<std::uint32_t> tables(8 * 256, 0); // R, G, B, luma, then cumulative
    const int ys = bound(y0, h), ye = bound(y1, h), xs = bound(x0, w), xe = bound(x1, w);
    const std::size_t stride = filledStride(w);
    long long pixels = 0;
    for (int y = ys; img && y < ye; ++y)
        for (int x = xs; x < xe; ++x) {
            const std::uint8_t* px = img + y * stride + 3 * static_cast<std::size_t>(x);
            const int b = px[0], g = px[1], r = px[2];
            ++tables[r];
            ++tables[256 + g];
            ++tables[512 + b];
            // The weights add up to 255, so a white pixel gives 65025 >> 8 = 254 and the index
            // cannot leave the table.
            ++tables[768 + ((76 * r + 151 * g + 28 * b) >> 8)];
            ++pixels;
        }
    std::uint32_t peaks[4];
    for (int t = 0; t < 4; ++t)
        peaks[t] = peakAndCumulative(&tables[t * 256], &tables[(4 + t) * 256], 256);
    std::memcpy(hist, tables.data(), tables.size() * 4);
    for (int t = 0; t < 4; ++t) {
        const double peakCount = std::max<std::uint32_t>(tables[t * 256 + peaks[t]], 1);
        for (int i = 0; i < 256; ++i) {
            std::uint32_t& bin = tables[t * 256 + i];
            bin = static_cast<std::uint32_t>(bin / peakCount * 1024.0);
            std::uint32_t& cum = tables[(4 + t) * 256 + i];
            cum = static_cast<std::uint32_t>(cum / static_cast<double>(std::max(pixels, 1LL)) * 1024.0);
        }
    }
    std::memcpy(hist + 8192, tables.data(), tables.size() * 4);
    // The luma peak comes first here, although luma is the fourth table.
    put32(hist + 16384, peaks[3]);
    put32(hist + 16388, peaks[0]);
    put32(hist + 16392, peaks[1]);
    put32(hist + 16396, peaks[2]);
}

// Covers the full frame and keeps only scaled tables: neither raw counts nor peak bins are stored.
void AccumulateRgb24HistogramsWhole(const std::uint8_t* img, std::uint8_t* hist, int w, int h)
{
    if (!hist)
        return;
    std::vector<std::uint32_t> tables(8 * 256, 0);
    const std::size_t stride = filledStride(w);
    for (int y = 0; img && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* px = img + y * stride + 3 * static_cast<std::size_t>(x);
            const int b = px[0], g = px[1], r = px[2];
            ++tables[r];
            ++tables[256 + g];
            ++tables[512 + b];
            // These weights add up to 100, so white falls into bin 255, not 254 as in
            // AccumulateRgb24Histograms; luma tables from the two functions are not
            // interchangeable.
            ++tables[768 + std::min(255, (30 * r + 59 * g + 11 * b) / 100)];
        }
    const long long pixels = std::max(static_cast<long long>(w) * h, 1LL);
    for (int t = 0; t < 4; ++t) {
        const std::uint32_t peak = peakAndCumulative(&tables[t * 256], &tables[(4 + t) * 256], 256);
        const long long peakCount = std::max<long long>(tables[t * 256 + peak], 1);
        for (int i = 0; i < 256; ++i) {
            std::uint32_t& bin = tables[t * 256 + i];
            // Widened to 64 bits before the shift, since a count above 4194303 would lose its top
            // bits in 32.
            bin = static_cast<std::uint32_t>((static_cast<long long>(bin) << 10) / peakCount);
            std::uint32_t& cum = tables[(4 + t) * 256 + i];
            cum = static_cast<std::uint32_t>((static_cast<long long>(cum) << 10) / pixels);
        }
    }
    // The scaled tables go to both places, so a reader of the start of the buffer gets values in
    // 0..1024 here rather than counts.
    std::memcpy(hist, tables.data(), tables.size() * 4);
    std::memcpy(hist + 8192, tables.data(), tables.size() * 4);
}

} // namespace imgproc
