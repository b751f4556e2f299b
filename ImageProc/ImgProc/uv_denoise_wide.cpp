// The chroma denoise pass in wide lanes, its five stages fused per block of columns.
//
// The frame runs in strips of at most kStripMax columns so that the ring rows one centre row touches
// (about 40 KB) stay in the first-level cache. Per centre row there are four sweeps over the strip:
// stage 1 of the newest row together with everything else that needs only that row and the rings
// (its cored differences, the centre row's greens); the cored horizontal differences of those greens;
// stages 2 to 4 with both profiles per block, down to 16-bit B, G, R; and the interleaving into
// output bytes.
//
// Every value here is bounded by the 8-bit input whatever the parameters: stage-1 quantities lie
// within -1020 .. 1020, cored differences within -382 .. 382, profile sums within 0 .. 1528,
// activities within 0 .. 10231. So the saturating steps of the plain stages never saturate where these
// lanes use plain or signed forms, and sigma(Gr) + sigma(Lr) is sigma(Gr + Lr).
//
// One body (uv_denoise_lanes.inc) is compiled for 16 lanes with AVX2 and for 32 with AVX-512 from the
// primitives below. Every function of a section carries the section's target (ZT_WIDE) itself: a
// target pragma reaches the intrinsics' own inline functions only under GCC.
#include "ImageProc/ImgProc/uv_denoise_wide.h"

#include <algorithm>
#include <immintrin.h>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/simd_avx2.h"

namespace imgproc {

namespace {

// A strip has at most kStripMax columns, kMargin of them on each inner side computed and dropped:
// an output column depends on input columns at most 2 away, and through its group of four at most 5.
constexpr int kStripMax = 256;
constexpr int kMargin = 8;
constexpr int kStripOut = kStripMax - 2 * kMargin;
constexpr int kPrefetchRows = 2;
// Every row of the work area: kLead values before column 0 (reads reach column -2) and kTail after
// kStripMax (reads reach a block and 2 columns past the last block's start).
constexpr int kLead = 32;
constexpr int kTail = 64;
constexpr int kRow = kLead + kStripMax + kTail;

// The rows one input row keeps while it is in the ring of five: its samples with their edge
// extensions, the row quantities, and the cored differences to the row before (green and second
// difference) and to the row two before (raw samples).
enum SlotRow { kExt, kHsum, kCd, kS, kO, kHavg, kHgrad, kHlap, kGl, kGr, kLr, kDg, kDf, kRd, kSlotRows };
// Rows of the centre line: G', Lc, Pc, their cored horizontal differences, and 16-bit B, G, R.
enum LineRow { kGp, kLc, kPc, kHd, kHf, kOutB, kOutG, kOutR, kLineRows };

constexpr int kSlot = kSlotRows * kRow;
constexpr std::size_t kWorkValues = static_cast<std::size_t>(5 * kSlot + kLineRows * kRow);

// Row r of the slot at p, or of the centre line.
inline std::int16_t* at(std::int16_t* p, int r)
{
    return p + r * kRow;
}

// The five slots of rows n - 4 .. n (oldest first), n the newest row, c = n - 2 the centre row.
struct Slots {
    std::int16_t* s[5];
    std::int16_t* line;
};

// The horizontal profile of the row's last group, column by column in 32-bit arithmetic, by the plain
// step; green[i] and corr[i] for columns cw - 4 + i.
void lastGroup(std::int16_t* line, int cw, const UVDenoiseParams& p, std::int16_t green[4],
               std::int16_t corr[4])
{
    const std::int16_t* pc = at(line, kPc);
    std::int16_t base[4];
    for (int i = 0; i < 4; ++i) {
        const int x = cw - 4 + i;
        base[i] = static_cast<std::int16_t>(pc[x - 2] + pc[x + 2] + 2 * (pc[x - 1] + pc[x] + pc[x + 1]));
    }
    UVDenoiseProfileInput in{base, {}, {}};
    for (int i = 0; i < 4; ++i) {
        in.d[i] = at(line, kHd) + cw - 5 + i;
        in.f[i] = at(line, kHf) + cw - 5 + i;
    }
    UVDenoiseProfile(in, 4, true, p, green, corr);
}

// A lane primitive or helper of the loop bodies: always inlined, under the section's target.
#define ZT_LANES [[gnu::always_inline]] inline ZT_WIDE

#define ZT_WIDE ZT_AVX2

namespace avx2 {

using V = __m256i;
using Mask = __m256i;
constexpr int kLanes = 16;

ZT_LANES V zero() { return _mm256_setzero_si256(); }
ZT_LANES V set(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
ZT_LANES V set32(unsigned v) { return _mm256_set1_epi32(static_cast<int>(v)); }
ZT_LANES V load(const std::int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
ZT_LANES void store(std::int16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
ZT_LANES V add(V a, V b) { return _mm256_adds_epi16(a, b); }
ZT_LANES V sub(V a, V b) { return _mm256_subs_epi16(a, b); }
ZT_LANES V addWrap(V a, V b) { return _mm256_add_epi16(a, b); }
ZT_LANES V subWrap(V a, V b) { return _mm256_sub_epi16(a, b); }
ZT_LANES V subu(V a, V b) { return _mm256_subs_epu16(a, b); }
template <int N> ZT_LANES V sra(V a) { return _mm256_srai_epi16(a, N); }
template <int N> ZT_LANES V srl(V a) { return _mm256_srli_epi16(a, N); }
template <int N> ZT_LANES V sll(V a) { return _mm256_slli_epi16(a, N); }
ZT_LANES V abs(V a) { return _mm256_abs_epi16(a); }
ZT_LANES V vmin(V a, V b) { return _mm256_min_epi16(a, b); }
ZT_LANES V vmax(V a, V b) { return _mm256_max_epi16(a, b); }
ZT_LANES V avg(V a, V b) { return _mm256_avg_epu16(a, b); }
ZT_LANES V orv(V a, V b) { return _mm256_or_si256(a, b); }
ZT_LANES V mulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
ZT_LANES V mulHi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
ZT_LANES Mask gt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
ZT_LANES V select(Mask m, V ifTrue, V ifFalse) { return _mm256_blendv_epi8(ifFalse, ifTrue, m); }
ZT_LANES V onlyWhere(Mask m, V v) { return _mm256_and_si256(m, v); }
// v negated where s < 0 and 0 where s is 0.
ZT_LANES V sign(V v, V s) { return _mm256_sign_epi16(v, s); }
// v negated where s < 0, for an s that is never 0 or a v that is 0 where s is.
ZT_LANES V withSign(V v, V s) { return _mm256_sign_epi16(v, s); }
// v in the groups of four lanes (columns 0-3, 4-7, ...) where m holds for any lane, 0 elsewhere.
ZT_LANES V inSteepGroups(Mask m, V v) { return _mm256_andnot_si256(_mm256_cmpeq_epi64(m, zero()), v); }
// Lanes of even and of odd columns (blocks start at even columns).
ZT_LANES Mask evenLanes() { return set32(0x0000FFFFu); }
ZT_LANES Mask oddLanes() { return set32(0xFFFF0000u); }

// Samples of one strip row as 16-bit values, with I(-1) = I(1), I(-2) = I(0), I(w) = I(w - 2) and
// I(w + 1) = I(w - 1).
ZT_WIDE inline void loadRow(const std::uint8_t* row, int cw, std::int16_t* ext)
{
    int x = 0;
    for (; x + 16 <= cw; x += 16)
        store(ext + x, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x))));
    for (; x < cw; ++x)
        ext[x] = row[x];
    ext[-1] = row[1];
    ext[-2] = row[0];
    ext[cw] = row[cw - 2];
    ext[cw + 1] = row[cw - 1];
}

// Columns from .. to - 1 of the line's B, G, R rows into packed output bytes, saturated to 0 .. 255.
ZT_WIDE inline void writeOut(std::int16_t* line, int from, int to, std::uint8_t* out)
{
    const std::int16_t *b = at(line, kOutB), *g = at(line, kOutG), *r = at(line, kOutR);
    int x = from;
    for (; x + 32 <= to; x += 32, out += 96) {
        const V bb[2] = {load(b + x), load(b + x + 16)};
        const V gg[2] = {load(g + x), load(g + x + 16)};
        const V rr[2] = {load(r + x), load(r + x + 16)};
        simd::storeBgr32(out, bb, gg, rr);
    }
    for (; x < to; ++x, out += 3) {
        out[0] = static_cast<std::uint8_t>(std::clamp<int>(b[x], 0, 255));
        out[1] = static_cast<std::uint8_t>(std::clamp<int>(g[x], 0, 255));
        out[2] = static_cast<std::uint8_t>(std::clamp<int>(r[x], 0, 255));
    }
}

#include "ImageProc/ImgProc/uv_denoise_lanes.inc"

} // namespace avx2

#undef ZT_WIDE
#define ZT_WIDE __attribute__((target("avx2,avx512f,avx512bw")))

namespace avx512 {

using V = __m512i;
using Mask = __mmask32;
constexpr int kLanes = 32;

ZT_LANES V zero() { return _mm512_setzero_si512(); }
ZT_LANES V set(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
ZT_LANES V set32(unsigned v) { return _mm512_set1_epi32(static_cast<int>(v)); }
ZT_LANES V load(const std::int16_t* p) { return _mm512_loadu_si512(p); }
ZT_LANES void store(std::int16_t* p, V v) { _mm512_storeu_si512(p, v); }
ZT_LANES V add(V a, V b) { return _mm512_adds_epi16(a, b); }
ZT_LANES V sub(V a, V b) { return _mm512_subs_epi16(a, b); }
ZT_LANES V addWrap(V a, V b) { return _mm512_add_epi16(a, b); }
ZT_LANES V subWrap(V a, V b) { return _mm512_sub_epi16(a, b); }
ZT_LANES V subu(V a, V b) { return _mm512_subs_epu16(a, b); }
template <int N> ZT_LANES V sra(V a) { return _mm512_srai_epi16(a, N); }
template <int N> ZT_LANES V srl(V a) { return _mm512_srli_epi16(a, N); }
template <int N> ZT_LANES V sll(V a) { return _mm512_slli_epi16(a, N); }
ZT_LANES V abs(V a) { return _mm512_abs_epi16(a); }
ZT_LANES V vmin(V a, V b) { return _mm512_min_epi16(a, b); }
ZT_LANES V vmax(V a, V b) { return _mm512_max_epi16(a, b); }
ZT_LANES V avg(V a, V b) { return _mm512_avg_epu16(a, b); }
ZT_LANES V orv(V a, V b) { return _mm512_or_si512(a, b); }
ZT_LANES V mulLo(V a, V b) { return _mm512_mullo_epi16(a, b); }
ZT_LANES V mulHi(V a, V b) { return _mm512_mulhi_epi16(a, b); }
ZT_LANES Mask gt(V a, V b) { return _mm512_cmpgt_epi16_mask(a, b); }
ZT_LANES V select(Mask m, V ifTrue, V ifFalse) { return _mm512_mask_blend_epi16(m, ifFalse, ifTrue); }
ZT_LANES V onlyWhere(Mask m, V v) { return _mm512_maskz_mov_epi16(m, v); }
ZT_LANES V withSign(V v, V s) { return _mm512_mask_sub_epi16(v, _mm512_movepi16_mask(s), zero(), v); }
ZT_LANES V sign(V v, V s) { return _mm512_maskz_mov_epi16(_mm512_test_epi16_mask(s, s), withSign(v, s)); }
ZT_LANES V inSteepGroups(Mask m, V v)
{
    const V lanes = _mm512_movm_epi16(m);
    return _mm512_maskz_mov_epi64(_mm512_test_epi64_mask(lanes, lanes), v);
}
ZT_LANES Mask evenLanes() { return 0x55555555u; }
ZT_LANES Mask oddLanes() { return 0xAAAAAAAAu; }

using avx2::loadRow;
using avx2::writeOut;

#include "ImageProc/ImgProc/uv_denoise_lanes.inc"

} // namespace avx512

#undef ZT_WIDE
#undef ZT_LANES

} // namespace

std::size_t UVDenoiseWideWorkSize()
{
    return kWorkValues;
}

void UVDenoiseWideFrame(const std::uint8_t* frame, std::uint8_t* output, int w, int h,
                        const UVDenoiseParams& p, std::int16_t* work)
{
    if (haveAvx512())
        avx512::runFrame(frame, output, w, h, p, work);
    else
        avx2::runFrame(frame, output, w, h, p, work);
}

} // namespace imgproc
