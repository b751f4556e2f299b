// YUV 4:2:2 to RGB24 converters.
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <type_traits>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/simd_avx2.h"

namespace imgproc {

namespace {

using std::int64_t;
using std::uint8_t;

inline uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void storeBgr(uint8_t* d, int b, int g, int r)
{
    d[0] = clampByte(b);
    d[1] = clampByte(g);
    d[2] = clampByte(r);
}

// Which chroma sample each pixel of a pair uses. f = first chroma, s = second chroma of a pair.
enum class Siting {
    SlideRow,  // pixel 2k: f(k), s(k-1); pixel 2k+1: f(k), s(k); s preloaded from pair 0 of each row
    SlideRun,  // the same carried across rows; only the frame's first pixel is preloaded
    SlideZero, // carried across the frame; before the first pair the second chroma is "no offset"
    Pair,      // both pixels use their own pair's f and s
    LookAhead, // s of the own pair; pixel 2k+1 takes f(k+1) (its own at the frame's end)
    Group,     // f of the own pair; in groups of two pairs pixels 0-2 take s of pair 0, pixel 3 of pair 1
};

// --- Arithmetic of each member of the family, per pixel and on 16-bit lanes. --------------------
//
// The wide forms take each source word (a luma and one chroma sample) as one pixel and work per chroma
// sample first: terms() turns 16 biased chroma lanes (the first chroma of each pair in the low half of
// a 32-bit lane, the second in the high half) into each sample's R or B offset, once per sample;
// pixels() then combines a pixel's own term and its partner's (the other chroma) with its luma.

// Lanes alternating between the first chroma's factor (low 16 bits) and the second's.
template <bool FirstIsU>
ZT_AVX2 inline __m256i perChroma(int uFactor, int vFactor)
{
    const int first = FirstIsU ? uFactor : vFactor, second = FirstIsU ? vFactor : uFactor;
    return _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(second) << 16) | (first & 0xFFFF)));
}

// x * k kept as one multiply: the compiler would turn a constant factor into shifts and adds, and the
// shift units are the ones the output interleave is short of.
ZT_AVX2 inline __m256i mulByConstant(__m256i x, short k)
{
    __m256i factor = _mm256_set1_epi16(k);
    asm("" : "+x"(factor));
    return _mm256_mullo_epi16(x, factor);
}

// G = (6Y - 3rv - bu) / 6 truncated, from R = Y + rv and B = Y + bu unclamped and sum = rv + bu: where
// the numerator is negative G saturates to 0 whatever the rounding, and for 0 <= n < 32768 the high
// half of n * 10923 is n / 6; so one signed multiply-high of n gives G before saturation.
ZT_AVX2 inline __m256i greenOfSum(__m256i y, __m256i rv, __m256i sum)
{
    const __m256i k3 = _mm256_add_epi16(_mm256_add_epi16(rv, rv), sum);
    return _mm256_mulhi_epi16(_mm256_sub_epi16(mulByConstant(y, 6), k3), _mm256_set1_epi16(10923));
}

// A pixel's own word carries one chroma sample and its partner word the other (see kSliding). These
// give each pixel's value for its V sample and for its U sample; even words carry the first chroma.
template <bool FirstIsU>
ZT_AVX2 inline __m256i vOf(__m256i own, __m256i partner)
{
    return FirstIsU ? _mm256_blend_epi16(partner, own, 0xAA) : _mm256_blend_epi16(own, partner, 0xAA);
}
template <bool FirstIsU>
ZT_AVX2 inline __m256i uOf(__m256i own, __m256i partner)
{
    return vOf<!FirstIsU>(own, partner);
}

// The output planes: the pixels() of each arithmetic give xy = packus(x, y) and z, where x is the
// channel of the pixel's own chroma sample (B where it carries U, R where it carries V), and y and z
// are G and the partner's channel, or the partner's channel and G.
template <bool FirstIsU, bool GreenLast>
constexpr simd::PlaneChannels kPlanes = [] {
    const int ownEven = FirstIsU ? 0 : 2, ownOdd = 2 - ownEven;
    if (GreenLast)
        return simd::PlaneChannels{{ownEven, ownOdd}, {ownOdd, ownEven}, {1, 1}};
    return simd::PlaneChannels{{ownEven, ownOdd}, {1, 1}, {ownOdd, ownEven}};
}();

// The reference family from the luma and each pixel's own and partner terms.
template <bool FirstIsU>
ZT_AVX2 inline void referencePixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& z)
{
    const __m256i g = greenOfSum(y, vOf<FirstIsU>(own, partner), _mm256_add_epi16(own, partner));
    xy = _mm256_packus_epi16(_mm256_add_epi16(y, own), g);
    z = _mm256_add_epi16(y, partner);
}

// Truncating division of a small signed lane by d as floor(x * m / 2^(16 + shift)) plus one for negative
// x: m slightly above 2^(16 + shift) / d makes the floor exact for 0 <= x < limit and one below the
// quotient (rounded toward minus infinity, or at an exact multiple) for -limit < x < 0. One multiply
// and two cheap lane operations, none on the shuffle units. Exact for |x| < 16384 (d = 5, m = 13108)
// and |x| < 32768 (d = 100, m = 5243, shift 3).
template <int M, int Shift = 0>
ZT_AVX2 inline __m256i truncDiv(__m256i x)
{
    __m256i q = _mm256_mulhi_epi16(x, _mm256_set1_epi16(M));
    if constexpr (Shift > 0)
        q = _mm256_srai_epi16(q, Shift);
    return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(_mm256_setzero_si256(), x));
}

struct ReferenceArith {
    bool vectorOk() const { return true; }
    const ReferenceArith& wide() const { return *this; }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int r = y + (14 * v) / 10;
        const int b = y + (18 * u) / 10;
        storeBgr(d, b, (10 * y - 3 * r - b) / 6, r);
    }
    // (14c) / 10 and (18c) / 10 for |c| <= 128 without the multiply: floor(4c * m / 2^16) with
    // m / 2^16 = 1.40039 (22944) and 1.80078 (29504) overshoots 1.4c and 1.8c by less than 0.1, below
    // the 0.2 steps of their fractions, so it is their floor; one more for negative c truncates.
    // |k| <= 759.
    template <bool FirstIsU> ZT_AVX2 static __m256i terms(__m256i c)
    {
        const __m256i q = _mm256_mulhi_epi16(_mm256_slli_epi16(c, 2), perChroma<FirstIsU>(29504, 22944));
        return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(_mm256_setzero_si256(), c));
    }
    template <bool FirstIsU>
    ZT_AVX2 static void pixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& z)
    {
        referencePixels<FirstIsU>(y, own, partner, xy, z);
    }
};

// Whole sums truncated: R = (10Y + 14v)/10, B = (10Y + 18u)/10.
// Factors of a byte multiply-add for the bytes of an even and an odd word, as one 32-bit pattern.
ZT_AVX2 inline __m256i byteFactors(int b0, int b1, int b2, int b3)
{
    return _mm256_set1_epi32(b0 | (b1 << 8) | (b2 << 16) | (b3 << 24));
}

struct TightArith {
    bool vectorOk() const { return true; }
    const TightArith& wide() const { return *this; }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int r = (10 * y + 14 * v) / 10;
        const int b = (10 * y + 18 * u) / 10;
        storeBgr(d, b, (10 * y - 3 * r - b) / 6, r);
    }
    // The whole sums straight from the source bytes: (10Y + 14v) / 10 = (5Y + 7v) / 5, and a source
    // word's luma and chroma bytes times 5 and 7 (or 9) is one multiply-add of bytes. A pixel's own
    // sum comes from its word; its partner's (the previous word's chroma) from the bytes one earlier
    // where the luma is the low byte, else from the previous word's chroma byte put beside its luma.
    static constexpr bool kFromSource = true;
    template <bool LumaOdd, bool FirstIsU>
    ZT_AVX2 static void block(const uint8_t* p, uint8_t* d)
    {
        const int first = FirstIsU ? 9 : 7, second = FirstIsU ? 7 : 9;
        __m256i raw[2], before[2];
        simd::loadSplit(p, raw);
        simd::loadSplit(p - (LumaOdd ? 2 : 1), before);
        const __m256i bias = perChroma<FirstIsU>(128 * 9, 128 * 7);
        const __m256i partnerBias = perChroma<FirstIsU>(128 * 7, 128 * 9);
        __m256i xy[2], z[2];
        for (int i = 0; i < 2; ++i) {
            __m256i own, partner, y10;
            if constexpr (LumaOdd) {
                // The previous word's chroma byte beside this word's luma byte.
                const __m256i mixed
                    = _mm256_blendv_epi8(before[i], raw[i], _mm256_set1_epi16(static_cast<short>(0xFF00)));
                own = _mm256_maddubs_epi16(raw[i], byteFactors(first, 5, second, 5));
                partner = _mm256_maddubs_epi16(mixed, byteFactors(second, 5, first, 5));
                y10 = _mm256_maddubs_epi16(raw[i], byteFactors(0, 10, 0, 10));
            } else {
                own = _mm256_maddubs_epi16(raw[i], byteFactors(5, first, 5, second));
                partner = _mm256_maddubs_epi16(before[i], byteFactors(second, 5, first, 5));
                y10 = _mm256_maddubs_epi16(raw[i], byteFactors(10, 0, 10, 0));
            }
            // |5Y + 9u| <= 2427: in the exact range of truncDiv<13108>; a negative G saturates to 0
            // however it rounds.
            const __m256i co = truncDiv<13108>(_mm256_sub_epi16(own, bias));
            z[i] = truncDiv<13108>(_mm256_sub_epi16(partner, partnerBias));
            const __m256i r = vOf<FirstIsU>(co, z[i]);
            const __m256i g = _mm256_mulhi_epi16(
                _mm256_sub_epi16(y10, _mm256_add_epi16(_mm256_add_epi16(r, r), _mm256_add_epi16(co, z[i]))),
                _mm256_set1_epi16(10923));
            xy[i] = _mm256_packus_epi16(co, g);
        }
        simd::storeBgr32Split<kPlanes<FirstIsU, false>>(d, xy, _mm256_packus_epi16(z[0], z[1]));
    }
};

struct UnscaledArith {
    bool vectorOk() const { return true; }
    const UnscaledArith& wide() const { return *this; }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int r = y + v;
        const int b = y + u;
        storeBgr(d, b, (10 * y - 3 * r - b) / 6, r);
    }
    template <bool FirstIsU> ZT_AVX2 static __m256i terms(__m256i c) { return c; }
    // |k| <= 512.
    template <bool FirstIsU>
    ZT_AVX2 static void pixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& z)
    {
        referencePixels<FirstIsU>(y, own, partner, xy, z);
    }
};

// 16.16 tables: factors 1.4, 1.8, 10/6 and 1/6 with floor (arithmetic) shifts.
struct TableArith {
    bool vectorOk() const { return true; }
    const TableArith& wide() const { return *this; }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int r = y + ((v * 0x16666) >> 16);
        const int b = y + ((u * 0x1CCCD) >> 16);
        const int g = ((y * 0x1AAAE) >> 16) - (r >> 1) - ((b * 0x2AAB) >> 16);
        storeBgr(d, b, g, r);
    }
    // (c * 0x16666) >> 16 and (c * 0x1CCCD) >> 16 for -128 <= c < 128 are the high halves of 4c * 22925
    // and 4c * 29504 (the test of every input holds them to it); 0x1AAAE = 0x10000 + 43694.
    template <bool FirstIsU> ZT_AVX2 static __m256i terms(__m256i c)
    {
        return _mm256_mulhi_epi16(_mm256_slli_epi16(c, 2), perChroma<FirstIsU>(29504, 22925));
    }
    template <bool FirstIsU>
    ZT_AVX2 static void pixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& z)
    {
        const __m256i co = _mm256_add_epi16(y, own);
        z = _mm256_add_epi16(y, partner);
        const __m256i ty = _mm256_add_epi16(y, _mm256_mulhi_epu16(y, _mm256_set1_epi16(-21842)));
        const __m256i halfR = _mm256_srai_epi16(vOf<FirstIsU>(co, z), 1);
        const __m256i sixthB = _mm256_mulhi_epi16(uOf<FirstIsU>(co, z), _mm256_set1_epi16(10923));
        const __m256i g = _mm256_sub_epi16(_mm256_sub_epi16(ty, halfR), sixthB);
        xy = _mm256_packus_epi16(co, g);
    }
};

// 1/64 arithmetic; G from the clamped R and B. B = Y + (14U >> 3), or Y + (115U >> 6) with FineBlue.
template <bool FineBlue>
struct MmxArithOf {
    bool vectorOk() const { return true; }
    const MmxArithOf& wide() const { return *this; }
    static int blueTerm(int u) { return FineBlue ? (u * 115) >> 6 : (u * 14) >> 3; }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int r = clampByte(y + ((v * 89) >> 6));
        const int b = clampByte(y + blueTerm(u));
        storeBgr(d, b, (110 * y - 33 * r - 11 * b) >> 6, r);
    }
    // (14U) >> 3 = (112U) >> 6: one shift for both chroma.
    static constexpr bool kChroma256 = true;
    // (cF) >> 6 as the high half of 256c * 4F.
    template <bool FirstIsU> ZT_AVX2 static __m256i terms(__m256i c256)
    {
        return _mm256_mulhi_epi16(c256, perChroma<FirstIsU>(4 * (FineBlue ? 115 : 112), 4 * 89));
    }
    static constexpr bool kGreenLast = true;
    template <bool FirstIsU>
    ZT_AVX2 static void pixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& g)
    {
        // R and B saturated by the pack the output needs anyway.
        xy = _mm256_packus_epi16(_mm256_add_epi16(y, own), _mm256_add_epi16(y, partner));
        const __m256i co = _mm256_unpacklo_epi8(xy, _mm256_setzero_si256());
        const __m256i cp = _mm256_unpackhi_epi8(xy, _mm256_setzero_si256());
        const __m256i r = vOf<FirstIsU>(co, cp);
        // (110Y - 33R - 11B) >> 6 = floor(11x / 64) with x = 10Y - 3R - B, the high half of x * 11 * 1024.
        const __m256i rb = _mm256_add_epi16(_mm256_add_epi16(r, r), _mm256_add_epi16(co, cp));
        g = _mm256_mulhi_epi16(_mm256_sub_epi16(mulByConstant(y, 10), rb), _mm256_set1_epi16(11 * 1024));
    }
};

using MmxArith = MmxArithOf<false>;
using MmxFineBlueArith = MmxArithOf<true>;

// 1/128 and 1/32 arithmetic; G from the clamped R and B.
struct MmxAltArith {
    bool vectorOk() const { return true; }
    const MmxAltArith& wide() const { return *this; }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int r = clampByte(y + ((v * 179) >> 7));
        const int b = clampByte(y + ((u * 115) >> 6));
        storeBgr(d, b, ((53 * y) >> 5) - (r >> 1) - ((5 * b) >> 5), r);
    }
    // (115U) >> 6 = (230U) >> 7: one shift for both chroma.
    static constexpr bool kChroma256 = true;
    // (cF) >> 7 as the high half of 256c * 2F.
    template <bool FirstIsU> ZT_AVX2 static __m256i terms(__m256i c256)
    {
        return _mm256_mulhi_epi16(c256, perChroma<FirstIsU>(2 * 230, 2 * 179));
    }
    static constexpr bool kGreenLast = true;
    template <bool FirstIsU>
    ZT_AVX2 static void pixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& g)
    {
        // R and B saturated by the pack the output needs anyway.
        xy = _mm256_packus_epi16(_mm256_add_epi16(y, own), _mm256_add_epi16(y, partner));
        const __m256i co = _mm256_unpacklo_epi8(xy, _mm256_setzero_si256());
        const __m256i cp = _mm256_unpackhi_epi8(xy, _mm256_setzero_si256());
        // (53Y) >> 5 and (5B) >> 5 as the high halves of 2Y * 53 * 1024 and B * 5 * 2048 (Y, B >= 0).
        const __m256i y53
            = _mm256_mulhi_epu16(_mm256_add_epi16(y, y), _mm256_set1_epi16(static_cast<short>(53 * 1024)));
        g = _mm256_sub_epi16(_mm256_sub_epi16(y53, _mm256_srai_epi16(vOf<FirstIsU>(co, cp), 1)),
                             _mm256_mulhi_epu16(uOf<FirstIsU>(co, cp), _mm256_set1_epi16(5 * 2048)));
    }
};

// Brightness, contrast and chroma gains: any int, so the plain form takes the products in 64 bits;
// the wide form runs when the parameters keep its 16- and 32-bit lanes exact.
// (c * gain) / 100 truncated for every |c| <= 128 as floor(8c * m / 2^16), one more for negative c,
// with m = ceil(gain * 8192 / 100): the product overshoots c * gain / 100 by |c| * e / 819200 with
// e = 100m - 8192 gain. Where 0 < e, the overshoot stays below the spacing gcd(gain, 100) / 100 of the
// quotient's fractions when e < 64 gcd(gain, 100), and the floor is then exact; for negative c the
// strictly positive overshoot puts a whole quotient one below, which the correction restores.
// Returns m, or 0 where this does not hold (gains outside 1..255 included).
int shortcutMultiplier(int gain)
{
    if (gain < 1 || gain > 255)
        return 0;
    const int m = (gain * 8192 + 99) / 100;
    const int e = 100 * m - 8192 * gain;
    return e > 0 && e < 64 * std::gcd(gain, 100) ? m : 0;
}

// What the adjusted form does to the luma: nothing (brightness 256, contrast 100), an offset (contrast
// 100) or a scaling; chosen once per frame so that the wide loop has no branch for it.
enum class LumaAdjust { None, Offset, Scale };

template <LumaAdjust L>
struct AdjustedArith {
    int brightness, contrast, uGain, vGain;

    // Gains up to 255 keep v * gain and the G sum in 16 bits; |Y + brightness - 256| <= 4351 times
    // the contrast stays in 32 bits.
    bool vectorOk() const
    {
        auto within = [](int64_t v, int64_t limit) { return v >= -limit && v <= limit; };
        return within(uGain, 255) && within(vGain, 255) && within(static_cast<int64_t>(brightness) - 256, 4096)
               && within(contrast, 400000);
    }
    void px(int y, int u, int v, uint8_t* d) const
    {
        const int64_t ya
            = std::clamp<int64_t>((static_cast<int64_t>(y) + brightness - 256) * contrast / 100, 0, 255);
        const int64_t r = ya + static_cast<int64_t>(v) * vGain / 100;
        const int64_t b = ya + static_cast<int64_t>(u) * uGain / 100;
        const int64_t g = (10 * ya - 3 * r - b) / 6;
        d[0] = static_cast<uint8_t>(std::clamp<int64_t>(b, 0, 255));
        d[1] = static_cast<uint8_t>(std::clamp<int64_t>(g, 0, 255));
        d[2] = static_cast<uint8_t>(std::clamp<int64_t>(r, 0, 255));
    }
    struct Wide;
    Wide wide() const;
};

// The wide form's parameters, copied into the conversion loop so that they stay in registers there
// (the stores into the image could otherwise alias them).
template <LumaAdjust L>
struct AdjustedArith<L>::Wide {
    int brightness, contrast, uGain, vGain;
    // Multipliers of the shortcut for (c * gain) / 100, 0 where it is not exact for that gain.
    int uShort, vShort;

    // ((Y + brightness - 256) * contrast) / 100 for 8 lumas in 32-bit lanes.
    ZT_AVX2 __m256i scaleLuma(__m128i y8) const
    {
        const __m256i t = _mm256_add_epi32(_mm256_cvtepi16_epi32(y8), _mm256_set1_epi32(brightness - 256));
        return simd::div100Epi32(_mm256_mullo_epi32(t, _mm256_set1_epi32(contrast)));
    }
    ZT_AVX2 __m256i adjustLuma(__m256i y) const
    {
        // At the neutral contrast the product and the division cancel exactly.
        if constexpr (L == LumaAdjust::None)
            return y;
        if constexpr (L == LumaAdjust::Offset)
            return simd::clampByte16(
                _mm256_add_epi16(y, _mm256_set1_epi16(static_cast<short>(brightness - 256))));
        const __m256i lo = scaleLuma(_mm256_castsi256_si128(y));
        const __m256i hi = scaleLuma(_mm256_extracti128_si256(y, 1));
        return simd::clampByte16(_mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8));
    }
    template <bool FirstIsU> ZT_AVX2 __m256i terms(__m256i c) const
    {
        if (uShort && vShort) {
            const __m256i q
                = _mm256_mulhi_epi16(_mm256_slli_epi16(c, 3), perChroma<FirstIsU>(uShort, vShort));
            return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(_mm256_setzero_si256(), c));
        }
        return truncDiv<5243, 3>(_mm256_mullo_epi16(c, perChroma<FirstIsU>(uGain, vGain)));
    }
    // Gains within 255 keep |k| <= 1304.
    template <bool FirstIsU>
    ZT_AVX2 void pixels(__m256i y, __m256i own, __m256i partner, __m256i& xy, __m256i& z) const
    {
        referencePixels<FirstIsU>(adjustLuma(y), own, partner, xy, z);
    }
};

template <LumaAdjust L>
inline typename AdjustedArith<L>::Wide AdjustedArith<L>::wide() const
{
    return {brightness, contrast, uGain, vGain, shortcutMultiplier(uGain), shortcutMultiplier(vGain)};
}

// --- The walk over the frame. ---------------------------------------------------------------------

enum class RowOrder { TopDown, BottomUp };

struct Frame {
    const uint8_t* src;
    uint8_t* dst;
    int64_t pairsPerRow;
    int64_t rows;
    std::ptrdiff_t dstStride; // negative when the rows are written bottom-up
    int order;

    int64_t totalPairs() const { return pairsPerRow * rows; }
};

// The frame row converted i-th: bottom-up, the last one first, so that dst is still written in
// ascending addresses (descending stores run well below the store bandwidth). Every pair's inputs
// are found by its place in the frame, so the order of the rows changes no byte.
inline int64_t ascendingRow(const Frame& f, int64_t i)
{
    return f.dstStride < 0 ? f.rows - 1 - i : i;
}

// Byte positions inside a pair for the orders 0..3.
struct PairOrder {
    int y0, y1, first, second;
    bool firstIsU;
};

inline PairOrder pairOrder(int order)
{
    switch (order) {
    case 0: return {0, 2, 1, 3, true};
    case 1: return {0, 2, 1, 3, false};
    case 2: return {1, 3, 0, 2, false};
    default: return {1, 3, 0, 2, true};
    }
}

template <class Arith>
inline void scalarPair(const Frame& f, const PairOrder& po, Siting siting, int64_t g, int64_t k, uint8_t* d,
                       const Arith& a)
{
    const uint8_t* p = f.src + 4 * g;
    int f0 = p[po.first], s0 = p[po.second];
    int f1 = f0;
    const int s1 = s0;
    switch (siting) {
    case Siting::SlideRow:
        if (k > 0)
            s0 = p[po.second - 4];
        break;
    case Siting::SlideRun:
        if (g > 0)
            s0 = p[po.second - 4];
        break;
    case Siting::SlideZero:
        s0 = g > 0 ? p[po.second - 4] : 128;
        break;
    case Siting::Pair:
        break;
    case Siting::LookAhead:
        if (g + 1 < f.totalPairs())
            f1 = p[po.first + 4];
        break;
    case Siting::Group:
        if (g & 1)
            s0 = p[po.second - 4];
        break;
    }
    if (po.firstIsU) {
        a.px(p[po.y0], f0 - 128, s0 - 128, d);
        a.px(p[po.y1], f1 - 128, s1 - 128, d + 3);
    } else {
        a.px(p[po.y0], s0 - 128, f0 - 128, d);
        a.px(p[po.y1], s1 - 128, f1 - 128, d + 3);
    }
}

// Luma and chroma of 16-bit source words (luma in the low or the high byte) as 16-bit lanes.
template <bool LumaOdd>
ZT_AVX2_INLINE void splitWords(__m256i raw, __m256i& y, __m256i& c)
{
    const __m256i lo8 = _mm256_set1_epi16(0x00FF);
    // The high byte by a multiply: the shift units are busy interleaving the output.
    const __m256i high = _mm256_mulhi_epu16(raw, _mm256_set1_epi16(0x0100));
    y = LumaOdd ? high : _mm256_and_si256(raw, lo8);
    c = LumaOdd ? _mm256_and_si256(raw, lo8) : high;
}

// Each pixel is one source word: its luma and one chroma sample, the first chroma of its pair in
// even words and the second in odd ones. A pixel takes the other chroma from a neighbouring word:
// the word before (sliding sitings), the one after (look-ahead), the other word of its pair (pair)
// or, in groups of four words, words 1, 0, 1, 2 (group).
template <Siting S>
constexpr bool kSliding = S == Siting::SlideRow || S == Siting::SlideRun || S == Siting::SlideZero;

// Whether the arithmetic takes its chroma as 256 (C - 128) rather than C - 128.
template <class Wide>
constexpr bool takesChroma256()
{
    if constexpr (requires { Wide::kChroma256; })
        return Wide::kChroma256;
    else
        return false;
}

// Whether the arithmetic converts whole blocks straight from the source bytes (a sliding siting carried
// over the frame, whose word before is the one before in memory).
template <class Wide>
constexpr bool fromSource()
{
    if constexpr (requires { Wide::kFromSource; })
        return Wide::kFromSource;
    else
        return false;
}

// Whether the arithmetic's pixels() give G in the last plane.
template <class Wide>
constexpr bool greenLast()
{
    if constexpr (requires { Wide::kGreenLast; })
        return Wide::kGreenLast;
    else
        return false;
}

// The per-word chroma terms of 32 pixels in split order (see simd::loadSplit).
template <bool LumaOdd, bool FirstIsU, class Wide>
ZT_AVX2_INLINE void wordTerms(const Wide& a, const uint8_t* p, __m256i y[2], __m256i t[2])
{
    __m256i raw[2];
    simd::loadSplit(p, raw);
    for (int i = 0; i < 2; ++i) {
        __m256i c;
        if constexpr (takesChroma256<Wide>()) {
            // The chroma byte as the high byte with its top bit flipped: 256 (C - 128); with the
            // luma in the low byte, the word less its luma.
            const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
            if constexpr (LumaOdd) {
                y[i] = _mm256_mulhi_epu16(raw[i], _mm256_set1_epi16(0x0100));
                c = _mm256_xor_si256(_mm256_slli_epi16(raw[i], 8), flip);
            } else {
                y[i] = _mm256_and_si256(raw[i], _mm256_set1_epi16(0x00FF));
                c = _mm256_sub_epi16(_mm256_xor_si256(raw[i], flip), y[i]);
            }
        } else {
            splitWords<LumaOdd>(raw[i], y[i], c);
            c = _mm256_sub_epi16(c, _mm256_set1_epi16(128));
        }
        t[i] = a.template terms<FirstIsU>(c);
    }
}

// 16 pairs (32 pixels) from p to d. `edge` carries the terms the siting needs from outside the
// block: for the sliding sitings the previous block's second register (its last word is the word
// before this block), for the look-ahead the next block's first register.
template <Siting S, bool FirstIsU, class Wide>
ZT_AVX2_INLINE void avx2Block(const __m256i y[2], const __m256i t[2], __m256i edge, uint8_t* d, const Wide& a)
{
    __m256i partner[2];
    if constexpr (kSliding<S>) {
        partner[1] = _mm256_alignr_epi8(t[1], t[0], 14);
        partner[0] = _mm256_alignr_epi8(t[0], _mm256_permute2x128_si256(edge, t[1], 0x21), 14);
    } else if constexpr (S == Siting::LookAhead) {
        partner[0] = _mm256_alignr_epi8(t[1], t[0], 2);
        partner[1] = _mm256_alignr_epi8(_mm256_permute2x128_si256(t[0], edge, 0x21), t[1], 2);
    } else {
        constexpr int kSwap = S == Siting::Pair ? 0xB1 : 0x91; // words 1 0 3 2, or 1 0 1 2
        for (int i = 0; i < 2; ++i)
            partner[i] = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t[i], kSwap), kSwap);
    }
    __m256i xy[2], z[2];
    for (int i = 0; i < 2; ++i)
        a.template pixels<FirstIsU>(y[i], t[i], partner[i], xy[i], z[i]);
    simd::storeBgr32Split<kPlanes<FirstIsU, greenLast<Wide>()>>(d, xy, _mm256_packus_epi16(z[0], z[1]));
}

template <class Arith, Siting S, bool LumaOdd, bool FirstIsU>
ZT_AVX2 void convertAvx2(const Frame& f, const Arith& a)
{
    const PairOrder po = pairOrder(f.order);
    const int64_t total = f.totalPairs();
    const auto w = a.wide();
    using Wide = std::decay_t<decltype(w)>;
    for (int64_t i = 0; i < f.rows; ++i) {
        const int64_t row = ascendingRow(f, i);
        const int64_t gRow = row * f.pairsPerRow;
        uint8_t* dRow = f.dst + f.dstStride * static_cast<std::ptrdiff_t>(row);
        // Pairs before the first one whose neighbours the vector block may read.
        const int64_t head = std::min<int64_t>(S == Siting::Group ? gRow & 1 : 0, f.pairsPerRow);
        int64_t k = 0;
        for (; k < head; ++k)
            scalarPair(f, po, S, gRow + k, k, dRow + 6 * k, a);
        // The look-ahead reads the 16 pairs after the block.
        const int64_t blockEnd
            = S == Siting::LookAhead ? std::min(f.pairsPerRow, total - gRow - 16) : f.pairsPerRow;
        if (k + 16 <= blockEnd) {
            const uint8_t* p = f.src + 4 * (gRow + k);
            __m256i y[2], t[2], edge = _mm256_setzero_si256();
            if constexpr (kSliding<S> && !fromSource<Wide>()) {
                // The word before the row: the first pair's own second chroma, no offset at the
                // frame's start, or the last word of the row before.
                if (S == Siting::SlideRow || (S == Siting::SlideRun && gRow == 0)) {
                    wordTerms<LumaOdd, FirstIsU>(w, p, y, t);
                    edge = _mm256_set1_epi16(static_cast<short>(_mm256_extract_epi16(t[0], 1)));
                } else if (gRow > 0) {
                    wordTerms<LumaOdd, FirstIsU>(w, p - 64, y, t);
                    edge = t[1];
                }
            }
            // The look-ahead carries the next block's terms on; the others compute each block's
            // own, which keeps fewer registers live across the loop.
            if constexpr (S == Siting::LookAhead)
                wordTerms<LumaOdd, FirstIsU>(w, p, y, t);
            for (; k + 16 <= blockEnd; k += 16, p += 64) {
                _mm_prefetch(reinterpret_cast<const char*>(p + 1024), _MM_HINT_T0);
                if constexpr (S == Siting::LookAhead) {
                    __m256i ny[2], next[2];
                    wordTerms<LumaOdd, FirstIsU>(w, p + 64, ny, next);
                    avx2Block<S, FirstIsU>(y, t, next[0], dRow + 6 * k, w);
                    y[0] = ny[0], y[1] = ny[1], t[0] = next[0], t[1] = next[1];
                } else if constexpr (fromSource<Wide>()) {
                    // The frame's first word has no word before it.
                    if (p == f.src)
                        for (int64_t j = k; j < k + 16; ++j)
                            scalarPair(f, po, S, gRow + j, j, dRow + 6 * j, a);
                    else
                        Wide::template block<LumaOdd, FirstIsU>(p, dRow + 6 * k);
                } else {
                    wordTerms<LumaOdd, FirstIsU>(w, p, y, t);
                    avx2Block<S, FirstIsU>(y, t, edge, dRow + 6 * k, w);
                    edge = t[1];
                }
            }
        }
        for (; k < f.pairsPerRow; ++k)
            scalarPair(f, po, S, gRow + k, k, dRow + 6 * k, a);
    }
}

template <class Arith>
void convertScalar(const Frame& f, Siting siting, const Arith& a)
{
    const PairOrder po = pairOrder(f.order);
    for (int64_t i = 0; i < f.rows; ++i) {
        const int64_t row = ascendingRow(f, i);
        const int64_t gRow = row * f.pairsPerRow;
        uint8_t* dRow = f.dst + f.dstStride * static_cast<std::ptrdiff_t>(row);
        for (int64_t k = 0; k < f.pairsPerRow; ++k)
            scalarPair(f, po, siting, gRow + k, k, dRow + 6 * k, a);
    }
}

template <class Arith, Siting S>
void convert(const Frame& f, const Arith& a)
{
    {
        if (a.vectorOk() && haveAvx2()) {
            switch (f.order) {
            case 0: return convertAvx2<Arith, S, false, true>(f, a);
            case 1: return convertAvx2<Arith, S, false, false>(f, a);
            case 2: return convertAvx2<Arith, S, true, false>(f, a);
            default: return convertAvx2<Arith, S, true, true>(f, a);
            }
        }
    }
    convertScalar(f, S, a);
}

// The frame as rows of w pixels into rows of the given stride, the first row at the top or, bottom-up,
// at the bottom of dst; false when nothing may be written.
bool makeFrame(const uint8_t* src, uint8_t* dst, int w, int h, int order, std::size_t stride, RowOrder rows,
               Frame& f)
{
    if (!src || !dst || w <= 0 || h <= 0 || (w & 1) || order < 0 || order > 3)
        return false;
    const auto step = static_cast<std::ptrdiff_t>(stride);
    if (rows == RowOrder::BottomUp)
        f = Frame{src, dst + step * (h - 1), w / 2, h, -step, order};
    else
        f = Frame{src, dst, w / 2, h, step, order};
    return true;
}

bool filledFrame(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows, Frame& f)
{
    return makeFrame(src, dst, w, h, order, static_cast<std::size_t>(filledStride(w)), rows, f);
}

void convertC(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows)
{
    Frame f;
    if (filledFrame(src, dst, w, h, order, rows, f))
        convert<ReferenceArith, Siting::SlideRow>(f, ReferenceArith{});
}

void convertMmxTable(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows)
{
    Frame f;
    if (!makeFrame(src, dst, w, h, order, static_cast<std::size_t>(filledStride(w)), rows, f))
        return;
    // Top-down, the frame is one run of w*h/2 pairs (the chooser calls it only when rows need no
    // fill); every pair stands alone, so bottom-up it goes row by row.
    if (rows == RowOrder::TopDown) {
        f.pairsPerRow = static_cast<int64_t>(w / 2) * h;
        f.rows = 1;
    }
    convert<TableArith, Siting::Pair>(f, TableArith{});
}

void convertChooser(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows)
{
    if (rowFill(w) == 0)
        convertMmxTable(src, dst, w, h, order, rows);
    else
        convertC(src, dst, w, h, order, rows);
}

void convertMmx(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows)
{
    Frame f;
    if (!filledFrame(src, dst, w, h, order, rows, f))
        return;
    if (order < 2)
        convert<MmxArith, Siting::SlideRow>(f, MmxArith{});
    else
        convert<MmxArith, Siting::LookAhead>(f, MmxArith{});
}

void convertMmxAlt(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows)
{
    // The frame is one run of pixels; writing it straight into filled rows gives the same bytes
    // as converting into packed rows and laying them out again.
    Frame f;
    if (!filledFrame(src, dst, w, h, order, rows, f))
        return;
    if (order < 2)
        convert<MmxAltArith, Siting::SlideRun>(f, MmxAltArith{});
    else
        convert<MmxAltArith, Siting::Group>(f, MmxAltArith{});
}

void convertAdjusted(const uint8_t* src, uint8_t* dst, int w, int h, int order, int brightness, int contrast,
                     int uGain, int vGain, RowOrder rows)
{
    Frame f;
    if (!filledFrame(src, dst, w, h, order, rows, f))
        return;
    if (contrast != 100)
        convert<AdjustedArith<LumaAdjust::Scale>, Siting::SlideRow>(f, {brightness, contrast, uGain, vGain});
    else if (brightness != 256)
        convert<AdjustedArith<LumaAdjust::Offset>, Siting::SlideRow>(f, {brightness, contrast, uGain, vGain});
    else
        convert<AdjustedArith<LumaAdjust::None>, Siting::SlideRow>(f, {brightness, contrast, uGain, vGain});
}

void convertUnscaled(const uint8_t* src, uint8_t* dst, int w, int h, int order, RowOrder rows)
{
    Frame f;
    if (filledFrame(src, dst, w, h, order, rows, f))
        convert<UnscaledArith, Siting::SlideZero>(f, UnscaledArith{});
}

} // namespace

void Yuv422ToRgb24C(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertC(src, dst, w, h, order, RowOrder::TopDown);
}

// The same arithmetic and siting as the reference converter.
void Yuv422ToRgb24CAlt(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    Yuv422ToRgb24C(src, dst, w, h, order);
}

void Yuv422ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertChooser(src, dst, w, h, order, RowOrder::TopDown);
}

void Yuv422ToRgb24MmxTable(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertMmxTable(src, dst, w, h, order, RowOrder::TopDown);
}

void Yuv422ToRgb24Mmx(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertMmx(src, dst, w, h, order, RowOrder::TopDown);
}

void Yuv422ToRgb24MmxFineBlue(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    Frame f;
    if (!filledFrame(src, dst, w, h, order, RowOrder::TopDown, f))
        return;
    if (order < 2)
        convert<MmxFineBlueArith, Siting::SlideRow>(f, MmxFineBlueArith{});
    else
        convert<MmxFineBlueArith, Siting::LookAhead>(f, MmxFineBlueArith{});
}

void Yuv422ToRgb24MmxAlt(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertMmxAlt(src, dst, w, h, order, RowOrder::TopDown);
}

void Yuv422ToRgb24Adjusted(const uint8_t* src, uint8_t* dst, int w, int h, int order, int brightness,
                           int contrast, int uGain, int vGain)
{
    convertAdjusted(src, dst, w, h, order, brightness, contrast, uGain, vGain, RowOrder::TopDown);
}

void Yuv422ToRgb24Unscaled(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertUnscaled(src, dst, w, h, order, RowOrder::TopDown);
}

void Yuv422ToRgb24Tight(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    Frame f;
    if (makeFrame(src, dst, w, h, order, static_cast<std::size_t>(packedStride(w)), RowOrder::TopDown, f))
        convert<TightArith, Siting::SlideZero>(f, TightArith{});
}

void Yuv422ToRgb24BottomUp(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertChooser(src, dst, w, h, order, RowOrder::BottomUp);
}

void Yuv422ToRgb24CBottomUp(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertC(src, dst, w, h, order, RowOrder::BottomUp);
}

void Yuv422ToRgb24MmxBottomUp(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertMmx(src, dst, w, h, order, RowOrder::BottomUp);
}

void Yuv422ToRgb24MmxAltBottomUp(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertMmxAlt(src, dst, w, h, order, RowOrder::BottomUp);
}

void Yuv422ToRgb24AdjustedBottomUp(const uint8_t* src, uint8_t* dst, int w, int h, int order, int brightness,
                                   int contrast, int uGain, int vGain)
{
    convertAdjusted(src, dst, w, h, order, brightness, contrast, uGain, vGain, RowOrder::BottomUp);
}

void Yuv422ToRgb24UnscaledBottomUp(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    convertUnscaled(src, dst, w, h, order, RowOrder::BottomUp);
}

void YuvToRgb24FixedPoint(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (order != 0) {
        Yuv422ToRgb24C(src, dst, w, h, order);
        return;
    }
    if (!src || !dst || w <= 0 || h <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(filledStride(w));
    for (int row = 0; row < h; ++row) {
        const uint8_t* s = src + 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(row);
        uint8_t* d = dst + stride * static_cast<std::size_t>(row);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const int y = s[0], u = s[1] - 128, v = s[2] - 128;
            const int b = y + ((u * 456) >> 8);
            const int r = y + ((v * 358) >> 8);
            const int g = (426 * y - 128 * r - 42 * b) >> 8;
            // Only the low 8 bits are kept: out-of-range colours wrap.
            d[0] = static_cast<uint8_t>(b & 0xFF);
            d[1] = static_cast<uint8_t>(g & 0xFF);
            d[2] = static_cast<uint8_t>(r & 0xFF);
        }
    }
}

} // namespace imgproc
