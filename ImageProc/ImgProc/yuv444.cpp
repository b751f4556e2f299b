// YUV 4:4:4 images, 4:2:2 <-> 4:4:4 layouts and single-pixel colour conversions.
#include "ImageProc/ImgProc/yuv444.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/simd_avx2.h"

namespace imgproc {

namespace {

using std::int64_t;
using std::size_t;
using std::uint8_t;

// Needs lo <= hi; the callers here use it to bring sums back into 0..255 before the narrowing cast
// to a byte.
inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The clamp comes before the cast to int, so a 64-bit value outside the int range ends at 0 or 255
// and does not lose its upper bits.
inline int clampByte64(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, 255));
}

bool valid(const void* a, const void* b, int w, int h)
{
    return a && b && w > 0 && h > 0;
}

// The width must be even because the 4:2:2 rows follow each other without fill: an odd row would
// end in the middle of a 4-byte pair and shift the luma and chroma positions of the rows after it.
bool validPairs(const void* a, const void* b, int w, int h, int order)
{
    return valid(a, b, w, h) && (w % 2) == 0 && order >= 0 && order <= 3;
}

// Byte offsets of Y0, first chroma, Y1, second chroma in a pair, and which chroma is U.
struct PairLayout {
    int y0, first, y1, second;
    bool firstIsU;
};

// The default case stands for order 3 (U Y V Y), so the order has to pass validPairs first. Order
// 2, for example, is V Y U Y: luma at bytes 1 and 3, the first chroma at byte 0, and that one is
// V.
PairLayout pairLayout(int order)
{
    switch (order) {
    case 0: return {0, 1, 2, 3, true};
    case 1: return {0, 1, 2, 3, false};
    case 2: return {1, 0, 3, 2, false};
    default: return {1, 0, 3, 2, true};
    }
}

// Walks a 4:2:2 frame pixel by pixel: an even pixel loads the first chroma of its pair, an odd
// pixel the second; both start at 0 and carry on across rows.
template <class Emit>
void walkLoadingRule(const uint8_t* src, int w, int h, int order, Emit emit)
{
    const PairLayout l = pairLayout(order);
    int first = 0, second = 0;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < pixels; ++i) {
        // Rows are packed and w is even, so the running index i finds the pair across row ends
        // without a row pointer.
        const uint8_t* pair = src + 4 * (i / 2);
        int luma;
        if ((i % static_cast<size_t>(w)) % 2 == 0) {
            // At an even pixel, second still holds the sample of the pair before. For YUYV pairs
            // with chroma (U0, V0), (U1, V1) the four pixels receive (U0, 0), (U0, V0), (U1, V0),
            // (U1, V1).
            first = pair[l.first];
            luma = pair[l.y0];
        } else {
            second = pair[l.second];
            luma = pair[l.y1];
        }
        emit(i, luma, first, second, l.firstIsU);
    }
}

// The double arithmetic of the whole-image conversions, per chroma or colour difference.
constexpr int chromaOf(int difference, double scale)
{
    // The clamp precedes the cast, so the truncation works on a value that is not negative and
    // rounds down. A difference of 255 at scale 1.78 gives 271.26 and is held at 255.
    const double c = difference / scale + 128.0;
    return static_cast<int>(c < 0.0 ? 0.0 : (c > 255.0 ? 255.0 : c));
}
constexpr int colourTerm(int chroma, double scale)
{
    // The cast truncates toward zero on both sides of 128: at scale 1.78, chroma 0 gives -227
    // (from -227.84) and chroma 255 gives 226 (from 226.06).
    return static_cast<int>((chroma - 128) * scale);
}

// The wide forms reach the same values in 16-bit lanes: floor divisions by 89 and 7 and truncating
// divisions by 100 and 10, less one where the double product or quotient falls just short of an
// integer (V for (R - Y) = -161, -168, -175; the R term for (V - 128) = +-45, +-85, +-90).
constexpr int floorDiv(int a, int b)
{
    // Integer division truncates toward zero, so a negative numerator is rounded away from zero by
    // hand: floorDiv(-1, 89) is -1, not 0. b must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
constexpr bool vFallsShort(int d)
{
    return d == -161 || d == -168 || d == -175;
}
constexpr bool rTermFallsShort(int d)
{
    const int a = d < 0 ? -d : d;
    return a == 45 || a == 85 || a == 90;
}
constexpr bool wideArithmeticMatches()
{
    // Every difference of two bytes is tried, then every chroma byte, so a match here covers the
    // whole input range of both row routines.
    for (int d = -255; d <= 255; ++d) {
        // d / 1.78 + 128 is (50 d + 11392) / 89, and d / 1.4 + 128 is (5 d + 896) / 7. The max
        // with 0 copies what the lanes do before their unsigned multiply; it changes nothing in
        // the result, which is clamped at 0 anyway.
        const int u = std::clamp(floorDiv(std::max(50 * d + 11392, 0), 89), 0, 255);
        const int v = std::clamp(floorDiv(std::max(5 * d + 896, 0), 7) - (vFallsShort(d) ? 1 : 0), 0, 255);
        if (u != chromaOf(d, 1.78) || v != chromaOf(d, 1.4))
            return false;
    }
    for (int c = 0; c < 256; ++c) {
        const int d = c - 128;
        // The correction moves one step toward zero. For d = 45, 14 * 45 / 10 is 63 but the double
        // product lies just below 63 and truncates to 62; for d = -45 the pair is -63 and -62.
        const int r = 14 * d / 10 - (rTermFallsShort(d) ? (d > 0 ? 1 : -1) : 0);
        if (178 * d / 100 != colourTerm(c, 1.78) || r != colourTerm(c, 1.4))
            return false;
    }
    return true;
}
// A changed scale, offset or exception list that breaks the match stops the build. The check
// covers the integer formulas, not the reciprocal multipliers in the row routines, which have to
// be proved over their own lane ranges.
static_assert(wideArithmeticMatches());

ZT_AVX2 inline __m256i widenHalf(__m256i v, int half)
{
    return half ? _mm256_unpackhi_epi8(v, _mm256_setzero_si256()) : _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
}

// Lanes equal to any of a, b, c.
ZT_AVX2 inline __m256i equalsAny(__m256i v, short a, short b, short c)
{
    // A matching lane is all ones, which is -1 as a signed number, so the callers can add the mask
    // to correct a value by one.
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, _mm256_set1_epi16(a)),
                                           _mm256_cmpeq_epi16(v, _mm256_set1_epi16(b))),
                           _mm256_cmpeq_epi16(v, _mm256_set1_epi16(c)));
}

// 32 pixels from x of one filled row; pixels past the last block go through the plain loop.
ZT_AVX2 int rgbToYuvRowAvx2(const uint8_t* s, uint8_t* d, int w)
{
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const uint8_t* p = s + 3 * x;
        const __m256i b8 = simd::loadChannel32(p, 0), g8 = simd::loadChannel32(p, 1), r8 = simd::loadChannel32(p, 2);
        __m256i y[2], u[2], v[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i b = widenHalf(b8, half), g = widenHalf(g8, half), r = widenHalf(r8, half);
            // The weighted sum stays below 65536: unsigned 16-bit lanes.
            const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(77)),
                                                                  _mm256_mullo_epi16(g, _mm256_set1_epi16(151))),
                                                 _mm256_mullo_epi16(b, _mm256_set1_epi16(28)));
            y[half] = _mm256_srli_epi16(sum, 8);
            const __m256i db = _mm256_sub_epi16(b, y[half]), dr = _mm256_sub_epi16(r, y[half]);
            // The numerator spans -1358..24142 and fits a signed lane. Negative values are raised
            // to 0 because the unsigned high multiply below would read them as large numbers.
            const __m256i un = _mm256_max_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(db, _mm256_set1_epi16(50)), _mm256_set1_epi16(11392)),
                _mm256_setzero_si256());
            // Multiplying by 5891 and shifting right by 16 + 3 divides by 89, since 89 * 5891 =
            // 524299 is just above 2^19. The excess is too small to change the floor for
            // numerators up to 24142: 15842 gives 1424, then 178.
            u[half] = _mm256_srli_epi16(_mm256_mulhi_epu16(un, _mm256_set1_epi16(5891)), 3);
            const __m256i vn = _mm256_max_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(dr, _mm256_set1_epi16(5)), _mm256_set1_epi16(896)),
                _mm256_setzero_si256());
            // 9363 / 65536 stands for 1 / 7, exact for numerators up to 2171. The mask then takes
            // one off: dr = -175 gives 21, then 3, then 2, as the double form does.
            v[half] = _mm256_add_epi16(_mm256_mulhi_epu16(vn, _mm256_set1_epi16(9363)),
                                       equalsAny(dr, -161, -168, -175));
        }
        // Packing saturates U and V to 255 and undoes the lane order of the widening.
        simd::storeBgr32(d + 3 * x, _mm256_packus_epi16(y[0], y[1]), _mm256_packus_epi16(u[0], u[1]),
                         _mm256_packus_epi16(v[0], v[1]));
    }
    return x;
}

// Returns the number of pixels converted, a multiple of 32, and the caller finishes the row from
// there. The steps match the plain loop of Yuv444ToRgb24: B and R are clamped first, and G is
// solved from the clamped values.
ZT_AVX2 int yuvToRgbRowAvx2(const uint8_t* s, uint8_t* d, int w)
{
    int x = 0;
    const __m256i c128 = _mm256_set1_epi16(128);
    for (; x + 32 <= w; x += 32) {
        const uint8_t* p = s + 3 * x;
        const __m256i y8 = simd::loadChannel32(p, 0), u8 = simd::loadChannel32(p, 1), v8 = simd::loadChannel32(p, 2);
        __m256i b[2], g[2], r[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i y = widenHalf(y8, half);
            const __m256i du = _mm256_sub_epi16(widenHalf(u8, half), c128);
            const __m256i dv = _mm256_sub_epi16(widenHalf(v8, half), c128);
            // du lies in -128..127, so 178 * du stays within -22784..22606 and does not overflow a
            // signed lane.
            const __m256i bTerm = simd::div100(_mm256_mullo_epi16(du, _mm256_set1_epi16(178)));
            // The mask is -1 where |dv| is 45, 85 or 90. The sign step keeps -1 for positive dv
            // and turns it into +1 for negative dv, so the correction points toward zero.
            const __m256i short1 = _mm256_sign_epi16(equalsAny(_mm256_abs_epi16(dv), 45, 85, 90), dv);
            const __m256i rTerm = _mm256_add_epi16(simd::div10(_mm256_mullo_epi16(dv, _mm256_set1_epi16(14))), short1);
            b[half] = simd::clampByte16(_mm256_add_epi16(y, bTerm));
            r[half] = simd::clampByte16(_mm256_add_epi16(y, rTerm));
            // (100 Y - 30 R - 11 B) / 59 truncating: the sum lies in -10455 .. 25500.
            const __m256i n = _mm256_sub_epi16(
                _mm256_sub_epi16(_mm256_mullo_epi16(y, _mm256_set1_epi16(100)),
                                 _mm256_mullo_epi16(r[half], _mm256_set1_epi16(30))),
                _mm256_mullo_epi16(b[half], _mm256_set1_epi16(11)));
            // 17773 / 2^20 is slightly more than 1 / 59. The shifts round down, so subtracting the
            // sign (-1 for negative n) adds the one that makes it truncate: n = -59 gives -17,
            // then -2, then -1. Results outside 0..255 are saturated by the pack below.
            g[half] = _mm256_sub_epi16(_mm256_srai_epi16(_mm256_mulhi_epi16(n, _mm256_set1_epi16(17773)), 4),
                                       _mm256_srai_epi16(n, 15));
        }
        // Packing undoes the lane order of the widening.
        simd::storeBgr32(d + 3 * x, _mm256_packus_epi16(b[0], b[1]), _mm256_packus_epi16(g[0], g[1]),
                         _mm256_packus_epi16(r[0], r[1]));
    }
    return x;
}

} // namespace

void Rgb24ToYuv444(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    // (B - Y) and (R - Y) lie in -255..255: tabulate the double arithmetic once per call.
    uint8_t uOf[511], vOf[511];
    for (int d = -255; d <= 255; ++d) {
        uOf[d + 255] = static_cast<uint8_t>(chromaOf(d, 1.78));
        vOf[d + 255] = static_cast<uint8_t>(chromaOf(d, 1.4));
    }
    const bool wide = haveAvx2();
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + stride * static_cast<size_t>(y);
        uint8_t* d = dst + stride * static_cast<size_t>(y);
        // A row of 70 pixels has 64 done in vector blocks and the last 6 in the loop below;
        // without AVX2 the loop starts at 0. Both paths must give equal bytes, or the output would
        // depend on the processor and the column.
        const int done = wide ? rgbToYuvRowAvx2(s, d, w) : 0;
        s += 3 * done;
        d += 3 * done;
        for (int x = done; x < w; ++x, s += 3, d += 3) {
            const int b = s[0], g = s[1], r = s[2];
            // The weights add up to 256, so luma stays in 0..255 and both table indices in 0..510.
            // Pure red (B, G, R = 0, 0, 255) gives 19635 >> 8 = 76, then U = 85 and V = 255.
            const int luma = static_cast<int>(static_cast<unsigned>(77 * r + 151 * g + 28 * b) >> 8);
            d[0] = static_cast<uint8_t>(luma);
            d[1] = uOf[b - luma + 255];
            d[2] = vOf[r - luma + 255];
        }
    }
}

void Yuv444ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    int bTerm[256], rTerm[256];
    for (int i = 0; i < 256; ++i) {
        bTerm[i] = colourTerm(i, 1.78);
        rTerm[i] = colourTerm(i, 1.4);
    }
    const bool wide = haveAvx2();
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + stride * static_cast<size_t>(y);
        uint8_t* d = dst + stride * static_cast<size_t>(y);
        const int done = wide ? yuvToRgbRowAvx2(s, d, w) : 0;
        s += 3 * done;
        d += 3 * done;
        for (int x = done; x < w; ++x, s += 3, d += 3) {
            const int luma = s[0];
            const int b = clampInt(luma + bTerm[s[1]], 0, 255);
            const int r = clampInt(luma + rTerm[s[2]], 0, 255);
            d[0] = static_cast<uint8_t>(b);
            // G uses the clamped B and R, so they have to be computed first. Y, U, V = 76, 85, 255
            // gives B = 0, R = 253 and G = (7600 - 7590) / 59 = 0.
            d[1] = static_cast<uint8_t>(clampInt((100 * luma - 30 * r - 11 * b) / 59, 0, 255));
            d[2] = static_cast<uint8_t>(r);
        }
    }
}

void Yuv444ToYuv422(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (!validPairs(src, dst, w, h, order))
        return;
    const PairLayout l = pairLayout(order);
    const size_t pairs = static_cast<size_t>(w / 2) * static_cast<size_t>(h);
    for (size_t k = 0; k < pairs; ++k) {
        // Two 3-byte pixels shrink to one 4-byte pair, and both sides are walked as one run
        // because neither has row fill.
        const uint8_t* p0 = src + 6 * k;
        const uint8_t* p1 = p0 + 3;
        uint8_t* d = dst + 4 * k;
        d[l.y0] = p0[0];
        d[l.y1] = p1[0];
        // Each pixel keeps its own chroma sample: U is byte 1, V byte 2 of a 4:4:4 pixel.
        d[l.first] = l.firstIsU ? p0[1] : p0[2];
        d[l.second] = l.firstIsU ? p1[2] : p1[1];
    }
}

void Yuv422ToYuv444(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (!validPairs(src, dst, w, h, order))
        return;
    // An even pixel carries the second chroma of the pair before it, yet Yuv444ToYuv422 with the
    // same order restores the input: it takes the first chroma from the even pixel and the second
    // from the odd one.
    walkLoadingRule(src, w, h, order, [&](size_t i, int luma, int first, int second, bool firstIsU) {
        uint8_t* d = dst + 3 * i;
        d[0] = static_cast<uint8_t>(luma);
        d[1] = static_cast<uint8_t>(firstIsU ? first : second);
        d[2] = static_cast<uint8_t>(firstIsU ? second : first);
    });
}

// The destination is the first parameter here, unlike in the other converters. Chroma is placed by
// its position in the pair, not by its kind: orders 0 and 3 give V, Y, U, while orders 1 and 2
// give U, Y, V.
void Yuv422ExpandSites(uint8_t* dst, const uint8_t* src, int w, int h, int order)
{
    if (!validPairs(src, dst, w, h, order))
        return;
    walkLoadingRule(src, w, h, order, [&](size_t i, int luma, int first, int second, bool) {
        uint8_t* d = dst + 3 * i;
        d[0] = static_cast<uint8_t>(second);
        d[1] = static_cast<uint8_t>(luma);
        d[2] = static_cast<uint8_t>(first);
    });
}

// The pixel routines take any int; their sums are formed in 64 bits so that no value overflows.
RgbPixel YuvToRgbPixel(int y, int u, int v)
{
    const int64_t r = (1000 * int64_t{y} + 1402 * int64_t{v}) / 1000;
    const int64_t b = (1000 * int64_t{y} + 1772 * int64_t{u}) / 1000;
    // G is solved from R and B before they are clamped, unlike in Yuv444ToRgb24. For y = 100, u =
    // 0, v = 100: r = 240, b = 100, g = 17000 / 590 = 28.
    const int64_t g = (1000 * int64_t{y} - 300 * r - 110 * b) / 590;
    return {clampByte64(r), clampByte64(g), clampByte64(b)};
}

YvuPixel RgbToYuvPixel(int r, int g, int b)
{
    // s is the luma times 1000, kept unrounded for the chroma. Pure red gives s = 76500, so y =
    // 76, v = 178500 / 1402 = 127 and u = -43. The chroma limits include +128.
    const int64_t s = 300 * int64_t{r} + 590 * int64_t{g} + 110 * int64_t{b};
    const int64_t v = std::clamp<int64_t>((1000 * int64_t{r} - s) / 1402, -128, 128);
    const int64_t u = std::clamp<int64_t>((1000 * int64_t{b} - s) / 1772, -128, 128);
    // The aggregate is filled by position, and YvuPixel holds v before u.
    return {clampByte64(s / 1000), static_cast<int>(v), static_cast<int>(u)};
}

void RgbToYuvPixelRefs(int r, int g, int b, int& outY, int& outU, int& outV)
{
    const YvuPixel p = RgbToYuvPixel(r, g, b);
    outY = p.y;
    outU = p.u;
    outV = p.v;
}

LumaDifference RgbToLumaDifference(int r, int g, int b)
{
    // Only the luma is clamped; the differences are taken from r and b as passed in.
    const int y = clampByte64((30 * int64_t{r} + 59 * int64_t{g} + 11 * int64_t{b}) / 100);
    return {y, r - y, b - y};
}

} // namespace imgproc
