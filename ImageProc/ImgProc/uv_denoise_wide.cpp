// The chroma denoise pass in AVX2 lanes, its five stages fused per block of sixteen columns.
//
// The frame runs in strips of at most kStripMax columns so that the five-row rings of a strip stay in
// the first-level cache. Per centre row there are four sweeps over the strip: stage 1 of the newest row
// together with everything else that needs only that row and the rings (its cored differences, the
// centre row's greens); the cored horizontal differences of those greens; stages 2 to 4 with both
// profiles per block, down to 16-bit B, G, R; and the interleaving into output bytes.
//
// Every value here is bounded by the 8-bit input whatever the parameters: stage-1 quantities lie
// within -1020 .. 1020, cored differences within -382 .. 382, profile sums within 0 .. 1528,
// activities within 0 .. 10231. So the saturating steps of the plain stages never saturate where these
// lanes use plain or signed forms, and sigma(Gr) + sigma(Lr) is sigma(Gr + Lr).
#include "ImageProc/ImgProc/uv_denoise_wide.h"

#include <algorithm>
#include <cstring>

#include "ImageProc/ImgProc/simd_avx2.h"

namespace imgproc {

namespace {

using V = __m256i;
using namespace simd::lanes16;

// A strip has at most kStripMax columns, kMargin of them on each inner side computed and dropped:
// an output column depends on input columns at most 2 away, and through its group of four at most 5.
constexpr int kStripMax = 256;
constexpr int kMargin = 8;
constexpr int kStripOut = kStripMax - 2 * kMargin;
constexpr int kPrefetchRows = 2;
// Every row of the work area: kPad values before column 0 (reads reach column -2) and after the
// last block (reads reach 17 columns past its start).
constexpr int kPad = 16;
constexpr int kRow = kStripMax + 3 * kPad;

// The rows one input row keeps while it is in the ring of five: its samples with their edge
// extensions, the row quantities, and the cored differences to the row before (green and second
// difference) and to the row two before (raw samples).
enum SlotRow { kExt, kHsum, kCd, kS, kO, kHavg, kHgrad, kHlap, kGl, kGr, kLr, kDg, kDf, kRd, kSlotRows };
// Rows of the centre line: G', Lc, Pc, their cored horizontal differences, and 16-bit B, G, R.
enum LineRow { kGp, kLc, kPc, kHd, kHf, kOutB, kOutG, kOutR, kLineRows };

constexpr int kSlot = kSlotRows * kRow;
constexpr std::size_t kWorkValues = static_cast<std::size_t>(5 * kSlot + kLineRows * kRow);

#define ZT_INLINE_AVX2 [[gnu::always_inline]] ZT_AVX2 inline

ZT_INLINE_AVX2 V zero()
{
    return _mm256_setzero_si256();
}
ZT_INLINE_AVX2 V add(V a, V b)
{
    return _mm256_adds_epi16(a, b);
}
ZT_INLINE_AVX2 V sub(V a, V b)
{
    return _mm256_subs_epi16(a, b);
}
template <int N>
ZT_INLINE_AVX2 V sra(V a)
{
    return _mm256_srai_epi16(a, N);
}
ZT_INLINE_AVX2 V abs(V a)
{
    return _mm256_abs_epi16(a);
}
ZT_INLINE_AVX2 V vmin(V a, V b)
{
    return _mm256_min_epi16(a, b);
}
ZT_INLINE_AVX2 V vmax(V a, V b)
{
    return _mm256_max_epi16(a, b);
}
ZT_INLINE_AVX2 V gt(V a, V b)
{
    return _mm256_cmpgt_epi16(a, b);
}
ZT_INLINE_AVX2 V select(V mask, V ifTrue, V ifFalse)
{
    return _mm256_blendv_epi8(ifFalse, ifTrue, mask);
}
ZT_INLINE_AVX2 V mulLo(V a, V b)
{
    return _mm256_mullo_epi16(a, b);
}
// v with the sign of s, where s is never 0.
ZT_INLINE_AVX2 V withSign(V v, V s)
{
    return _mm256_sign_epi16(v, s);
}

struct Consts {
    V t, steepThreshold, detail, gain4, gain5, g5, margin;
    bool corr2, marginPositive;
};

ZT_AVX2 Consts consts(const UVDenoiseParams& p)
{
    const auto gainLane = [](int g) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(g << 11)); };
    // Total variation lies within 0 .. 32767: a threshold below 0 passes every column, one at or
    // above 32767 none.
    const int steep = std::clamp(2 * p.coringThreshold, -1, 32767);
    return {set(p.coringThreshold),       set(steep),
            set(p.detailThreshold),       set(gainLane(p.detailGain)),
            set(gainLane(p.steepenStrength - 4)), set(p.steepenStrength),
            set(p.chromaMargin),          p.steepenStrength > 4,
            p.chromaMargin > 0};
}

// CoreDiff for |v| < 32767: the soft threshold (a - T) + ((a - T) >> 2) equals a at a = 5T, lies at or
// below 0 up to a = T and above a beyond 5T, so limiting it to 0 .. a gives all three pieces.
ZT_INLINE_AVX2 V coreDiff(V v, const Consts& k)
{
    const V a = abs(v);
    const V excess = sub(a, k.t);
    return _mm256_sign_epi16(vmin(vmax(add(excess, sra<2>(excess)), zero()), a), v);
}

ZT_INLINE_AVX2 V detailCorrection(V e, V detail, V gainLane)
{
    const V magnitude = vmax(sub(abs(e), detail), zero());
    return _mm256_sign_epi16(_mm256_mulhi_epi16(magnitude, gainLane), e);
}

// c moved away from h by ((c - h) g5) >> 4, within 0 .. c4.
ZT_INLINE_AVX2 V moved(V c, V h, V c4, V g5)
{
    return vmin(vmax(add(c, sra<4>(mulLo(sub(c, h), g5))), zero()), c4);
}

struct Profile {
    V green, corr;
};

ZT_INLINE_AVX2 Profile profile(V base, V d0, V d1, V d2, V d3, V f0, V f1, V f2, V f3, const Consts& k)
{
    const V fmid = sub(f2, f1);
    const V fbase = add(base, add(sub(f3, f0), fmid));
    const V corr1 = detailCorrection(add(sub(d3, d0), sub(d2, d1)), k.detail, k.gain4);

    const V c1 = abs(d0);
    const V c2 = add(c1, abs(d1));
    const V c3 = add(c2, abs(d2));
    const V c4 = add(c3, abs(d3));
    // A group of four columns is one 64-bit element. Where the group is not steepened the strength
    // is 0, which leaves every c in place and so rebuilds the differences unchanged.
    const V flat = _mm256_cmpeq_epi64(gt(c4, k.steepThreshold), zero());
    const V g5 = _mm256_andnot_si256(flat, k.g5);
    const V h = _mm256_srli_epi16(c4, 1);
    const V c1p = moved(c1, h, c4, g5), c2p = moved(c2, h, c4, g5), c3p = moved(c3, h, c4, g5);
    // A difference of 0 counts as positive.
    const V one = set(1);
    const V s0 = withSign(c1p, _mm256_or_si256(d0, one));
    const V s1 = withSign(sub(c2p, c1p), _mm256_or_si256(d1, one));
    const V s2 = withSign(sub(c3p, c2p), _mm256_or_si256(d2, one));
    const V s3 = withSign(sub(c4, c3p), _mm256_or_si256(d3, one));

    const V dmid = sub(s2, s1);
    const V e = add(sub(s3, s0), dmid);
    const V corr2 = k.corr2 ? detailCorrection(e, k.detail, k.gain5) : zero();
    return {sra<3>(add(fbase, e)), add(add(corr2, corr1), sra<2>(add(fmid, dmid)))};
}

// Weights 1 2 2 2 1.
ZT_INLINE_AVX2 V sigma(V t0, V t1, V t2, V t3, V t4)
{
    const V inner = add(add(t1, t3), t2);
    return add(add(t0, t4), add(inner, inner));
}
ZT_INLINE_AVX2 V highPass(V t0, V t1, V t2, V t3, V t4)
{
    const V centre = sub(t2, add(t1, t3));
    return sra<2>(add(add(sra<1>(add(t0, t4)), t2), add(centre, centre)));
}
ZT_INLINE_AVX2 V binomial(V t0, V t1, V t2, V t3, V t4)
{
    const V inner = add(add(t1, t3), t2);
    return sra<3>(add(add(sra<1>(add(t0, t4)), t2), add(inner, inner)));
}
ZT_INLINE_AVX2 V toByte(V v)
{
    return vmin(sra<2>(vmax(v, zero())), set(255));
}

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

ZT_INLINE_AVX2 V ld(std::int16_t* p, int r, int x)
{
    return load(at(p, r) + x);
}
ZT_INLINE_AVX2 void st(std::int16_t* p, int r, int x, V v)
{
    store(at(p, r) + x, v);
}

// Samples of one strip row as 16-bit values, with I(-1) = I(1), I(-2) = I(0), I(w) = I(w - 2) and
// I(w + 1) = I(w - 1).
ZT_AVX2 void loadRow(const std::uint8_t* row, int cw, std::int16_t* ext)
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

// Stage 1 of row n into its slot, the cored differences of its Gr and Lr to row n - 1 and of its samples
// to row n - 2, and G', Lc and Pc of centre row n - 2. Lanes of non-green columns are nonGreen.
ZT_AVX2 void rowSweep(const Slots& sl, int cw, V nonGreen, V cdSign, const Consts& k)
{
    std::int16_t* const newest = sl.s[4];
    const std::int16_t* ext = at(newest, kExt);
    for (int x = 0; x < cw; x += 16) {
        const V em2 = load(ext + x - 2), em1 = load(ext + x - 1), e0 = load(ext + x);
        const V ep1 = load(ext + x + 1), ep2 = load(ext + x + 2);
        const V aLeft = _mm256_avg_epu16(em2, e0), o = _mm256_avg_epu16(em1, ep1), aRight = _mm256_avg_epu16(e0, ep2);
        const V dLeft = sub(em2, e0), dCentre = sub(em1, ep1), dRight = sub(e0, ep2);
        const V s = sra<1>(add(aLeft, aRight));
        const V sl1 = sra<1>(add(s, e0));
        const V lr = sra<3>(sub(coreDiff(dRight, k), coreDiff(dLeft, k)));
        const V gr = select(nonGreen, add(o, lr), sl1);
        const V left = add(dLeft, dCentre), right = add(dRight, dCentre);
        st(newest, kHsum, x, add(s, o));
        st(newest, kCd, x, withSign(sub(sl1, o), cdSign));
        st(newest, kS, x, s);
        st(newest, kO, x, o);
        st(newest, kHavg, x, sra<1>(add(o, sl1)));
        st(newest, kHgrad, x, add(left, right));
        st(newest, kHlap, x, sub(right, left));
        st(newest, kGl, x, add(gr, lr));
        st(newest, kDg, x, coreDiff(sub(ld(sl.s[3], kGr, x), gr), k));
        st(newest, kDf, x, coreDiff(sub(ld(sl.s[3], kLr, x), lr), k));
        st(newest, kGr, x, gr);
        st(newest, kLr, x, lr);

        const V r0 = ld(sl.s[0], kExt, x), r1 = ld(sl.s[1], kExt, x), r2 = ld(sl.s[2], kExt, x);
        const V r3 = ld(sl.s[3], kExt, x);
        const V rdNew = coreDiff(sub(r2, e0), k);
        const V rdOld = ld(sl.s[2], kRd, x);
        st(newest, kRd, x, rdNew);
        const V between = sra<1>(add(r1, r3));
        const V own = sra<2>(add(add(add(r2, r2), r2), sra<1>(add(r0, e0))));
        const V l = sra<3>(sub(rdNew, rdOld));
        const V g = select(nonGreen, add(between, l), own);
        st(sl.line, kGp, x, g);
        st(sl.line, kLc, x, l);
        st(sl.line, kPc, x, add(g, l));
    }
    for (int r : {kGp, kLc, kPc}) {
        std::int16_t* v = at(sl.line, r);
        v[-2] = v[-1] = v[0];
        v[cw] = v[cw + 1] = v[cw - 1];
    }
}

// Cored differences of G' and Lc between each column and the one before, for columns -1 .. cw + 1.
ZT_AVX2 void horizontalSweep(std::int16_t* line, int cw, const Consts& k)
{
    const std::int16_t* gp = at(line, kGp);
    const std::int16_t* lc = at(line, kLc);
    for (int z = -1; z <= cw + 1; z += 16) {
        st(line, kHd, z, coreDiff(sub(load(gp + z - 1), load(gp + z)), k));
        st(line, kHf, z, coreDiff(sub(load(lc + z - 1), load(lc + z)), k));
    }
}

// Stage 4 and the sums of stage 5 for sixteen columns, into the 16-bit B, G, R rows.
ZT_INLINE_AVX2 void combine(V y, V hB, V hR, V vB, V vR, V aV, V aH, Profile vp, Profile hp, const Consts& k,
                            std::int16_t* line, int x)
{
    const V mh = add(abs(hB), abs(hR));
    const V mv = add(abs(vB), abs(vR));
    const V dd = add(abs(sub(hB, vB)), abs(sub(hR, vR)));
    const V wd = vmin(_mm256_subs_epu16(dd, set(16)), set(16));
    // A margin of 0 or below raises the penalty, beyond 16 bits even; only its low 16 bits reach the
    // product.
    const V overH = _mm256_subs_epu16(mh, mv), overV = _mm256_subs_epu16(mv, mh);
    const V penaltyH = k.marginPositive ? _mm256_subs_epu16(overH, k.margin) : _mm256_sub_epi16(overH, k.margin);
    const V penaltyV = k.marginPositive ? _mm256_subs_epu16(overV, k.margin) : _mm256_sub_epi16(overV, k.margin);
    aH = vmax(_mm256_add_epi16(aH, sra<2>(mulLo(penaltyH, wd))), zero());
    aV = vmax(_mm256_add_epi16(aV, sra<2>(mulLo(penaltyV, wd))), zero());

    const V hW = vmin(_mm256_subs_epu16(aH, set(4)), set(8));
    const V vW = vmin(_mm256_subs_epu16(aV, set(4)), set(8));
    const V vgw = add(vp.green, sra<3>(mulLo(vp.corr, vW)));
    const V hgw = add(hp.green, sra<3>(mulLo(hp.corr, hW)));
    const V ws = vmin(_mm256_subs_epu16(_mm256_add_epi16(aV, aH), set(16)), set(16));
    // Later tests take precedence; a > 4b is a - 3b > b, which stays within 16 bits.
    const V aH2 = add(aH, aH), aV2 = add(aV, aV);
    const V aH3 = add(aH2, aH), aV3 = add(aV2, aV);
    V t = _mm256_and_si256(gt(aV2, aH3), set(-3));
    t = select(gt(aH2, aV3), set(3), t);
    t = select(gt(aV, aH3), set(-6), t);
    t = select(gt(aH, aV3), set(6), t);
    t = select(gt(sub(aV, aH3), aH), set(-8), t);
    t = select(gt(sub(aH, aV3), aV), set(8), t);
    const V alpha = add(set(8), sra<4>(mulLo(t, ws)));

    const V gStar = add(vgw, sra<4>(mulLo(sub(hgw, vgw), alpha)));
    const V cB = add(hB, sra<4>(mulLo(sub(vB, hB), alpha)));
    const V cR = add(hR, sra<4>(mulLo(sub(vR, hR), alpha)));
    const V g0 = sub(sub(y, cB), cR);
    const V bs = toByte(add(g0, _mm256_slli_epi16(cB, 2)));
    const V gs = toByte(g0);
    const V rs = toByte(add(g0, _mm256_slli_epi16(cR, 2)));
    const V delta = sub(gStar, gs);
    st(line, kOutB, x, add(bs, delta));
    st(line, kOutG, x, add(gs, delta));
    st(line, kOutR, x, add(rs, delta));
}

// The horizontal profile of the row's last group, column by column in 32-bit arithmetic, by the plain
// step; green[i] and corr[i] for columns cw - 4 + i.
void lastGroup(std::int16_t* line, int cw, const UVDenoiseParams& p, std::int16_t green[4], std::int16_t corr[4])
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

// Row r of the five window rows at column x, oldest first.
ZT_INLINE_AVX2 void window(const Slots& sl, int r, int x, V t[5])
{
    for (int i = 0; i < 5; ++i)
        t[i] = ld(sl.s[i], r, x);
}

// Stages 2 to 4 of the centre row, both profiles per block. evenCentre: the centre row is even.
ZT_AVX2 void centreSweep(const Slots& sl, int cw, bool evenCentre, bool rowEndsHere, const Consts& k,
                         const UVDenoiseParams& p)
{
    std::int16_t *const q1 = sl.s[1], *const q2 = sl.s[2], *const q3 = sl.s[3], *const q4 = sl.s[4];
    std::int16_t* const line = sl.line;
    const V evenColumns = _mm256_set1_epi32(0x0000FFFF);
    const int patchBlock = rowEndsHere ? (cw - 4) & ~15 : -1;
    std::int16_t patchGreen[4], patchCorr[4];
    if (rowEndsHere)
        lastGroup(line, cw, p, patchGreen, patchCorr);
    for (int x = 0; x < cw; x += 16) {
        V t[5];
        window(sl, kGl, x, t);
        const Profile vp = profile(sigma(t[0], t[1], t[2], t[3], t[4]), ld(q1, kDg, x), ld(q2, kDg, x),
                                   ld(q3, kDg, x), ld(q4, kDg, x), ld(q1, kDf, x), ld(q2, kDf, x), ld(q3, kDf, x),
                                   ld(q4, kDf, x), k);
        const std::int16_t* pc = at(line, kPc) + x;
        const std::int16_t* hd = at(line, kHd) + x - 1;
        const std::int16_t* hf = at(line, kHf) + x - 1;
        const V hBase = sigma(load(pc - 2), load(pc - 1), load(pc), load(pc + 1), load(pc + 2));
        Profile hp = profile(hBase, load(hd), load(hd + 1), load(hd + 2), load(hd + 3), load(hf), load(hf + 1),
                             load(hf + 2), load(hf + 3), k);
        if (x == patchBlock) {
            alignas(32) std::int16_t green[16], corr[16];
            _mm256_store_si256(reinterpret_cast<V*>(green), hp.green);
            _mm256_store_si256(reinterpret_cast<V*>(corr), hp.corr);
            for (int i = 0; i < 4; ++i) {
                green[cw - 4 - x + i] = patchGreen[i];
                corr[cw - 4 - x + i] = patchCorr[i];
            }
            hp = {_mm256_load_si256(reinterpret_cast<const V*>(green)),
                  _mm256_load_si256(reinterpret_cast<const V*>(corr))};
        }

        window(sl, kHsum, x, t);
        const V y = sra<1>(add(sra<1>(add(t[0], t[4])), add(add(t[1], t[3]), t[2])));
        window(sl, kCd, x, t);
        const V e = sra<1>(add(sra<1>(add(t[0], t[4])), t[2]));
        const V f = sra<1>(add(t[1], t[3]));
        window(sl, kS, x, t);
        const V hpS = highPass(t[0], t[1], t[2], t[3], t[4]);
        window(sl, kO, x, t);
        const V hpO = highPass(t[0], t[1], t[2], t[3], t[4]);
        // Even columns carry B on even rows and G on odd rows: vB comes from S there, vR from O; the
        // sign follows the row.
        const V ownB = select(evenColumns, hpS, hpO);
        const V ownR = select(evenColumns, hpO, hpS);
        window(sl, kHavg, x, t);
        const V d02 = sub(t[0], t[2]), d24 = sub(t[2], t[4]);
        const V aV = add(abs(add(add(sub(t[1], t[3]), d02), d24)), abs(sub(d24, d02)));
        window(sl, kHgrad, x, t);
        const V bGrad = binomial(t[0], t[1], t[2], t[3], t[4]);
        window(sl, kHlap, x, t);
        const V aH = add(abs(bGrad), abs(binomial(t[0], t[1], t[2], t[3], t[4])));
        if (evenCentre)
            combine(y, e, f, ownB, sub(zero(), ownR), aV, aH, vp, hp, k, line, x);
        else
            combine(y, f, e, sub(zero(), ownB), ownR, aV, aH, vp, hp, k, line, x);
    }
}

// Columns from .. to - 1 of the line's B, G, R rows into packed output bytes, saturated to 0 .. 255.
ZT_AVX2 void writeOut(std::int16_t* line, int from, int to, std::uint8_t* out)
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

// One strip: columns from .. from + cw - 1 of the frame as a frame of their own; the lines' columns
// x0 .. x1 - 1 (of the strip) go to the output.
ZT_AVX2 void runStrip(const std::uint8_t* frame, std::uint8_t* output, int w, int h, int from, int cw, int x0,
                      int x1, bool rowEndsHere, const Consts& k, const UVDenoiseParams& p, std::int16_t* work)
{
    auto slot = [&](int n) { return work + ((n + 5) % 5) * kSlot + kPad; };
    std::int16_t* const line = work + 5 * kSlot + kPad;
    const V evenColumns = _mm256_set1_epi32(0x0000FFFF);
    const V oddColumns = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    // CD is S' - O at non-green columns and O - S' at green ones.
    const V evenCd = _mm256_set1_epi32(0xFFFF0001), oddCd = _mm256_set1_epi32(0x0001FFFF);
    for (int n = 0; n < h; ++n) {
        // A strip reads a few cache lines of each row, which the hardware prefetchers do not foresee.
        if (n + kPrefetchRows < h) {
            const std::uint8_t* ahead = frame + static_cast<std::size_t>(n + kPrefetchRows) * w + from;
            for (int x = 0; x < cw + 64; x += 64)
                _mm_prefetch(reinterpret_cast<const char*>(ahead + std::min(x, cw - 1)), _MM_HINT_T0);
        }
        const Slots sl{{slot(n - 4), slot(n - 3), slot(n - 2), slot(n - 1), slot(n)}, line};
        loadRow(frame + static_cast<std::size_t>(n) * w + from, cw, at(sl.s[4], kExt));
        const bool even = (n & 1) == 0;
        // The centre line of the prologue rows is never used.
        rowSweep(sl, cw, even ? evenColumns : oddColumns, even ? evenCd : oddCd, k);
        if (n < 4)
            continue;
        horizontalSweep(line, cw, k);
        centreSweep(sl, cw, even, rowEndsHere, k, p);
        writeOut(line, x0, x1, output + (static_cast<std::size_t>(n - 2) * w + from + x0) * 3);
    }
}

ZT_AVX2 void runFrame(const std::uint8_t* frame, std::uint8_t* output, int w, int h, const UVDenoiseParams& p,
                      std::int16_t* work)
{
    const Consts k = consts(p);
    for (int x0 = 0, x1 = 0; x0 < w; x0 = x1) {
        x1 = std::min(w, x0 + kStripOut);
        const int from = x0 == 0 ? 0 : x0 - kMargin;
        const int to = std::min(w, x1 + kMargin);
        runStrip(frame, output, w, h, from, to - from, x0 - from, x1 - from, to == w, k, p, work);
    }
}

} // namespace

std::size_t UVDenoiseWideWorkSize()
{
    return kWorkValues;
}

void UVDenoiseWideFrame(const std::uint8_t* frame, std::uint8_t* output, int w, int h, const UVDenoiseParams& p,
                        std::int16_t* work)
{
    runFrame(frame, output, w, h, p, work);
}

} // namespace imgproc
