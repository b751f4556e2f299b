// Filters and frame statistics: sorts, luma noise filters in YUV 4:4:4, medians, box and difference
// filters, frame averaging, luma statistics and small mask operations.
#include "ImageProc/ImgProc/filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/simd_avx2.h"
#include "ImageProc/ImgProc/yuv444.h"

namespace imgproc {

namespace {

// The Y plane of a filled-row YUV 4:4:4 image, read with clamped coordinates.
struct LumaView {
    const std::uint8_t* base;
    int w, h;
    std::size_t stride;
    int operator()(int x, int y) const
    {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return base[y * stride + 3 * static_cast<std::size_t>(x)];
    }
};

// Medians by compare-exchange networks: no branches, the same middle element as a full sort.
inline void order(int& a, int& b)
{
    const int lo = a < b ? a : b;
    b = a < b ? b : a;
    a = lo;
}

inline int median(std::array<int, 3> v)
{
    order(v[0], v[1]);
    order(v[1], v[2]);
    order(v[0], v[1]);
    return v[1];
}

inline int median(std::array<int, 5> v)
{
    order(v[0], v[1]);
    order(v[3], v[4]);
    order(v[0], v[3]);
    order(v[1], v[4]);
    order(v[1], v[2]);
    order(v[2], v[3]);
    order(v[1], v[2]);
    return v[2];
}

inline int median(std::array<int, 9> v)
{
    order(v[1], v[2]);
    order(v[4], v[5]);
    order(v[7], v[8]);
    order(v[0], v[1]);
    order(v[3], v[4]);
    order(v[6], v[7]);
    order(v[1], v[2]);
    order(v[4], v[5]);
    order(v[7], v[8]);
    order(v[0], v[3]);
    order(v[5], v[8]);
    order(v[4], v[7]);
    order(v[3], v[6]);
    order(v[1], v[4]);
    order(v[2], v[5]);
    order(v[4], v[7]);
    order(v[4], v[2]);
    order(v[6], v[4]);
    order(v[4], v[2]);
    return v[4];
}

// The wide 3 x 3 median of one channel of a filled-row image. Each row's channel is gathered once
// into a plane with one repeated sample on each side, so the window needs no clamping; the median
// comes from sorted columns (the largest low, the smallest high and the median of the middles).
// Frames narrower than one block or wider than the stack planes take the plain form.
constexpr int kWideMedianMaxWidth = 8192;

ZT_AVX2 void channelPlaneAvx2(const std::uint8_t* row, int ch, int w, std::uint8_t* plane)
{
    int x = 0;
    for (; x + 32 <= w; x += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane + x), simd::loadChannel32(row + 3 * x, ch));
    for (; x < w; ++x)
        plane[x] = row[3 * x + ch];
    plane[-1] = plane[0];
    plane[w] = plane[w - 1];
}

ZT_AVX2 inline __m256i loadAt(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZT_AVX2 inline __m256i median3(__m256i a, __m256i b, __m256i c)
{
    return _mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(_mm256_max_epu8(a, b), c));
}

// Medians of the 3 x 3 windows around columns x .. x + 31 of three padded planes.
ZT_AVX2 inline __m256i median3x3Block(const std::uint8_t* up, const std::uint8_t* cur, const std::uint8_t* down,
                                      int x)
{
    __m256i lo[3], mid[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        const __m256i a = loadAt(up + x + i - 1), b = loadAt(cur + x + i - 1), c = loadAt(down + x + i - 1);
        const __m256i l = _mm256_min_epu8(a, b), h = _mm256_max_epu8(a, b);
        lo[i] = _mm256_min_epu8(l, c);
        hi[i] = _mm256_max_epu8(h, c);
        mid[i] = _mm256_max_epu8(l, _mm256_min_epu8(h, c));
    }
    const __m256i maxLo = _mm256_max_epu8(_mm256_max_epu8(lo[0], lo[1]), lo[2]);
    const __m256i minHi = _mm256_min_epu8(_mm256_min_epu8(hi[0], hi[1]), hi[2]);
    return median3(maxLo, median3(mid[0], mid[1], mid[2]), minHi);
}

// Runs put(row, x, medians) for every row and every block of 32 columns; the last block overlaps the
// one before it when w is not a multiple of 32 (the same values are written twice).
template <class Put>
ZT_AVX2 inline void median3x3Avx2(const std::uint8_t* src, std::size_t stride, int ch, int w, int h, Put put)
{
    alignas(32) std::uint8_t planes[3][kWideMedianMaxWidth + 64];
    auto plane = [&](int y) { return planes[y % 3] + 32; };
    channelPlaneAvx2(src, ch, w, plane(0));
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h)
            channelPlaneAvx2(src + (y + 1) * stride, ch, w, plane(y + 1));
        const std::uint8_t* up = plane(y > 0 ? y - 1 : 0);
        const std::uint8_t* cur = plane(y);
        const std::uint8_t* down = plane(y + 1 < h ? y + 1 : y);
        for (int x = 0;; x += 32) {
            x = std::min(x, w - 32);
            put(y, x, median3x3Block(up, cur, down, x));
            if (x == w - 32)
                break;
        }
    }
}

bool wideMedian(int w)
{
    return w >= 32 && w <= kWideMedianMaxWidth && haveAvx2();
}

ZT_AVX2 void medianGreyAvx2(const std::uint8_t* src, std::uint8_t* dst, int ch, int w, int h)
{
    const std::size_t stride = filledStride(w);
    median3x3Avx2(src, stride, ch, w, h, [&](int y, int x, __m256i m) ZT_AVX2 {
        simd::storeBgr32(dst + y * stride + 3 * static_cast<std::size_t>(x), m, m, m);
    });
}

// Byte 0 of every pixel of target gets the median of byte 0 of source; bytes 1 and 2 stay.
ZT_AVX2 void medianLumaAvx2(const std::uint8_t* source, std::uint8_t* target, int w, int h)
{
    const std::size_t stride = filledStride(w);
    __m256i lumaBytes[3];
    simd::interleaveBgr32(_mm256_set1_epi8(-1), _mm256_setzero_si256(), _mm256_setzero_si256(), lumaBytes);
    median3x3Avx2(source, stride, 0, w, h, [&](int y, int x, __m256i m) ZT_AVX2 {
        std::uint8_t* d = target + y * stride + 3 * static_cast<std::size_t>(x);
        __m256i spread[3];
        simd::interleaveBgr32(m, m, m, spread);
        for (int i = 0; i < 3; ++i) {
            __m256i* p = reinterpret_cast<__m256i*>(d + 32 * i);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), spread[i], lumaBytes[i]));
        }
    });
}

// The wide box filter for radii 1 to 7: column sums of the window rows in 16-bit lanes, each window
// sum added straight from 2r + 1 columns (at most 15 x 15 x 255, so still 16 bits), and the mean as
// (sum + 1/2) times the single-precision reciprocal of the count, truncated: (sum + 1/2) / count
// lies at least 1/(2 count) from any integer, far more than the rounding error of the product
// (below 2^-22 of sums under 2^16), so it truncates to the integer quotient. Columns whose window
// leaves the image are summed one by one.
constexpr int kWideBoxMaxRadius = 7;

bool wideBox(int w, int r)
{
    return r >= 1 && r <= kWideBoxMaxRadius && 3 * (w - 2 * r) >= 16 && haveAvx2();
}

ZT_AVX2 void addRowAvx2(std::uint16_t* column, const std::uint8_t* row, std::size_t n, bool subtract)
{
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i* c = reinterpret_cast<__m256i*>(column + i);
        const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
        const __m256i old = _mm256_loadu_si256(c);
        _mm256_storeu_si256(c, subtract ? _mm256_sub_epi16(old, v) : _mm256_add_epi16(old, v));
    }
    for (; i < n; ++i)
        column[i] = static_cast<std::uint16_t>(subtract ? column[i] - row[i] : column[i] + row[i]);
}

// runs[k][i]: the sum of 2^k columns of one channel from element i on (16 bits, wrapping sums of the
// column sums are exact below 2^16), made from runs[k - 1] over the elements whose run stays in the row.
ZT_AVX2 void doubleRuns(const std::uint16_t* in, std::uint16_t* out, std::size_t n, std::size_t step)
{
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + step))));
    for (; i < n; ++i)
        out[i] = static_cast<std::uint16_t>(in[i] + in[i + step]);
}

// Means of the window sums of elements i .. i + 15 (all inside the interior), stored as bytes. The
// window of 2r + 1 columns is cut into runs of 8, 4, 2 and 1 columns by the bits of its width.
ZT_AVX2 inline void boxBlock(const std::uint16_t* const* runs, std::size_t i, int r, __m256 inverse,
                             std::uint8_t* out)
{
    const int n = 2 * r + 1;
    const std::size_t start = i - 3 * static_cast<std::size_t>(r);
    __m256i sum = _mm256_setzero_si256();
    int covered = 0;
    for (int k = 3; k >= 0; --k)
        if (n & (1 << k)) {
            const std::uint16_t* at = runs[k] + start + 3 * static_cast<std::size_t>(covered);
            sum = _mm256_add_epi16(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
            covered += 1 << k;
        }
    __m256i q[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i wide = _mm256_cvtepu16_epi32(half ? _mm256_extracti128_si256(sum, 1) : _mm256_castsi256_si128(sum));
        const __m256 centred = _mm256_add_ps(_mm256_cvtepi32_ps(wide), _mm256_set1_ps(0.5f));
        q[half] = _mm256_cvttps_epi32(_mm256_mul_ps(centred, inverse));
    }
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q[0], q[1]), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
}

ZT_AVX2 void boxFilterAvx2(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r)
{
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    std::vector<std::uint16_t> column(rowBytes, 0), longer(3 * rowBytes, 0);
    std::uint16_t* runs[4] = {column.data(), longer.data(), longer.data() + rowBytes, longer.data() + 2 * rowBytes};
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        addRowAvx2(column.data(), src + y * rowBytes, rowBytes, false);
    // Interior elements: columns r .. w - 1 - r, whose windows lie inside the row.
    const std::size_t first = 3 * static_cast<std::size_t>(r), end = 3 * static_cast<std::size_t>(w - r);
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r < h)
                addRowAvx2(column.data(), src + (y + r) * rowBytes, rowBytes, false);
            if (y - r - 1 >= 0)
                addRowAvx2(column.data(), src + (y - r - 1) * rowBytes, rowBytes, true);
        }
        for (int k = 1; (1 << k) <= 2 * r + 1; ++k) {
            const std::size_t step = 3 * (std::size_t{1} << (k - 1));
            doubleRuns(runs[k - 1], runs[k], rowBytes - 3 * ((std::size_t{1} << k) - 1), step);
        }
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        std::uint8_t* out = dst + y * rowBytes;
        const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(rows * (2 * r + 1)));
        for (std::size_t i = first;; i += 16) {
            i = std::min(i, end - 16);
            boxBlock(runs, i, r, inverse, out);
            if (i == end - 16)
                break;
        }
        for (int x = 0; x < w; ++x) {
            if (x == r)
                x = w - r;
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (int c = x0; c <= x1; ++c)
                    sum += column[3 * c + k];
                out[3 * x + k] = static_cast<std::uint8_t>(sum / (rows * (x1 - x0 + 1)));
            }
        }
    }
}

enum class LumaRule { None, Median3x3, Row3, Row3IfDark, Seven, SevenTrimmed, DiagonalIfDark, Row5, Diagonal };

// New Y of (x, y) from the unfiltered luma, or -1 to keep it.
int filteredLuma(const LumaView& Y, int x, int y, LumaRule rule)
{
    switch (rule) {
    case LumaRule::Median3x3:
        return median(std::array<int, 9>{Y(x - 1, y - 1), Y(x, y - 1), Y(x + 1, y - 1), Y(x - 1, y), Y(x, y),
                                         Y(x + 1, y), Y(x - 1, y + 1), Y(x, y + 1), Y(x + 1, y + 1)});
    case LumaRule::Row3:
    case LumaRule::Row3IfDark: {
        std::array<int, 3> v{Y(x - 1, y), Y(x, y), Y(x + 1, y)};
        std::sort(v.begin(), v.end());
        return (rule == LumaRule::Row3 || v[0] < 64) ? v[1] : -1;
    }
    case LumaRule::Seven:
    case LumaRule::SevenTrimmed: {
        const int c = Y(x, y);
        const int d = std::max(std::abs(Y(x - 2, y) - c), std::abs(Y(x + 2, y) - c));
        if (d <= 40)
            return -1;
        std::array<int, 7> v;
        for (int i = 0; i < 7; ++i)
            v[i] = Y(x - 6 + 2 * i, y);
        std::sort(v.begin(), v.end());
        return rule == LumaRule::Seven ? v[3] : (v[2] + v[3] + v[4]) / 3;
    }
    case LumaRule::DiagonalIfDark:
    case LumaRule::Diagonal: {
        std::array<int, 5> v{Y(x - 1, y - 1), Y(x, y), Y(x + 1, y + 1), Y(x - 1, y + 1), Y(x + 1, y - 1)};
        std::sort(v.begin(), v.end());
        return (rule == LumaRule::Diagonal || v[0] < 64) ? v[2] : -1;
    }
    case LumaRule::Row5:
        return median(std::array<int, 5>{Y(x - 2, y), Y(x - 1, y), Y(x, y), Y(x + 1, y), Y(x + 2, y)});
    case LumaRule::None:
        break;
    }
    return -1;
}

// Writes the filtered Y of every pixel into target, reading the unfiltered Y of source.
void filterLuma(const std::uint8_t* source, std::uint8_t* target, int w, int h, LumaRule rule)
{
    if (rule == LumaRule::None)
        return;
    if (rule == LumaRule::Median3x3 && wideMedian(w)) {
        medianLumaAvx2(source, target, w, h);
        return;
    }
    const std::size_t stride = filledStride(w);
    const LumaView Y{source, w, h, stride};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = filteredLuma(Y, x, y, rule);
            if (v >= 0)
                target[y * stride + 3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
        }
}

LumaRule noiseRule(long long mode)
{
    switch (mode) {
    case 4:
        return LumaRule::Median3x3;
    case 1:
        return LumaRule::Row3IfDark;
    case 2:
        return LumaRule::Seven;
    case 3:
        return LumaRule::SevenTrimmed;
    case 13:
        return LumaRule::DiagonalIfDark;
    default:
        return LumaRule::None;
    }
}

inline std::size_t imageBytes(int w, int h)
{
    return filledImageBytes(w, h);
}

struct ChannelMeans {
    double r, g, b;
    bool empty;
};

ChannelMeans doubleMeans(const std::uint8_t* image, int w, int h)
{
    long long s[3] = {0, 0, 0};
    const std::size_t n = packedImageBytes(w, h) / 3;
    for (std::size_t i = 0; image && i < n; ++i)
        for (int k = 0; k < 3; ++k)
            s[k] += image[3 * i + k];
    if (n == 0 || !image)
        return {0, 0, 0, true};
    return {static_cast<double>(s[2]) / n, static_cast<double>(s[1]) / n, static_cast<double>(s[0]) / n, false};
}

int integerLuma(const std::uint8_t* image, int w, int x0, int x1, int y0, int y1)
{
    long long s[3] = {0, 0, 0}, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = image + (static_cast<std::size_t>(y) * w + x) * 3;
            s[0] += p[0];
            s[1] += p[1];
            s[2] += p[2];
            ++n;
        }
    if (n == 0)
        return 0;
    return static_cast<int>((30 * (s[2] / n) + 59 * (s[1] / n) + 11 * (s[0] / n)) / 100);
}

} // namespace

void SortInts(int* values, int count)
{
    if (values && count > 1)
        std::sort(values, values + count);
}

void SortBytes(std::uint8_t* values, int count)
{
    if (values && count > 1)
        std::sort(values, values + count);
}

void SortStrings(std::string* values, int count)
{
    // std::string compares byte-wise as unsigned characters.
    if (values && count > 1)
        std::sort(values, values + count);
}

void ReverseStrings(std::string* values, int count)
{
    if (values && count > 1)
        std::reverse(values, values + count);
}

void FilterNoiseInYuv(std::uint8_t* image, std::uint8_t* work, int w, int h, int mode)
{
    if (!image || !work || w <= 0 || h <= 0)
        return;
    Rgb24ToYuv444(image, work, w, h);
    std::memcpy(image, work, imageBytes(w, h));
    filterLuma(work, image, w, h, noiseRule(mode));
    Yuv444ToRgb24(image, work, w, h);
}

void FilterNoiseInYuvCopy(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, int mode)
{
    if (!src || !dst || !work || w <= 0 || h <= 0)
        return;
    Rgb24ToYuv444(src, work, w, h);
    std::memcpy(dst, work, imageBytes(w, h));
    // The copying form numbers its modes one lower; widened so that the largest int stays a mode.
    filterLuma(dst, work, w, h, noiseRule(static_cast<long long>(mode) + 1));
    Yuv444ToRgb24(work, dst, w, h);
}

void MedianFilterInYuv(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, int mode)
{
    if (!src || !dst || !work || w <= 0 || h <= 0)
        return;
    LumaRule rule = LumaRule::None;
    if (mode == 3)
        rule = LumaRule::Median3x3;
    else if (mode == 0)
        rule = LumaRule::Row3;
    else if (mode == 1)
        rule = LumaRule::Row5;
    else if (mode == 2)
        rule = LumaRule::Diagonal;
    Rgb24ToYuv444(src, work, w, h);
    std::memcpy(dst, work, imageBytes(w, h));
    filterLuma(dst, work, w, h, rule);
    Yuv444ToRgb24(work, dst, w, h);
}

void MedianFilter(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int mode)
{
    if (!src || !dst || w <= 0 || h <= 0 || mode < 0 || mode > 3)
        return;
    if (mode == 3 && wideMedian(w)) {
        medianGreyAvx2(src, dst, 1, w, h);
        return;
    }
    const std::size_t stride = filledStride(w);
    auto s = [&](int x, int y, int k) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<int>(src[y * stride + 3 * static_cast<std::size_t>(x) + k]);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v;
            if (mode == 0)
                v = median(std::array<int, 3>{s(x - 1, y, 0), s(x, y, 0), s(x + 1, y, 0)});
            else if (mode == 1)
                v = median(std::array<int, 5>{s(x - 2, y, 0), s(x - 1, y, 0), s(x, y, 0), s(x + 1, y, 0), s(x + 2, y, 0)});
            else if (mode == 2)
                v = median(std::array<int, 5>{s(x - 1, y - 1, 0), s(x, y, 0), s(x + 1, y + 1, 0), s(x - 1, y + 1, 0),
                                              s(x + 1, y - 1, 0)});
            else
                v = median(std::array<int, 9>{s(x - 1, y - 1, 1), s(x, y - 1, 1), s(x + 1, y - 1, 1), s(x - 1, y, 1),
                                              s(x, y, 1), s(x + 1, y, 1), s(x - 1, y + 1, 1), s(x, y + 1, 1),
                                              s(x + 1, y + 1, 1)});
            std::memset(dst + y * stride + 3 * static_cast<std::size_t>(x), v, 3);
        }
}

void MedianStride2Grey(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst || w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + static_cast<std::size_t>(y) * w * 3;
        auto s = [&](int x) { return static_cast<int>(row[3 * std::clamp(x, 0, w - 1)]); };
        for (int x = 0; x < w; ++x)
            std::memset(dst + (static_cast<std::size_t>(y) * w + x) * 3,
                        median(std::array<int, 3>{s(x - 2), s(x), s(x + 2)}), 3);
    }
}

void BoxFilter(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r)
{
    if (!src || !dst || w <= 0 || h <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(w) * h * 3;
    std::memcpy(dst, src, n);
    if (r < 0)
        return;
    // A larger radius covers no more of the image; the limit keeps x + r and y + r within int.
    r = std::min(r, std::max(w, h));
    if (wideBox(w, r)) {
        boxFilterAvx2(src, dst, w, h, r);
        return;
    }
    // Exact window sums from running column sums and running row sums; outside positions are skipped.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    // 64-bit sums: a window of more than 8 million pixels passes 2^31.
    std::vector<long long> column(rowBytes, 0);
    std::vector<long long> prefix(rowBytes + 3, 0);
    auto addRow = [&](int y, int sign) {
        const std::uint8_t* row = src + y * rowBytes;
        for (std::size_t i = 0; i < rowBytes; ++i)
            column[i] += sign * row[i];
    };
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        addRow(y, 1);
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r < h)
                addRow(y + r, 1);
            if (y - r - 1 >= 0)
                addRow(y - r - 1, -1);
        }
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        // Running sums kept in registers: reading back the stored prefix would chain every step.
        long long run[3] = { 0, 0, 0 };
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                run[k] += column[3 * x + k];
                prefix[3 * (x + 1) + k] = run[k];
            }
        std::uint8_t* out = dst + y * rowBytes;
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            const long long count = static_cast<long long>(rows) * (x1 - x0 + 1);
            for (int k = 0; k < 3; ++k) {
                const long long sum = prefix[3 * (x1 + 1) + k] - prefix[3 * x0 + k];
                out[3 * x + k] = static_cast<std::uint8_t>(sum / count);
            }
        }
    }
}

void AbsDifferenceImage(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, int w, int h, int, int,
                        int gain)
{
    if (!dst || !a || !b)
        return;
    const std::size_t n = packedImageBytes(w, h);
    for (std::size_t i = 0; i < n; ++i) {
        const long long v = static_cast<long long>(std::abs(a[i] - b[i])) * gain;
        dst[i] = static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
    }
}

void SignedDifferenceImage(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, int w, int h, int gain,
                           int offset)
{
    if (!dst || !a || !b)
        return;
    const std::size_t n = packedImageBytes(w, h);
    for (std::size_t i = 0; i < n; ++i) {
        const long long v = static_cast<long long>(a[i] - b[i]) * gain + offset;
        dst[i] = static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
    }
}

void BlendFrameAverage(std::uint8_t* current, std::uint8_t* accumulated, int w, int h, int n)
{
    if (!current || !accumulated)
        return;
    const int wt = 256 >> (((n % 32) + 32) % 32);
    const std::size_t bytes = filledImageBytes(w, h);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int v = std::min((accumulated[i] * (256 - wt) + current[i] * wt) >> 8, 255);
        current[i] = accumulated[i] = static_cast<std::uint8_t>(v);
    }
}

int MeanLuma(const std::uint8_t* image, int w, int h)
{
    if (!image || w <= 0 || h <= 0)
        return 0;
    return integerLuma(image, w, 0, w, 0, h);
}

int MeanLumaInRect(const std::uint8_t* image, int w, int h, int x0, int x1, int y0, int y1)
{
    if (!image || w <= 0 || h <= 0)
        return 0;
    return integerLuma(image, w, std::clamp(x0, 0, w), std::clamp(x1, 0, w), std::clamp(y0, 0, h),
                       std::clamp(y1, 0, h));
}

double MeanLumaExact(const std::uint8_t* image, int w, int h)
{
    const ChannelMeans m = doubleMeans(image, w, h);
    return m.empty ? 0.0 : 0.3 * m.r + 0.59 * m.g + 0.11 * m.b;
}

double LumaStdDev(const std::uint8_t* image, int w, int h)
{
    const std::size_t n = packedImageBytes(w, h) / 3;
    if (!image || n == 0)
        return 0.0;
    const double m = MeanLumaExact(image, w, h);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = m - (0.3 * image[3 * i + 2] + 0.59 * image[3 * i + 1] + 0.11 * image[3 * i]);
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(n));
}

void CountMaskedNeighbours(std::uint8_t* dst, const std::uint8_t* mask, const std::uint8_t* kernel, int w, int h,
                           int rx, int ry)
{
    if (!dst || !mask || !kernel || w <= 0 || h <= 0 || rx < 0 || ry < 0)
        return;
    const int kw = 2 * rx + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int count = 0;
            for (int dy = -ry; dy <= ry; ++dy)
                for (int dx = -rx; dx <= rx; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (kernel[(dy + ry) * kw + dx + rx] != 1 || nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    if (mask[(static_cast<std::size_t>(ny) * w + nx) * 3 + 1] == 0)
                        ++count;
                }
            std::memset(dst + (static_cast<std::size_t>(y) * w + x) * 3, count & 0xFF, 3);
        }
}

void BinariseAgainstReference(std::uint8_t* image, const std::uint8_t* reference, int w, int h)
{
    if (!image || !reference)
        return;
    const std::size_t n = packedImageBytes(w, h) / 3;
    for (std::size_t i = 0; i < n; ++i)
        std::memset(image + 3 * i, image[3 * i + 1] <= reference[3 * i + 1] ? 0 : 255, 3);
}

} // namespace imgproc
