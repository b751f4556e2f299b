// Internal AVX2 helpers shared by the wide forms; every function carries its own target so the
// library still builds for baseline x86-64 and picks these only after a run-time check.
#pragma once

#include <cstdint>
#include <immintrin.h>

#define ZT_AVX2 __attribute__((target("avx2")))
// For the helpers of a loop body that must not become calls (a call there spills every register).
#define ZT_AVX2_INLINE __attribute__((always_inline)) ZT_AVX2 inline

namespace imgproc::simd {

namespace detail {

// pshufb masks that place byte i of the B, G or R plane of 16 pixels into the 48 interleaved
// bytes B, G, R (three 16-byte blocks, duplicated for both 128-bit lanes).
struct BgrMasks {
    alignas(32) std::uint8_t m[3][3][32];
};

// evenOdd: each 128-bit lane of a plane holds its eight even pixels, then its eight odd ones (what
// packing a lane of even columns with a lane of odd columns gives).
constexpr BgrMasks makeBgrMasks(bool evenOdd)
{
    BgrMasks t{};
    for (int block = 0; block < 3; ++block)
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 32; ++i) {
                const int out = block * 16 + (i & 15);
                const int pixel = out / 3;
                const int at = evenOdd ? (pixel & 1) * 8 + pixel / 2 : pixel;
                t.m[block][ch][i] = (out % 3 == ch) ? static_cast<std::uint8_t>(at) : 0x80;
            }
    return t;
}

inline constexpr BgrMasks kBgrMasks = makeBgrMasks(false);
inline constexpr BgrMasks kBgrMasksEvenOdd = makeBgrMasks(true);

// The inverse: pshufb masks that gather channel ch of 16 pixels out of block b of their 48 bytes.
constexpr BgrMasks makeChannelMasks()
{
    BgrMasks t{};
    for (int block = 0; block < 3; ++block)
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 32; ++i) {
                const int in = 3 * (i & 15) + ch;
                t.m[block][ch][i] = in / 16 == block ? static_cast<std::uint8_t>(in % 16) : 0x80;
            }
    return t;
}

inline constexpr BgrMasks kChannelMasks = makeChannelMasks();

ZT_AVX2 inline __m256i mask(const BgrMasks& masks, int block, int ch)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.m[block][ch]));
}

} // namespace detail

// Channel ch (0..2) of 32 three-byte pixels at p, as 32 bytes in pixel order.
ZT_AVX2 inline __m256i loadChannel32(const std::uint8_t* p, int ch)
{
    __m256i out = _mm256_setzero_si256();
    for (int block = 0; block < 3; ++block) {
        // Lane 0 takes pixels 0-15 (bytes 0-47), lane 1 pixels 16-31 (bytes 48-95).
        const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 48 + 16 * block),
                                              reinterpret_cast<const __m128i*>(p + 16 * block));
        const __m256i m = _mm256_load_si256(reinterpret_cast<const __m256i*>(detail::kChannelMasks.m[block][ch]));
        out = _mm256_or_si256(out, _mm256_shuffle_epi8(v, m));
    }
    return out;
}

// Packs 16-bit lanes of two registers (pixels 0-15 and 16-31) to 32 bytes saturated to 0..255,
// in pixel order.
ZT_AVX2 inline __m256i packBytes(__m256i lo, __m256i hi)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// Interleaves 32 pixels, given as B, G and R byte planes, into 96 bytes B, G, R (three registers).
// The planes are in pixel order, or in the even-odd order of detail::makeBgrMasks with its masks.
ZT_AVX2 inline void interleaveBgr32(__m256i b, __m256i g, __m256i r, __m256i out[3],
                                    const detail::BgrMasks& masks = detail::kBgrMasks)
{
    using detail::mask;
    __m256i o[3];
    for (int block = 0; block < 3; ++block)
        o[block] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, mask(masks, block, 0)),
                                                   _mm256_shuffle_epi8(g, mask(masks, block, 1))),
                                   _mm256_shuffle_epi8(r, mask(masks, block, 2)));
    // Lane 0 of each block holds pixels 0-15, lane 1 pixels 16-31.
    out[0] = _mm256_permute2x128_si256(o[0], o[1], 0x20);
    out[1] = _mm256_permute2x128_si256(o[2], o[0], 0x30);
    out[2] = _mm256_permute2x128_si256(o[1], o[2], 0x31);
}

// Stores 32 pixels, given as B, G and R byte planes, as 96 bytes B, G, R.
ZT_AVX2 inline void storeBgr32(std::uint8_t* d, __m256i b, __m256i g, __m256i r)
{
    __m256i o[3];
    interleaveBgr32(b, g, r, o);
    for (int i = 0; i < 3; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * i), o[i]);
}

// Stores 32 pixels given as 16-bit B, G, R lanes (two registers each), saturated to 0..255.
ZT_AVX2 inline void storeBgr32(std::uint8_t* d, const __m256i b[2], const __m256i g[2], const __m256i r[2])
{
    storeBgr32(d, packBytes(b[0], b[1]), packBytes(g[0], g[1]), packBytes(r[0], r[1]));
}

// Thirty-two pixels as 16-bit lanes in "split" order: the first register holds pixels 0-7 and
// 16-23, the second 8-15 and 24-31, so that packing the two gives the pixels in order without a
// lane-crossing fix-up. loadSplit reads 64 bytes into that order (two 16-bit values a pixel).
ZT_AVX2 inline void loadSplit(const std::uint8_t* p, __m256i raw[2])
{
    for (int i = 0; i < 2; ++i)
        raw[i] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 32 + 16 * i),
                                     reinterpret_cast<const __m128i*>(p + 16 * i));
}

// Which channel (0 B, 1 G, 2 R) each of three planes holds at even and at odd pixels; see
// storeBgr32Split.
struct PlaneChannels {
    int x[2], y[2], z[2];
};

namespace detail {

// pshufb masks for storeBgr32Split: per 16-byte output block, one mask per packed source.
template <PlaneChannels P>
constexpr BgrMasks makeSplitMasks()
{
    BgrMasks t{};
    for (int block = 0; block < 3; ++block)
        for (int src = 0; src < 3; ++src)
            for (int i = 0; i < 32; ++i) {
                const int out = block * 16 + (i & 15), px = out / 3, ch = out % 3, odd = px & 1;
                int from = 2, index = px;
                if (P.x[odd] == ch)
                    from = px / 8, index = px % 8;
                else if (P.y[odd] == ch)
                    from = px / 8, index = 8 + px % 8;
                t.m[block][src][i] = from == src ? static_cast<std::uint8_t>(index) : 0x80;
            }
    return t;
}

template <PlaneChannels P>
inline constexpr BgrMasks kSplitMasks = makeSplitMasks<P>();

template <PlaneChannels P>
ZT_AVX2 inline __m256i splitMask(int block, int src)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kSplitMasks<P>.m[block][src]));
}

} // namespace detail

// Stores 32 pixels as 96 bytes B, G, R from three planes of 16-bit lanes in split order, given
// packed: xy[i] = packus(x[i], y[i]) for the two registers and z = packus(z[0], z[1]); P says which
// channel each plane holds at even and at odd pixels.
template <PlaneChannels P>
ZT_AVX2_INLINE void storeBgr32Split(std::uint8_t* d, const __m256i xy[2], __m256i z)
{
    using detail::splitMask;
    // Block 0 holds pixels 0-5 of each lane and block 2 pixels 10-15: two sources each.
    const __m256i o0 = _mm256_or_si256(_mm256_shuffle_epi8(xy[0], splitMask<P>(0, 0)),
                                       _mm256_shuffle_epi8(z, splitMask<P>(0, 2)));
    const __m256i o1 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(xy[0], splitMask<P>(1, 0)),
                                                       _mm256_shuffle_epi8(xy[1], splitMask<P>(1, 1))),
                                       _mm256_shuffle_epi8(z, splitMask<P>(1, 2)));
    const __m256i o2 = _mm256_or_si256(_mm256_shuffle_epi8(xy[1], splitMask<P>(2, 1)),
                                       _mm256_shuffle_epi8(z, splitMask<P>(2, 2)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(o0, o1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_permute2x128_si256(o2, o0, 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), _mm256_permute2x128_si256(o1, o2, 0x31));
}

// Stores 32 pixels given as 16-bit B, G, R lanes of their even columns ([0]) and odd columns ([1]),
// saturated to 0..255.
ZT_AVX2 inline void storeBgr32EvenOdd(std::uint8_t* d, const __m256i b[2], const __m256i g[2],
                                      const __m256i r[2])
{
    __m256i o[3];
    interleaveBgr32(_mm256_packus_epi16(b[0], b[1]), _mm256_packus_epi16(g[0], g[1]),
                    _mm256_packus_epi16(r[0], r[1]), o, detail::kBgrMasksEvenOdd);
    for (int i = 0; i < 3; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * i), o[i]);
}

ZT_AVX2 inline __m256i clampByte16(__m256i v)
{
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// Signed 16-bit division truncating toward zero, exact for |x| < 6000.
ZT_AVX2 inline __m256i div10(__m256i x)
{
    return _mm256_sub_epi16(_mm256_srai_epi16(_mm256_mulhi_epi16(x, _mm256_set1_epi16(26215)), 2),
                            _mm256_srai_epi16(x, 15));
}
ZT_AVX2 inline __m256i div6(__m256i x)
{
    return _mm256_sub_epi16(_mm256_mulhi_epi16(x, _mm256_set1_epi16(10923)), _mm256_srai_epi16(x, 15));
}
// Exact for |x| <= 32640.
ZT_AVX2 inline __m256i div100(__m256i x)
{
    return _mm256_sub_epi16(_mm256_srai_epi16(_mm256_mulhi_epi16(x, _mm256_set1_epi16(5243)), 3),
                            _mm256_srai_epi16(x, 15));
}

// Signed 32-bit division by 100 truncating toward zero, exact for every 32-bit x.
ZT_AVX2 inline __m256i div100Epi32(__m256i x)
{
    const __m256i m = _mm256_set1_epi32(1374389535);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(x, m), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(x, 32), m);
    const __m256i q = _mm256_blend_epi32(even, odd, 0xAA);
    return _mm256_sub_epi32(_mm256_srai_epi32(q, 5), _mm256_srai_epi32(x, 31));
}

// Sixteen signed 16-bit lanes: unaligned loads and stores, and a value in every lane.
namespace lanes16 {

ZT_AVX2 inline __m256i load(const std::int16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZT_AVX2 inline void store(std::int16_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
ZT_AVX2 inline __m256i set(int v)
{
    return _mm256_set1_epi16(static_cast<short>(v));
}

} // namespace lanes16

} // namespace imgproc::simd
