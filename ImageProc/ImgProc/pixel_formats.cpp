// Two-byte RGB frame formats, packed RGB444, panel depth emulation and grey conversions.
#include "ImageProc/ImgProc/pixel_formats.h"

#include <cstddef>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/simd_avx2.h"

namespace imgproc {

namespace {

using std::size_t;
using std::uint8_t;

// Converts frames between 24-bit B, G, R pixels and two-byte RGB565 or RGB555, packed RGB444 and
// grey, and cuts channel bits to mimic shallower panels. The public functions check their
// arguments here and do nothing when a pointer is null or a size is not positive. Unpacking and
// in-place greying ask haveAvx2 once per image, then handle blocks of pixels with vector code and
// finish each row with the scalar version. Both paths must yield the same bytes, so a change to
// one formula has to be made in the other.
bool valid(const void* a, const void* b, int w, int h)
{
    return a && b && w > 0 && h > 0;
}

// Widens before multiplying, so the offset of a late row in a large image does not overflow int.
inline size_t rowStart(int y, int stride)
{
    return static_cast<size_t>(y) * static_cast<size_t>(stride);
}

// Two-byte pixels split into their high and low bytes, and how those become B, G, R.
enum class TwoByte { Rgb565RedFirst, Rgb565BlueFirst, Rgb555 };

// lowFirst says that a pixel's first byte in memory is its low one; callers use it to order the
// bytes before unpacking.
struct TwoByteLayout {
    TwoByte kind;
    bool lowFirst;
};

inline void unpackPixel(int hi, int lo, TwoByteLayout l, uint8_t* d)
{
    if (l.kind == TwoByte::Rgb555) {
        // The pixel is xRRRRRGG GGGBBBBB, with green split over both bytes. 0x7FFF gives 0xF8 in
        // each channel: green is 0xC0 from the high byte plus 0x38 from the low. The freed low
        // bits stay zero, so full white comes out as 248.
        d[0] = static_cast<uint8_t>((lo << 3) & 0xFF);
        d[1] = static_cast<uint8_t>(((hi << 6) & 0xFF) + ((lo & 0xE0) >> 2));
        d[2] = static_cast<uint8_t>((hi & 0x7C) << 1);
        return;
    }
    // The high byte starts with five bits of one outer colour and the low byte ends with five of
    // the other; kind decides which is red. 0xF800 is pure red when red comes first and pure blue
    // otherwise.
    const uint8_t first = static_cast<uint8_t>(hi & 0xF8);
    const uint8_t third = static_cast<uint8_t>((lo << 3) & 0xFF);
    const bool firstIsRed = l.kind == TwoByte::Rgb565RedFirst;
    d[0] = firstIsRed ? third : first;
    // Green has six bits, three from each byte: 0xFFFF gives 0xE0 + 0x1C = 0xFC.
    d[1] = static_cast<uint8_t>(((hi << 5) & 0xFF) + ((lo & 0xE0) >> 3));
    d[2] = firstIsRed ? first : third;
}

ZT_AVX2 inline __m256i bytes(int v)
{
    return _mm256_set1_epi8(static_cast<char>(v));
}

// The same per byte for 32 pixels: the 16-bit shifts move bits across the byte boundary only where
// the masks clear them again.
ZT_AVX2 inline void unpackPixels32(__m256i hi, __m256i lo, TwoByteLayout l, uint8_t* d)
{
    // For neighbouring bytes 0xE0, 0x01 the 16-bit shift leaves 0x00, 0x0F; the mask turns the
    // second into 0x08, which is 0x01 << 3.
    const __m256i low3 = _mm256_and_si256(_mm256_slli_epi16(lo, 3), bytes(0xF8));
    if (l.kind == TwoByte::Rgb555) {
        // Masked before shifting: 0x7C << 1 still fits its byte, so nothing spills and no second
        // mask is needed.
        const __m256i r = _mm256_slli_epi16(_mm256_and_si256(hi, bytes(0x7C)), 1);
        const __m256i g = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(hi, 6), bytes(0xC0)),
                                          _mm256_srli_epi16(_mm256_and_si256(lo, bytes(0xE0)), 2));
        simd::storeBgr32(d, low3, g, r);
        return;
    }
    const __m256i first = _mm256_and_si256(hi, bytes(0xF8));
    // The two parts of green occupy separate bits, so OR gives the same result as the addition in
    // unpackPixel.
    const __m256i g = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(hi, 5), bytes(0xE0)),
                                      _mm256_srli_epi16(_mm256_and_si256(lo, bytes(0xE0)), 3));
    if (l.kind == TwoByte::Rgb565RedFirst)
        simd::storeBgr32(d, low3, g, first);
    else
        simd::storeBgr32(d, first, g, low3);
}

// Even bytes of 64 (pixel byte 0) and odd bytes (pixel byte 1), each in pixel order.
ZT_AVX2 inline void splitPixelBytes(const uint8_t* s, __m256i& byte0, __m256i& byte1)
{
    // The shuffle works within each 16-byte lane, giving 8 even bytes and then 8 odd ones per
    // lane.
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10,
                                           12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    // 0xD8 swaps the two middle quarters, which brings the 16 even bytes into the lower half and
    // the 16 odd ones into the upper.
    const __m256i a = _mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), split), 0xD8);
    const __m256i b = _mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32)), split), 0xD8);
    // Lower halves joined give byte 0 of all 32 pixels; upper halves give byte 1.
    byte0 = _mm256_permute2x128_si256(a, b, 0x20);
    byte1 = _mm256_permute2x128_si256(a, b, 0x31);
}

ZT_AVX2 void unpackRowAvx2(const uint8_t* s, uint8_t* d, int w, TwoByteLayout l)
{
    // A row of 70 pixels takes two vector steps and leaves 6 pixels to the scalar loop; rows
    // shorter than 32 are wholly scalar.
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i b0, b1;
        splitPixelBytes(s + 2 * x, b0, b1);
        unpackPixels32(l.lowFirst ? b1 : b0, l.lowFirst ? b0 : b1, l, d + 3 * x);
    }
    for (; x < w; ++x)
        unpackPixel(l.lowFirst ? s[2 * x + 1] : s[2 * x], l.lowFirst ? s[2 * x] : s[2 * x + 1], l, d + 3 * x);
}

void unpackRowPlain(const uint8_t* s, uint8_t* d, int w, TwoByteLayout l)
{
    for (int x = 0; x < w; ++x, s += 2, d += 3)
        unpackPixel(l.lowFirst ? s[1] : s[0], l.lowFirst ? s[0] : s[1], l, d);
}

// Walks two-byte pixels (rows of 2w bytes) into RGB24 rows of the given stride.
void unpackTwoByte(const uint8_t* src, uint8_t* dst, int w, int h, int dstStride, TwoByteLayout l)
{
    const bool wide = haveAvx2();
    for (int y = 0; y < h; ++y) {
        // Source rows are 2w bytes with no padding, whatever stride the destination uses.
        const uint8_t* s = src + rowStart(y, 2 * w);
        uint8_t* d = dst + rowStart(y, dstStride);
        if (wide)
            unpackRowAvx2(s, d, w, l);
        else
            unpackRowPlain(s, d, w, l);
    }
}

void rgb565(const uint8_t* src, uint8_t* dst, int w, int h, int order, int dstStride)
{
    // Orders 0 and 1 put red in the high bits, 2 and 3 blue; odd orders store the low byte first.
    // A value out of range is treated as 3.
    if (order < 0 || order > 3)
        order = 3;
    const TwoByteLayout l{order < 2 ? TwoByte::Rgb565RedFirst : TwoByte::Rgb565BlueFirst, order == 1 || order == 3};
    unpackTwoByte(src, dst, w, h, dstStride, l);
}

// Packed RGB444: pair i (source bytes 3i .. 3i + 2) becomes B0 G0 R0 B1 G1 R1 =
// hi(s1) lo(s0) hi(s0) lo(s2) hi(s2) lo(s1), each nibble moved to the top of its byte.
void rgb444PairPlain(const uint8_t* s, uint8_t* d)
{
    // Source bytes 0x12 0x34 0x56 become 0x30 0x20 0x10 for the first pixel and 0x60 0x50 0x40 for
    // the second.
    d[2] = static_cast<uint8_t>(s[0] & 0xF0);
    d[1] = static_cast<uint8_t>(s[0] << 4);
    d[0] = static_cast<uint8_t>(s[1] & 0xF0);
    d[5] = static_cast<uint8_t>(s[1] << 4);
    d[4] = static_cast<uint8_t>(s[2] & 0xF0);
    d[3] = static_cast<uint8_t>(s[2] << 4);
}

// pshufb masks for the three 16-byte output blocks of 8 pairs: which source byte of the block's load
// gives the high nibble and which the low one (0x80: none).
struct Rgb444Masks {
    // The alignment is required by the aligned loads in rgb444RowAvx2.
    alignas(32) uint8_t high[3][32], low[3][32];
};

// Source offset of each block's 16-byte load, chosen so that the bytes it needs lie within that
// load. Block 1 starts at output byte 16, inside pair 2, whose source starts at byte 6.
constexpr int kRgb444BlockLoad[3] = {0, 6, 12};

constexpr Rgb444Masks makeRgb444Masks()
{
    // Output byte k of a pair: (source byte, high nibble?).
    constexpr int source[6] = {1, 0, 0, 2, 2, 1};
    constexpr bool high[6] = {true, false, true, false, true, false};
    Rgb444Masks m{};
    for (int block = 0; block < 3; ++block)
        for (int i = 0; i < 32; ++i) {
            // i & 15 repeats the indices for the upper lane, since a shuffle index counts from the
            // start of its own lane.
            const int out = 16 * block + (i & 15);
            // For block 1, i = 0: out is 16, which is byte 4 of pair 2, so the source byte is 3 *
            // 2 + 2 - 6 = 2. It goes into the high mask, and the low mask gets 0x80.
            const int at = 3 * (out / 6) + source[out % 6] - kRgb444BlockLoad[block];
            m.high[block][i] = high[out % 6] ? static_cast<uint8_t>(at) : 0x80;
            m.low[block][i] = high[out % 6] ? 0x80 : static_cast<uint8_t>(at);
        }
    return m;
}

inline constexpr Rgb444Masks kRgb444Masks = makeRgb444Masks();

ZT_AVX2 void rgb444RowAvx2(const uint8_t* s, uint8_t* d, int pairs)
{
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0xF0));
    // The loop asks for 18 pairs although it converts 16, because a step reads 52 source bytes: 17
    // pairs hold only 51, 18 hold 54. With 40 pairs it runs at 0 and 16 and leaves 8 to the scalar
    // loop.
    int i = 0;
    // 16 pairs a step; the last load of a step reads 4 bytes past its 48.
    for (; i + 18 <= pairs; i += 16) {
        __m256i o[3];
        for (int block = 0; block < 3; ++block) {
            const uint8_t* at = s + 3 * i + kRgb444BlockLoad[block];
            // The upper lane is loaded 24 bytes, or 8 pairs, further on, so both lanes sit at the
            // same phase and can share one mask.
            const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 24),
                                                  reinterpret_cast<const __m128i*>(at));
            const __m256i hiNib = _mm256_and_si256(v, top);
            // The 16-bit shift carries a nibble into the neighbouring byte; the mask removes it.
            const __m256i loNib = _mm256_and_si256(_mm256_slli_epi16(v, 4), top);
            // An index of 0x80 makes the shuffle write zero, so each output byte comes from
            // exactly one of the two operands.
            o[block] = _mm256_or_si256(
                _mm256_shuffle_epi8(hiNib, _mm256_load_si256(reinterpret_cast<const __m256i*>(kRgb444Masks.high[block]))),
                _mm256_shuffle_epi8(loNib, _mm256_load_si256(reinterpret_cast<const __m256i*>(kRgb444Masks.low[block]))));
        }
        // Lane 0 holds pairs 0-7 (output bytes 0-47), lane 1 pairs 8-15 (48-95).
        uint8_t* out = d + 6 * i;
        // Each o[block] holds 16 bytes for both lanes, so the stores regroup them: the lower lanes
        // of blocks 0, 1, 2 come first, then the upper lanes in the same order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(o[0], o[1], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(o[2], o[0], 0x30));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(o[1], o[2], 0x31));
    }
    for (; i < pairs; ++i)
        rgb444PairPlain(s + 3 * i, d + 6 * i);
}

// The weights add up to 10, so equal channels keep their value: 255 gives 2550 / 10 = 255. The
// division truncates; R 100, G 50, B 20 gives 620 / 10 = 62.
inline uint8_t greyOf(int b, int g, int r)
{
    return static_cast<uint8_t>((3 * r + 6 * g + b) / 10);
}

// Grey of 32 pixels a step in place; returns the pixels done. The weighted sum is at most 2550, where
// (s * 6554) >> 16 is s / 10 exactly.
ZT_AVX2 int greyRowAvx2(uint8_t* p, int w)
{
    const __m256i zero = _mm256_setzero_si256();
    // 6554 / 65536 is slightly over a tenth. At 2550 the excess is about 0.016, too little to push
    // 2549 (254.9) up to 255.
    const __m256i tenth = _mm256_set1_epi16(6554);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        uint8_t* at = p + 3 * x;
        const __m256i b = simd::loadChannel32(at, 0), g = simd::loadChannel32(at, 1), r = simd::loadChannel32(at, 2);
        __m256i grey[2];
        for (int half = 0; half < 2; ++half) {
            // Widening to 16 bits gives room for the sum. The unpack takes the low or high 8 bytes
            // of each lane, so a half is not 16 consecutive pixels.
            const __m256i b16 = half ? _mm256_unpackhi_epi8(b, zero) : _mm256_unpacklo_epi8(b, zero);
            const __m256i g16 = half ? _mm256_unpackhi_epi8(g, zero) : _mm256_unpacklo_epi8(g, zero);
            const __m256i r16 = half ? _mm256_unpackhi_epi8(r, zero) : _mm256_unpacklo_epi8(r, zero);
            // 3R + 6G + B = 3 (R + 2G) + B
            const __m256i rg = _mm256_add_epi16(r16, _mm256_add_epi16(g16, g16));
            const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(rg, _mm256_add_epi16(rg, rg)), b16);
            grey[half] = _mm256_mulhi_epu16(sum, tenth);
        }
        // The unpack order is undone by packing the same way.
        const __m256i v = _mm256_packus_epi16(grey[0], grey[1]);
        // Overwrites the pixels just read; all three channels were loaded before this store.
        simd::storeBgr32(at, v, v, v);
    }
    // A multiple of 32; the caller converts the remaining pixels.
    return x;
}

// Each byte depends only on the source byte at the same position, so src and dst may be the same
// image. The masks are template arguments and thus constants in the loop.
template <int MaskB, int MaskG, int MaskR>
void maskImage(const uint8_t* src, uint8_t* dst, int w, int h)
{
    const int stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, stride);
        uint8_t* d = dst + rowStart(y, stride);
        // Stops at 3w, so padding at the end of a destination row is left as it was.
        for (int x = 0; x < 3 * w; x += 3) {
            d[x] = static_cast<uint8_t>(s[x] & MaskB);
            d[x + 1] = static_cast<uint8_t>(s[x + 1] & MaskG);
            d[x + 2] = static_cast<uint8_t>(s[x + 2] & MaskR);
        }
    }
}

} // namespace

void Rgb565ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (valid(src, dst, w, h))
        rgb565(src, dst, w, h, order, filledStride(w));
}

void Rgb565BeToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Rgb565ToRgb24(src, dst, w, h, 0);
}

void Rgb565BeToRgb24Tight(const uint8_t* src, uint8_t* dst, int w, int h)
{
    // Differs from Rgb565BeToRgb24 only in the destination stride: rows follow each other without
    // padding.
    if (valid(src, dst, w, h))
        rgb565(src, dst, w, h, 0, packedStride(w));
}

void Rgb555ToRgb24(const uint8_t* src, uint8_t* dst, int w, int h, int order)
{
    if (!valid(src, dst, w, h))
        return;
    // Any non-zero order means low byte first; there is no range fallback as there is for RGB565.
    unpackTwoByte(src, dst, w, h, filledStride(w), {TwoByte::Rgb555, order != 0});
}

void Rgb555BeToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Rgb555ToRgb24(src, dst, w, h, 0);
}

void Rgb24ToRgb565(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const int stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, stride);
        uint8_t* d = dst + rowStart(y, 2 * w);
        for (int x = 0; x < w; ++x, s += 3, d += 2) {
            // Writes RRRRRGGG GGGBBBBB, high byte first, the layout Rgb565BeToRgb24 reads. R 255,
            // G 128, B 64 becomes 0xFC 0x08.
            d[0] = static_cast<uint8_t>((s[2] & 0xF8) + (s[1] >> 5));
            d[1] = static_cast<uint8_t>(((s[1] << 3) & 0xE0) + (s[0] >> 3));
        }
    }
}

void Rgb24ToRgb444Packed(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const int stride = filledStride(w);
    // Two pixels share three bytes, so only whole pairs are packed: a width of 5 gives rows of 6
    // bytes and the fifth pixel is not stored.
    const int pairs = w / 2;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, stride);
        uint8_t* d = dst + rowStart(y, 3 * pairs);
        for (int i = 0; i < pairs; ++i, s += 6, d += 3) {
            // Pixel bytes are B, G, R: the nibbles go out as R0 G0 B0 R1 G1 B1.
            d[0] = static_cast<uint8_t>((s[2] & 0xF0) | (s[1] >> 4));
            // Keeps the top four bits of each channel. Pixels 0x30 0x20 0x10 and 0x60 0x50 0x40
            // pack to 0x12 0x34 0x56, the reverse of rgb444PairPlain.
            d[1] = static_cast<uint8_t>((s[0] & 0xF0) | (s[5] >> 4));
            d[2] = static_cast<uint8_t>((s[4] & 0xF0) | (s[3] >> 4));
        }
    }
}

void Rgb444PackedToRgb24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    const int stride = filledStride(w);
    // Matches the row length used by Rgb24ToRgb444Packed. For an odd width the last destination
    // pixel of each row is not written.
    const int pairs = w / 2;
    const bool wide = haveAvx2();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + rowStart(y, 3 * pairs);
        uint8_t* d = dst + rowStart(y, stride);
        if (wide) {
            rgb444RowAvx2(s, d, pairs);
            continue;
        }
        for (int i = 0; i < pairs; ++i)
            rgb444PairPlain(s + 3 * i, d + 6 * i);
    }
}

// Green keeps six bits and the others five: 0x87 becomes 0x84 in green and 0x80 in red or blue.
// Pixels stay 24-bit; only the precision drops.
void EmulateRgb565Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xF8, 0xFC, 0xF8>(image, image, w, h);
}

// Leaves src untouched; both images use the same filled stride.
void EmulateRgb565DepthCopy(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (valid(src, dst, w, h))
        maskImage<0xF8, 0xFC, 0xF8>(src, dst, w, h);
}

void EmulateRgb555Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xF8, 0xF8, 0xF8>(image, image, w, h);
}

// Six bits per channel remain, so values become multiples of 4.
void EmulateRgb666Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xFC, 0xFC, 0xFC>(image, image, w, h);
}

// Four bits per channel remain: 0xAB becomes 0xA0.
void EmulateRgb444Depth(uint8_t* image, int w, int h)
{
    if (valid(image, image, w, h))
        maskImage<0xF0, 0xF0, 0xF0>(image, image, w, h);
}

void Rgb24ToGreyInPlace(uint8_t* image, int w, int h)
{
    if (!valid(image, image, w, h))
        return;
    const int stride = filledStride(w);
    const bool wide = haveAvx2();
    for (int y = 0; y < h; ++y) {
        uint8_t* p = image + rowStart(y, stride);
        // Without AVX2 the scalar loop starts at pixel 0; otherwise it picks up where the vector
        // code stopped, so the two never convert a pixel twice.
        int x = wide ? greyRowAvx2(p, w) : 0;
        for (p += 3 * x; x < w; ++x, p += 3)
            p[0] = p[1] = p[2] = greyOf(p[0], p[1], p[2]);
    }
}

void Grey8ToRgb24Tight(uint8_t* dst, const uint8_t* src, int w, int h)
{
    if (!valid(src, dst, w, h))
        return;
    // Neither image has row padding, so the whole frame is one run of w * h pixels, counted in
    // size_t to avoid int overflow.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < n; ++i)
        dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
}

} // namespace imgproc
