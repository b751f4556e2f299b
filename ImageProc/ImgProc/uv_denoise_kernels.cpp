// Per-pixel stages of the chroma denoise filter, in saturating signed 16-bit arithmetic.
//
// The plain bodies are straight loops over columns on int values that saturate like 16-bit lanes;
// they are the reference. The wide forms below do the same stages in AVX2 16-bit lanes and are
// chosen at run time; both give the same values.
#include "ImageProc/ImgProc/uv_denoise_kernels.h"

#include <algorithm>
#include <cstdlib>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/simd_avx2.h"

#define ZT_INLINE [[gnu::always_inline]] inline

namespace imgproc {

namespace {

// Value minimum and maximum: the reference-returning std forms keep the compiler from turning the
// loops into lane operations.
ZT_INLINE int mn(int a, int b) { return a < b ? a : b; }
ZT_INLINE int mx(int a, int b) { return a > b ? a : b; }

// Lane operations: saturating adds and subtractions, arithmetic shifts, low and high product halves.
ZT_INLINE int s16(int v)
{
    return mn(mx(v, -32768), 32767);
}
ZT_INLINE int add(int a, int b) { return s16(a + b); }
ZT_INLINE int sub(int a, int b) { return s16(a - b); }
ZT_INLINE int abs16(int a) { return s16(a < 0 ? -a : a); }
ZT_INLINE int mulLo(int a, int b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a * b)); }
ZT_INLINE int mulHi(int a, int b) { return (a * b) >> 16; }
ZT_INLINE int usat(int v) { return mn(mx(v, 0), 65535); }

ZT_INLINE int coreDiff(int v, int t)
{
    const int a = abs16(v);
    const int excess = sub(a, t);
    const int mid = add(excess, excess >> 2);
    int r = a;
    r = a <= s16(5 * t) ? mid : r;
    r = a <= t ? 0 : r;
    const int negated = s16(-r);
    return v < 0 ? negated : r;
}

// Weights 1 2 2 2 1 over 4 (about B + 2G + R from the row sums).
ZT_INLINE int vertLuma(int t0, int t1, int t2, int t3, int t4)
{
    return add(add(t0, t4) >> 1, add(add(t1, t3), t2)) >> 1;
}

// Weights 1 -4 6 -4 1 over 8.
ZT_INLINE int highPass(int t0, int t1, int t2, int t3, int t4)
{
    const int centre = sub(t2, add(t1, t3));
    return add(add(add(t0, t4) >> 1, t2), add(centre, centre)) >> 2;
}

// Weights 1 4 6 4 1 over 16.
ZT_INLINE int binomial(int t0, int t1, int t2, int t3, int t4)
{
    const int inner = add(add(t1, t3), t2);
    return add(add(add(t0, t4) >> 1, t2), add(inner, inner)) >> 3;
}

// Weights 1 2 2 2 1.
ZT_INLINE int sigma(int t0, int t1, int t2, int t3, int t4)
{
    const int inner = add(add(t1, t3), t2);
    return add(add(t0, t4), add(inner, inner));
}

// floor(max0(|e| - D) * g / 32) with the sign of e, as the high half of a product with g << 11.
ZT_INLINE int detailCorrection(int e, int detail, int gain)
{
    const int magnitude = mx(0, sub(abs16(e), detail));
    const int gainLane = static_cast<std::int16_t>(static_cast<std::uint16_t>(gain << 11));
    const int c = mulHi(magnitude, gainLane);
    int r = e < 0 ? -c : 0;
    r = e > 0 ? c : r;
    return r;
}

ZT_INLINE int totalVariation(int d0, int d1, int d2, int d3)
{
    return usat(usat(usat(std::abs(d0) + std::abs(d1)) + std::abs(d2)) + std::abs(d3));
}

// One profile step; `steep` applies the steepening, `exact32` the 32-bit form of the last row group.
ZT_INLINE void profileStep(int base, int d0, int d1, int d2, int d3, int f0, int f1, int f2, int f3, bool steep,
                           bool exact32, const UVDenoiseParams& p, std::int16_t& green, std::int16_t& corr)
{
    const int fmid = sub(f2, f1);
    const int fbase = add(base, add(sub(f3, f0), fmid));
    const int corr1 = detailCorrection(add(sub(d3, d0), sub(d2, d1)), p.detailThreshold, p.detailGain);

    const int g5 = p.steepenStrength;
    const int c1 = std::abs(d0);
    const int c2 = usat(c1 + std::abs(d1));
    const int c3 = usat(c2 + std::abs(d2));
    const int c4 = usat(c3 + std::abs(d3));
    const int h = exact32 ? c4 / 2 : c4 >> 1;
    auto moved = [&](int c) {
        const int step = exact32 ? ((c - h) * g5) / 16 : mulLo(sub(c, h), g5) >> 4;
        return mn(mx(c + step, 0), c4);
    };
    const int c1p = moved(c1), c2p = moved(c2), c3p = moved(c3);
    auto rebuilt = [](int original, int magnitude) { return original < 0 ? -s16(magnitude) : s16(magnitude); };
    const int s0 = steep ? rebuilt(d0, c1p) : d0;
    const int s1 = steep ? rebuilt(d1, c2p - c1p) : d1;
    const int s2 = steep ? rebuilt(d2, c3p - c2p) : d2;
    const int s3 = steep ? rebuilt(d3, c4 - c3p) : d3;

    const int dmid = sub(s2, s1);
    const int e = add(sub(s3, s0), dmid);
    green = static_cast<std::int16_t>(add(fbase, e) >> 3);
    const int corr2 = g5 > 4 ? detailCorrection(e, p.detailThreshold, g5 - 4) : 0;
    corr = static_cast<std::int16_t>(add(add(corr2, corr1), add(fmid, dmid) >> 2));
}

ZT_INLINE void profileBody(const UVDenoiseProfileInput& in, int w, bool lastGroupPerColumn, const UVDenoiseParams& p,
                           std::int16_t* green, std::int16_t* corr, std::uint8_t* steep)
{
    const int threshold = 2 * p.coringThreshold;
    #pragma GCC ivdep
    for (int x = 0; x < w; ++x)
        steep[x] = totalVariation(in.d[0][x], in.d[1][x], in.d[2][x], in.d[3][x]) > threshold;
    const int last = lastGroupPerColumn ? w - 4 : w;
    for (int g = 0; g < last; g += 4) {
        const std::uint8_t any = steep[g] | steep[g + 1] | steep[g + 2] | steep[g + 3];
        steep[g] = steep[g + 1] = steep[g + 2] = steep[g + 3] = any;
    }
    #pragma GCC ivdep
    for (int x = 0; x < last; ++x)
        profileStep(in.base[x], in.d[0][x], in.d[1][x], in.d[2][x], in.d[3][x], in.f[0][x], in.f[1][x], in.f[2][x],
                    in.f[3][x], steep[x] != 0, false, p, green[x], corr[x]);
    #pragma GCC ivdep
    for (int x = mx(last, 0); x < w; ++x)
        profileStep(in.base[x], in.d[0][x], in.d[1][x], in.d[2][x], in.d[3][x], in.f[0][x], in.f[1][x], in.f[2][x],
                    in.f[3][x], steep[x] != 0, true, p, green[x], corr[x]);
}

ZT_INLINE UVDenoiseLineEntry combine(int y, int hB, int hR, int vB, int vR, int aV, int aH, int vg, int vk, int hg,
                                     int hk, int chromaMargin)
{
    const int mh = usat(std::abs(hB) + std::abs(hR));
    const int mv = usat(std::abs(vB) + std::abs(vR));
    const int dd = usat(std::abs(sub(hB, vB)) + std::abs(sub(hR, vR)));
    const int wd = mn(mx(dd - 16, 0), 16);
    const int penaltyH = mx(0, mx(0, mh - mv) - chromaMargin);
    const int penaltyV = mx(0, mx(0, mv - mh) - chromaMargin);
    aH = usat(aH + (mulLo(penaltyH, wd) >> 2));
    aV = usat(aV + (mulLo(penaltyV, wd) >> 2));

    const int hW = mn(mx(aH - 4, 0), 8);
    const int vW = mn(mx(aV - 4, 0), 8);
    const int vgw = add(vg, mulLo(vk, vW) >> 3);
    const int hgw = add(hg, mulLo(hk, hW) >> 3);
    const int ws = mn(mx(aV + aH - 16, 0), 16);
    // Later tests take precedence.
    int t = 0;
    t = 2 * aV > 3 * aH ? -3 : t;
    t = 2 * aH > 3 * aV ? 3 : t;
    t = aV > 3 * aH ? -6 : t;
    t = aH > 3 * aV ? 6 : t;
    t = aV > 4 * aH ? -8 : t;
    t = aH > 4 * aV ? 8 : t;
    const int alpha = 8 + ((t * ws) >> 4);

    const int gStar = add(vgw, mulLo(sub(hgw, vgw), alpha) >> 4);
    const int cB = add(hB, mulLo(sub(vB, hB), alpha) >> 4);
    const int cR = add(hR, mulLo(sub(vR, hR), alpha) >> 4);
    const int g0 = sub(sub(y, cB), cR);
    const int b0 = add(g0, s16(4 * cB));
    const int r0 = add(g0, s16(4 * cR));
    auto toByte = [](int v) { return static_cast<std::int16_t>(mn(mx(0, v) >> 2, 255)); };
    UVDenoiseLineEntry entry;
    entry.bs = toByte(b0);
    entry.gs = toByte(g0);
    entry.rs = toByte(r0);
    entry.delta = static_cast<std::int16_t>(sub(gStar, entry.gs));
    return entry;
}

// Stage 1 in three passes over a column range: the extended row, then a, d and k, then the quantities.
ZT_INLINE void extendRow(const std::uint8_t* row, int w, std::int16_t* ext)
{
    #pragma GCC ivdep
    for (int x = 0; x < w; ++x)
        ext[x + 2] = row[x];
    ext[1] = row[1];
    ext[0] = row[0];
    ext[w + 2] = row[w - 2];
    ext[w + 3] = row[w - 1];
}

ZT_INLINE void rowDifferencesRange(const std::int16_t* ext, int t, std::int16_t* a, std::int16_t* d, std::int16_t* k,
                                   int from, int to)
{
    #pragma GCC ivdep
    for (int x = from; x < to; ++x) {
        const int left = ext[x], right = ext[x + 2];
        a[x] = static_cast<std::int16_t>((left + right + 1) >> 1);
        d[x] = static_cast<std::int16_t>(sub(left, right));
        k[x] = static_cast<std::int16_t>(coreDiff(d[x], t));
    }
}

ZT_INLINE void rowQuantitiesRange(const std::int16_t* ext, const std::int16_t* a, const std::int16_t* d,
                                  const std::int16_t* k, int parity, const UVDenoiseRowQuantities& out, int from,
                                  int to)
{
    #pragma GCC ivdep
    for (int x = from; x < to; ++x) {
        const int s = add(a[x], a[x + 2]) >> 1;
        const int o = a[x + 1];
        const int sl = add(s, ext[x + 2]) >> 1;
        const bool nonGreen = (x & 1) == parity;
        const int lr = sub(k[x + 2], k[x]) >> 3;
        const int dl = d[x], dc = d[x + 1], dr = d[x + 2];
        out.s[x] = static_cast<std::int16_t>(s);
        out.o[x] = static_cast<std::int16_t>(o);
        out.hsum[x] = static_cast<std::int16_t>(add(s, o));
        out.hgrad[x] = static_cast<std::int16_t>(add(add(dl, dc), add(dr, dc)));
        out.hlap[x] = static_cast<std::int16_t>(sub(add(dr, dc), add(dl, dc)));
        out.havg[x] = static_cast<std::int16_t>(add(o, sl) >> 1);
        out.cd[x] = static_cast<std::int16_t>(nonGreen ? sub(sl, o) : sub(o, sl));
        out.lr[x] = static_cast<std::int16_t>(lr);
        out.gr[x] = static_cast<std::int16_t>(nonGreen ? add(o, lr) : sl);
    }
}

// ext[i + 2] = I(i) for i = -2 .. w + 1 (outside samples repeat the nearest of the same colour);
// a[x + 1], d[x + 1] and k[x + 1] for x = -1 .. w.
struct RowScratch {
    std::int16_t *ext, *a, *d, *k;
    RowScratch(std::int16_t* scratch, int w)
        : ext(scratch), a(scratch + (w + 4)), d(scratch + 2 * (w + 4)), k(scratch + 3 * (w + 4))
    {
    }
};

ZT_INLINE void filterRowBody(const std::uint8_t* row, int w, int parity, int t, std::int16_t* scratch,
                             const UVDenoiseRowQuantities& out)
{
    const RowScratch s(scratch, w);
    extendRow(row, w, s.ext);
    rowDifferencesRange(s.ext, t, s.a, s.d, s.k, 0, w + 2);
    rowQuantitiesRange(s.ext, s.a, s.d, s.k, parity, out, 0, w);
}

ZT_INLINE void profileRange(const UVDenoiseProfileInput& in, int from, int w, bool lastGroupPerColumn,
                            const UVDenoiseParams& p, std::int16_t* green, std::int16_t* corr, std::uint8_t* steep)
{
    UVDenoiseProfileInput part{in.base + from, {}, {}};
    for (int i = 0; i < 4; ++i) {
        part.d[i] = in.d[i] + from;
        part.f[i] = in.f[i] + from;
    }
    profileBody(part, w - from, lastGroupPerColumn, p, green + from, corr + from, steep);
}

// The centre line's scratch rows. Extended rows are offset by 4 so that index -2 .. w + 1 stays inside.
struct CentreScratch {
    std::int16_t *gp, *lc, *pc, *hd, *hf, *hBase, *vBase, *vg, *vk, *hg, *hk;
    std::uint8_t* steep;
    CentreScratch(std::int16_t* scratch, int w)
    {
        const int stride = w + 8;
        auto slice = [&](int n) { return scratch + n * stride; };
        gp = slice(0) + 4;
        lc = slice(1) + 4;
        pc = slice(2) + 4;
        hd = slice(3) + 4;
        hf = slice(4) + 4;
        hBase = slice(5);
        vBase = slice(6);
        vg = slice(7);
        vk = slice(8);
        hg = slice(9);
        hk = slice(10);
        steep = reinterpret_cast<std::uint8_t*>(slice(11));
    }
};

ZT_INLINE void centreGreensRange(const UVDenoiseCentreInput& in, const CentreScratch& s, int from, int to)
{
    const int parity = in.parity;
    const UVDenoiseRowQuantities* q = in.rows;
    const std::int16_t *r0 = in.raw[0], *r1 = in.raw[1], *r2 = in.raw[2], *r3 = in.raw[3], *r4 = in.raw[4];
    #pragma GCC ivdep
    for (int x = from; x < to; ++x) {
        s.vBase[x] = static_cast<std::int16_t>(add(sigma(q[0].lr[x], q[1].lr[x], q[2].lr[x], q[3].lr[x], q[4].lr[x]),
                                                   sigma(q[0].gr[x], q[1].gr[x], q[2].gr[x], q[3].gr[x], q[4].gr[x])));
        const bool nonGreen = (x & 1) == parity;
        const int between = add(r1[x], r3[x]) >> 1;
        const int own = add(s16(3 * r2[x]), add(r0[x], r4[x]) >> 1) >> 2;
        const int gc = nonGreen ? between : own;
        const int l = sub(in.rawDiffNew[x], in.rawDiffOld[x]) >> 3;
        const int g = nonGreen ? add(gc, l) : gc;
        s.lc[x] = static_cast<std::int16_t>(l);
        s.gp[x] = static_cast<std::int16_t>(g);
        s.pc[x] = static_cast<std::int16_t>(add(g, l));
    }
}

ZT_INLINE void padCentreGreens(const CentreScratch& s, int w)
{
    for (int i = 1; i <= 2; ++i) {
        s.gp[-i] = s.gp[0];
        s.lc[-i] = s.lc[0];
        s.pc[-i] = s.pc[0];
        s.gp[w - 1 + i] = s.gp[w - 1];
        s.lc[w - 1 + i] = s.lc[w - 1];
        s.pc[w - 1 + i] = s.pc[w - 1];
    }
}

ZT_INLINE void horizontalDifferencesRange(const CentreScratch& s, int t, int from, int to)
{
    #pragma GCC ivdep
    for (int z = from; z < to; ++z) {
        s.hd[z] = static_cast<std::int16_t>(coreDiff(sub(s.gp[z - 1], s.gp[z]), t));
        s.hf[z] = static_cast<std::int16_t>(coreDiff(sub(s.lc[z - 1], s.lc[z]), t));
    }
}

ZT_INLINE void horizontalBaseRange(const CentreScratch& s, int from, int to)
{
    #pragma GCC ivdep
    for (int x = from; x < to; ++x) {
        const int inner = add(add(s.pc[x - 1], s.pc[x]), s.pc[x + 1]);
        s.hBase[x] = static_cast<std::int16_t>(add(add(s.pc[x - 2], s.pc[x + 2]), add(inner, inner)));
    }
}

UVDenoiseProfileInput verticalProfile(const UVDenoiseCentreInput& in, const CentreScratch& s)
{
    UVDenoiseProfileInput v{s.vBase, {}, {}};
    for (int i = 0; i < 4; ++i) {
        v.d[i] = in.vertGr[i];
        v.f[i] = in.vertLr[i];
    }
    return v;
}

UVDenoiseProfileInput horizontalProfile(const CentreScratch& s)
{
    UVDenoiseProfileInput h{s.hBase, {}, {}};
    for (int i = 0; i < 4; ++i) {
        h.d[i] = s.hd + (i - 1);
        h.f[i] = s.hf + (i - 1);
    }
    return h;
}

ZT_INLINE void combineRange(const UVDenoiseCentreInput& in, const CentreScratch& s, const UVDenoiseParams& p,
                            UVDenoiseLineEntry* line, int from, int to)
{
    const UVDenoiseRowQuantities* q = in.rows;
    const bool evenCentre = in.parity == 0;
    #pragma GCC ivdep
    for (int x = from; x < to; ++x) {
        const int y = vertLuma(q[0].hsum[x], q[1].hsum[x], q[2].hsum[x], q[3].hsum[x], q[4].hsum[x]);
        const int e = add(add(q[0].cd[x], q[4].cd[x]) >> 1, q[2].cd[x]) >> 1;
        const int f = add(q[1].cd[x], q[3].cd[x]) >> 1;
        const int hB = evenCentre ? e : f;
        const int hR = evenCentre ? f : e;
        const int hpS = highPass(q[0].s[x], q[1].s[x], q[2].s[x], q[3].s[x], q[4].s[x]);
        const int hpO = highPass(q[0].o[x], q[1].o[x], q[2].o[x], q[3].o[x], q[4].o[x]);
        // Even columns carry B on even rows and G on odd rows: vB comes from S there, vR from O; the
        // sign follows the row.
        const bool evenColumn = (x & 1) == 0;
        const int ownB = evenColumn ? hpS : hpO;
        const int ownR = evenColumn ? hpO : hpS;
        const int vB = evenCentre ? ownB : s16(-ownB);
        const int vR = evenCentre ? s16(-ownR) : ownR;
        const int t0 = q[0].havg[x], t1 = q[1].havg[x], t2 = q[2].havg[x], t3 = q[3].havg[x], t4 = q[4].havg[x];
        const int aV = usat(abs16(add(add(sub(t1, t3), sub(t0, t2)), sub(t2, t4))) + abs16(sub(sub(t2, t4), sub(t0, t2))));
        const int aH = usat(abs16(binomial(q[0].hgrad[x], q[1].hgrad[x], q[2].hgrad[x], q[3].hgrad[x], q[4].hgrad[x]))
                            + abs16(binomial(q[0].hlap[x], q[1].hlap[x], q[2].hlap[x], q[3].hlap[x], q[4].hlap[x])));
        line[x] = combine(y, hB, hR, vB, vR, aV, aH, s.vg[x], s.vk[x], s.hg[x], s.hk[x], p.chromaMargin);
    }
}

ZT_INLINE void centreLineBody(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                              UVDenoiseLineEntry* line)
{
    const CentreScratch s(scratch, w);
    centreGreensRange(in, s, 0, w);
    padCentreGreens(s, w);
    horizontalDifferencesRange(s, p.coringThreshold, -1, w + 2);
    horizontalBaseRange(s, 0, w);
    profileBody(verticalProfile(in, s), w, false, p, s.vg, s.vk, s.steep);
    profileBody(horizontalProfile(s), w, in.rowEndsHere, p, s.hg, s.hk, s.steep);
    combineRange(in, s, p, line, 0, w);
}

ZT_INLINE void coredDifferencesBody(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int from,
                                   int to, int t)
{
#pragma GCC ivdep
    for (int x = from; x < to; ++x)
        out[x] = static_cast<std::int16_t>(coreDiff(sub(older[x], newer[x]), t));
}

ZT_INLINE void writeRowBody(const UVDenoiseLineEntry* __restrict line, int from, int to, std::uint8_t* __restrict out)
{
    for (int x = from; x < to; ++x) {
        const int bs = line[x].bs, gs = line[x].gs, rs = line[x].rs, delta = line[x].delta;
        out[3 * x] = static_cast<std::uint8_t>(mn(mx(add(bs, delta), 0), 255));
        out[3 * x + 1] = static_cast<std::uint8_t>(mn(mx(add(gs, delta), 0), 255));
        out[3 * x + 2] = static_cast<std::uint8_t>(mn(mx(add(rs, delta), 0), 255));
    }
}

// The wide forms: the same stages on sixteen columns at once in signed 16-bit lanes, the saturating
// instructions doing what add, sub and s16 do above. Quantities that the plain forms keep as
// unsigned values up to 65535 (total variation, activities, chroma sums) use the unsigned saturating
// instructions. Columns past the last full block of sixteen, and the last group of a horizontal
// profile (32-bit arithmetic), go through the plain bodies.
namespace wide {

using V = __m256i;
using namespace simd::lanes16;
ZT_AVX2 inline V zero()
{
    return _mm256_setzero_si256();
}
ZT_AVX2 inline V add(V a, V b)
{
    return _mm256_adds_epi16(a, b);
}
ZT_AVX2 inline V sub(V a, V b)
{
    return _mm256_subs_epi16(a, b);
}
template <int N>
ZT_AVX2 inline V sra(V a)
{
    return _mm256_srai_epi16(a, N);
}
// abs16 saturates |-32768| to 32767; std::abs of a lane value is the unsigned abs_epi16.
ZT_AVX2 inline V abs16(V a)
{
    return _mm256_max_epi16(a, sub(zero(), a));
}
ZT_AVX2 inline V uabs(V a)
{
    return _mm256_abs_epi16(a);
}
ZT_AVX2 inline V select(V mask, V ifTrue, V ifFalse)
{
    return _mm256_blendv_epi8(ifFalse, ifTrue, mask);
}
ZT_AVX2 inline V gt(V a, V b)
{
    return _mm256_cmpgt_epi16(a, b);
}
// Unsigned a > b.
ZT_AVX2 inline V ugt(V a, V b)
{
    const V bias = set(-32768);
    return _mm256_cmpgt_epi16(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias));
}
// clamp(u + s, 0, 65535) for an unsigned u and a signed s.
ZT_AVX2 inline V uaddSigned(V u, V s)
{
    return _mm256_subs_epu16(_mm256_adds_epu16(u, _mm256_max_epi16(s, zero())),
                             _mm256_max_epi16(_mm256_sub_epi16(zero(), s), zero()));
}
ZT_AVX2 inline V mulLo(V a, V b)
{
    return _mm256_mullo_epi16(a, b);
}

// Lanes of even and of odd columns (blocks start at multiples of 16).
ZT_AVX2 inline V evenLanes()
{
    return _mm256_set1_epi32(0x0000FFFF);
}
ZT_AVX2 inline V nonGreenLanes(int parity)
{
    return parity == 0 ? evenLanes() : _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
}

struct Consts {
    V t, t5, detail, gain4, gain5, margin;
    bool corr2, marginPositive;
    int steepThreshold;
};

ZT_AVX2 inline Consts consts(const UVDenoiseParams& p)
{
    const auto gainLane = [](int g) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(g << 11)); };
    return {set(p.coringThreshold), set(s16(5 * p.coringThreshold)), set(p.detailThreshold),
            set(gainLane(p.detailGain)), set(gainLane(p.steepenStrength - 4)), set(p.chromaMargin),
            p.steepenStrength > 4, p.chromaMargin > 0, 2 * p.coringThreshold};
}

ZT_AVX2 inline V coreDiff(V v, const Consts& k)
{
    const V a = abs16(v);
    const V excess = sub(a, k.t);
    const V mid = add(excess, sra<2>(excess));
    V r = select(gt(a, k.t5), a, mid);
    r = select(gt(a, k.t), r, zero());
    return select(gt(zero(), v), sub(zero(), r), r);
}

ZT_AVX2 inline V vertLuma(V t0, V t1, V t2, V t3, V t4)
{
    return sra<1>(add(sra<1>(add(t0, t4)), add(add(t1, t3), t2)));
}
ZT_AVX2 inline V highPass(V t0, V t1, V t2, V t3, V t4)
{
    const V centre = sub(t2, add(t1, t3));
    return sra<2>(add(add(sra<1>(add(t0, t4)), t2), add(centre, centre)));
}
ZT_AVX2 inline V binomial(V t0, V t1, V t2, V t3, V t4)
{
    const V inner = add(add(t1, t3), t2);
    return sra<3>(add(add(sra<1>(add(t0, t4)), t2), add(inner, inner)));
}
ZT_AVX2 inline V sigma(V t0, V t1, V t2, V t3, V t4)
{
    const V inner = add(add(t1, t3), t2);
    return add(add(t0, t4), add(inner, inner));
}

ZT_AVX2 inline V detailCorrection(V e, V detail, V gainLane)
{
    const V magnitude = _mm256_max_epi16(zero(), sub(abs16(e), detail));
    return _mm256_sign_epi16(_mm256_mulhi_epi16(magnitude, gainLane), e);
}

// The steepening test: total variation above 2T in any column of a group of four.
ZT_AVX2 inline V steepGroups(V d0, V d1, V d2, V d3, const Consts& k)
{
    const V tv = _mm256_adds_epu16(_mm256_adds_epu16(_mm256_adds_epu16(uabs(d0), uabs(d1)), uabs(d2)), uabs(d3));
    V m;
    if (k.steepThreshold < 0)
        m = set(-1);
    else if (k.steepThreshold >= 65535)
        m = zero();
    else
        m = ugt(tv, set(k.steepThreshold));
    // A group of four lanes is one 64-bit element.
    return _mm256_xor_si256(_mm256_cmpeq_epi64(m, zero()), set(-1));
}

ZT_AVX2 inline V s16OfUnsigned(V u)
{
    return _mm256_min_epu16(u, set(32767));
}
// s16(a - b) of two unsigned values.
ZT_AVX2 inline V s16Difference(V a, V b)
{
    return _mm256_sub_epi16(s16OfUnsigned(_mm256_subs_epu16(a, b)), _mm256_min_epu16(_mm256_subs_epu16(b, a), set(-32768)));
}
ZT_AVX2 inline V withSignOf(V original, V magnitude)
{
    return select(gt(zero(), original), _mm256_sub_epi16(zero(), magnitude), magnitude);
}

// c moved away from h by (c - h) g5 / 16, within 0 .. c4 (all unsigned).
ZT_AVX2 inline V moved(V c, V h, V c4, V g5)
{
    // c - h lies in -32767 .. 32768; only 32768 wraps, and s16 makes it 32767.
    V diff = _mm256_sub_epi16(c, h);
    diff = _mm256_add_epi16(diff, _mm256_cmpeq_epi16(diff, set(-32768)));
    return _mm256_min_epu16(uaddSigned(c, sra<4>(mulLo(diff, g5))), c4);
}

ZT_AVX2 void profileBlock(const UVDenoiseProfileInput& in, int x, const UVDenoiseParams& p, const Consts& k,
                          std::int16_t* green, std::int16_t* corr)
{
    const V d0 = load(in.d[0] + x), d1 = load(in.d[1] + x), d2 = load(in.d[2] + x), d3 = load(in.d[3] + x);
    const V f0 = load(in.f[0] + x), f1 = load(in.f[1] + x), f2 = load(in.f[2] + x), f3 = load(in.f[3] + x);
    const V fmid = sub(f2, f1);
    const V fbase = add(load(in.base + x), add(sub(f3, f0), fmid));
    const V corr1 = detailCorrection(add(sub(d3, d0), sub(d2, d1)), k.detail, k.gain4);

    const V c1 = uabs(d0);
    const V c2 = _mm256_adds_epu16(c1, uabs(d1));
    const V c3 = _mm256_adds_epu16(c2, uabs(d2));
    const V c4 = _mm256_adds_epu16(c3, uabs(d3));
    const V h = _mm256_srli_epi16(c4, 1);
    const V g5 = set(p.steepenStrength);
    const V c1p = moved(c1, h, c4, g5), c2p = moved(c2, h, c4, g5), c3p = moved(c3, h, c4, g5);
    const V steep = steepGroups(d0, d1, d2, d3, k);
    const V s0 = select(steep, withSignOf(d0, s16OfUnsigned(c1p)), d0);
    const V s1 = select(steep, withSignOf(d1, s16Difference(c2p, c1p)), d1);
    const V s2 = select(steep, withSignOf(d2, s16Difference(c3p, c2p)), d2);
    const V s3 = select(steep, withSignOf(d3, s16Difference(c4, c3p)), d3);

    const V dmid = sub(s2, s1);
    const V e = add(sub(s3, s0), dmid);
    store(green + x, sra<3>(add(fbase, e)));
    const V corr2 = k.corr2 ? detailCorrection(e, k.detail, k.gain5) : zero();
    store(corr + x, add(add(corr2, corr1), sra<2>(add(fmid, dmid))));
}

// Profiles over the columns before `end` in blocks of 16, the rest by the plain body.
ZT_AVX2 void profileRows(const UVDenoiseProfileInput& in, int w, int end, bool lastGroupPerColumn,
                         const UVDenoiseParams& p, const Consts& k, std::int16_t* green, std::int16_t* corr,
                         std::uint8_t* steep)
{
    int x = 0;
    for (; x + 16 <= end; x += 16)
        profileBlock(in, x, p, k, green, corr);
    profileRange(in, x, w, lastGroupPerColumn, p, green, corr, steep);
}

ZT_AVX2 inline V times4(V v)
{
    const V twice = add(v, v);
    return add(twice, twice);
}

ZT_AVX2 inline V toByte(V v)
{
    return _mm256_min_epi16(sra<2>(_mm256_max_epi16(v, zero())), set(255));
}

// Unsigned products saturating at 65535.
ZT_AVX2 inline V thrice(V v)
{
    return _mm256_adds_epu16(_mm256_adds_epu16(v, v), v);
}
ZT_AVX2 inline V fourTimes(V v)
{
    const V twice = _mm256_adds_epu16(v, v);
    return _mm256_adds_epu16(twice, twice);
}

// Stage 4 for sixteen columns, stored as line entries.
ZT_AVX2 inline void combineBlock(V y, V hB, V hR, V vB, V vR, V aV, V aH, V vg, V vk, V hg, V hk, const Consts& k,
                                 UVDenoiseLineEntry* line)
{
    const V mh = _mm256_adds_epu16(uabs(hB), uabs(hR));
    const V mv = _mm256_adds_epu16(uabs(vB), uabs(vR));
    const V dd = _mm256_adds_epu16(uabs(sub(hB, vB)), uabs(sub(hR, vR)));
    const V wd = _mm256_min_epu16(_mm256_subs_epu16(dd, set(16)), set(16));
    // A margin of 0 or below can only raise the penalty, beyond 16 bits even; only its low 16 bits
    // reach the product.
    const V overH = _mm256_subs_epu16(mh, mv), overV = _mm256_subs_epu16(mv, mh);
    const V penaltyH = k.marginPositive ? _mm256_subs_epu16(overH, k.margin) : _mm256_sub_epi16(overH, k.margin);
    const V penaltyV = k.marginPositive ? _mm256_subs_epu16(overV, k.margin) : _mm256_sub_epi16(overV, k.margin);
    aH = uaddSigned(aH, sra<2>(mulLo(penaltyH, wd)));
    aV = uaddSigned(aV, sra<2>(mulLo(penaltyV, wd)));

    const V hW = _mm256_min_epu16(_mm256_subs_epu16(aH, set(4)), set(8));
    const V vW = _mm256_min_epu16(_mm256_subs_epu16(aV, set(4)), set(8));
    const V vgw = add(vg, sra<3>(mulLo(vk, vW)));
    const V hgw = add(hg, sra<3>(mulLo(hk, hW)));
    const V ws = _mm256_min_epu16(_mm256_subs_epu16(_mm256_adds_epu16(aV, aH), set(16)), set(16));
    // 2a > 3b is a > b + b / 2 (floored), and a product that saturates at 65535 is beyond any a.
    const V aV15 = _mm256_adds_epu16(aV, _mm256_srli_epi16(aV, 1));
    const V aH15 = _mm256_adds_epu16(aH, _mm256_srli_epi16(aH, 1));
    V t = zero();
    t = select(ugt(aV, aH15), set(-3), t);
    t = select(ugt(aH, aV15), set(3), t);
    t = select(ugt(aV, thrice(aH)), set(-6), t);
    t = select(ugt(aH, thrice(aV)), set(6), t);
    t = select(ugt(aV, fourTimes(aH)), set(-8), t);
    t = select(ugt(aH, fourTimes(aV)), set(8), t);
    const V alpha = add(set(8), sra<4>(mulLo(t, ws)));

    const V gStar = add(vgw, sra<4>(mulLo(sub(hgw, vgw), alpha)));
    const V cB = add(hB, sra<4>(mulLo(sub(vB, hB), alpha)));
    const V cR = add(hR, sra<4>(mulLo(sub(vR, hR), alpha)));
    const V g0 = sub(sub(y, cB), cR);
    const V bs = toByte(add(g0, times4(cB)));
    const V gs = toByte(g0);
    const V rs = toByte(add(g0, times4(cR)));
    const V delta = sub(gStar, gs);

    // Entries {bs, gs, rs, delta} per column; lane 0 holds columns 0-7, lane 1 columns 8-15.
    const V bgLo = _mm256_unpacklo_epi16(bs, gs), bgHi = _mm256_unpackhi_epi16(bs, gs);
    const V rdLo = _mm256_unpacklo_epi16(rs, delta), rdHi = _mm256_unpackhi_epi16(rs, delta);
    const V e0 = _mm256_unpacklo_epi32(bgLo, rdLo), e1 = _mm256_unpackhi_epi32(bgLo, rdLo);
    const V e2 = _mm256_unpacklo_epi32(bgHi, rdHi), e3 = _mm256_unpackhi_epi32(bgHi, rdHi);
    V* out = reinterpret_cast<V*>(line);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(e0, e1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(e2, e3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(e0, e1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(e2, e3, 0x31));
}

// One quantity of the five window rows, oldest first.
struct Window {
    const std::int16_t* row[5];
    Window(const UVDenoiseRowQuantities* q, std::int16_t* UVDenoiseRowQuantities::*member)
    {
        for (int i = 0; i < 5; ++i)
            row[i] = q[i].*member;
    }
};

ZT_AVX2 inline V vertLuma(const Window& w, int x)
{
    return vertLuma(load(w.row[0] + x), load(w.row[1] + x), load(w.row[2] + x), load(w.row[3] + x), load(w.row[4] + x));
}
ZT_AVX2 inline V highPass(const Window& w, int x)
{
    return highPass(load(w.row[0] + x), load(w.row[1] + x), load(w.row[2] + x), load(w.row[3] + x), load(w.row[4] + x));
}
ZT_AVX2 inline V binomial(const Window& w, int x)
{
    return binomial(load(w.row[0] + x), load(w.row[1] + x), load(w.row[2] + x), load(w.row[3] + x), load(w.row[4] + x));
}
ZT_AVX2 inline V sigma(const Window& w, int x)
{
    return sigma(load(w.row[0] + x), load(w.row[1] + x), load(w.row[2] + x), load(w.row[3] + x), load(w.row[4] + x));
}

ZT_AVX2 void combineRows(const UVDenoiseCentreInput& in, const CentreScratch& s, const Consts& k, int end,
                         UVDenoiseLineEntry* line)
{
    using Q = UVDenoiseRowQuantities;
    const Window hsum(in.rows, &Q::hsum), cd(in.rows, &Q::cd), sOwn(in.rows, &Q::s), other(in.rows, &Q::o),
        havg(in.rows, &Q::havg), hgrad(in.rows, &Q::hgrad), hlap(in.rows, &Q::hlap);
    const bool evenCentre = in.parity == 0;
    const V even = evenLanes();
    for (int x = 0; x + 16 <= end; x += 16) {
        const V y = vertLuma(hsum, x);
        const V e = sra<1>(add(sra<1>(add(load(cd.row[0] + x), load(cd.row[4] + x))), load(cd.row[2] + x)));
        const V f = sra<1>(add(load(cd.row[1] + x), load(cd.row[3] + x)));
        const V hB = evenCentre ? e : f;
        const V hR = evenCentre ? f : e;
        const V hpS = highPass(sOwn, x);
        const V hpO = highPass(other, x);
        const V ownB = select(even, hpS, hpO);
        const V ownR = select(even, hpO, hpS);
        const V vB = evenCentre ? ownB : sub(zero(), ownB);
        const V vR = evenCentre ? sub(zero(), ownR) : ownR;
        const V t0 = load(havg.row[0] + x), t1 = load(havg.row[1] + x), t2 = load(havg.row[2] + x);
        const V t3 = load(havg.row[3] + x), t4 = load(havg.row[4] + x);
        const V d02 = sub(t0, t2), d24 = sub(t2, t4);
        const V aV = _mm256_adds_epu16(abs16(add(add(sub(t1, t3), d02), d24)), abs16(sub(d24, d02)));
        const V aH = _mm256_adds_epu16(abs16(binomial(hgrad, x)), abs16(binomial(hlap, x)));
        combineBlock(y, hB, hR, vB, vR, aV, aH, load(s.vg + x), load(s.vk + x), load(s.hg + x), load(s.hk + x), k,
                     line + x);
    }
}

ZT_AVX2 void greensRows(const UVDenoiseCentreInput& in, const CentreScratch& s, int end)
{
    using Q = UVDenoiseRowQuantities;
    const Window lr(in.rows, &Q::lr), gr(in.rows, &Q::gr);
    const std::int16_t *r0 = in.raw[0], *r1 = in.raw[1], *r2 = in.raw[2], *r3 = in.raw[3], *r4 = in.raw[4];
    const V nonGreen = nonGreenLanes(in.parity);
    for (int x = 0; x + 16 <= end; x += 16) {
        store(s.vBase + x, add(sigma(lr, x), sigma(gr, x)));
        const V c = load(r2 + x);
        const V between = sra<1>(add(load(r1 + x), load(r3 + x)));
        const V own = sra<2>(add(add(add(c, c), c), sra<1>(add(load(r0 + x), load(r4 + x)))));
        const V gc = select(nonGreen, between, own);
        const V l = sra<3>(sub(load(in.rawDiffNew + x), load(in.rawDiffOld + x)));
        const V g = select(nonGreen, add(gc, l), gc);
        store(s.lc + x, l);
        store(s.gp + x, g);
        store(s.pc + x, add(g, l));
    }
}

ZT_AVX2 void centreLine(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                        UVDenoiseLineEntry* line)
{
    const CentreScratch s(scratch, w);
    const Consts k = consts(p);
    const int blocks = w & ~15;
    greensRows(in, s, blocks);
    centreGreensRange(in, s, blocks, w);
    padCentreGreens(s, w);
    int z = -1;
    for (; z + 16 <= w + 2; z += 16) {
        store(s.hd + z, coreDiff(sub(load(s.gp + z - 1), load(s.gp + z)), k));
        store(s.hf + z, coreDiff(sub(load(s.lc + z - 1), load(s.lc + z)), k));
    }
    horizontalDifferencesRange(s, p.coringThreshold, z, w + 2);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const V inner = add(add(load(s.pc + x - 1), load(s.pc + x)), load(s.pc + x + 1));
        store(s.hBase + x, add(add(load(s.pc + x - 2), load(s.pc + x + 2)), add(inner, inner)));
    }
    horizontalBaseRange(s, x, w);
    profileRows(verticalProfile(in, s), w, w, false, p, k, s.vg, s.vk, s.steep);
    profileRows(horizontalProfile(s), w, in.rowEndsHere ? w - 4 : w, in.rowEndsHere, p, k, s.hg, s.hk, s.steep);
    combineRows(in, s, k, blocks, line);
    combineRange(in, s, p, line, blocks, w);
}

ZT_AVX2 void filterRow(const std::uint8_t* row, int w, int parity, int t, std::int16_t* scratch,
                       const UVDenoiseRowQuantities& out)
{
    const RowScratch s(scratch, w);
    extendRow(row, w, s.ext);
    UVDenoiseParams coring;
    coring.coringThreshold = static_cast<std::int16_t>(t);
    const Consts k = consts(coring);
    int x = 0;
    for (; x + 16 <= w + 2; x += 16) {
        const V left = load(s.ext + x), right = load(s.ext + x + 2);
        const V d = sub(left, right);
        store(s.a + x, _mm256_avg_epu16(left, right));
        store(s.d + x, d);
        store(s.k + x, coreDiff(d, k));
    }
    rowDifferencesRange(s.ext, t, s.a, s.d, s.k, x, w + 2);
    const V nonGreen = nonGreenLanes(parity);
    for (x = 0; x + 16 <= w; x += 16) {
        const V a0 = load(s.a + x), o = load(s.a + x + 1), a2 = load(s.a + x + 2);
        const V sm = sra<1>(add(a0, a2));
        const V sl = sra<1>(add(sm, load(s.ext + x + 2)));
        const V lr = sra<3>(sub(load(s.k + x + 2), load(s.k + x)));
        const V dl = load(s.d + x), dc = load(s.d + x + 1), dr = load(s.d + x + 2);
        store(out.s + x, sm);
        store(out.o + x, o);
        store(out.hsum + x, add(sm, o));
        store(out.hgrad + x, add(add(dl, dc), add(dr, dc)));
        store(out.hlap + x, sub(add(dr, dc), add(dl, dc)));
        store(out.havg + x, sra<1>(add(o, sl)));
        store(out.cd + x, select(nonGreen, sub(sl, o), sub(o, sl)));
        store(out.lr + x, lr);
        store(out.gr + x, select(nonGreen, add(o, lr), sl));
    }
    rowQuantitiesRange(s.ext, s.a, s.d, s.k, parity, out, x, w);
}

ZT_AVX2 void coredDifferences(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int w, int t)
{
    UVDenoiseParams coring;
    coring.coringThreshold = static_cast<std::int16_t>(t);
    const Consts k = consts(coring);
    int x = 0;
    for (; x + 16 <= w; x += 16)
        store(out + x, coreDiff(sub(load(older + x), load(newer + x)), k));
    coredDifferencesBody(older, newer, out, x, w, t);
}

// Four columns a step: each entry plus its delta, saturated to bytes, the delta bytes squeezed out;
// the 16-byte store runs 4 bytes ahead, so the last columns go one by one.
ZT_AVX2 void writeRow(const UVDenoiseLineEntry* line, int w, std::uint8_t* out)
{
    const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; 3 * x + 16 <= 3 * w; x += 4) {
        const V e = _mm256_loadu_si256(reinterpret_cast<const V*>(line + x));
        const V delta = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(e, 0xFF), 0xFF);
        const V bytes = _mm256_packus_epi16(add(e, delta), zero());
        const __m128i four = _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(four, squeeze));
    }
    writeRowBody(line, x, w, out);
}

} // namespace wide

void coredDifferencesPlain(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int w, int t)
{
    coredDifferencesBody(older, newer, out, 0, w, t);
}

void writeRowPlain(const UVDenoiseLineEntry* line, int w, std::uint8_t* out)
{
    writeRowBody(line, 0, w, out);
}

void filterRowPlain(const std::uint8_t* row, int w, int parity, int t, std::int16_t* scratch,
                    const UVDenoiseRowQuantities& out)
{
    filterRowBody(row, w, parity, t, scratch, out);
}

void centreLinePlain(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                     UVDenoiseLineEntry* line)
{
    centreLineBody(in, w, p, scratch, line);
}

} // namespace

std::int16_t CoreDiff(int v, std::int16_t t)
{
    return static_cast<std::int16_t>(coreDiff(s16(v), t));
}

void UVDenoiseCoredDifferences(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int w,
                               std::int16_t t)
{
    if (haveAvx2())
        wide::coredDifferences(older, newer, out, w, t);
    else
        coredDifferencesPlain(older, newer, out, w, t);
}

void UVDenoiseFilterRow(const std::uint8_t* row, int w, int parity, std::int16_t t, std::int16_t* scratch,
                        const UVDenoiseRowQuantities& out)
{
    if (haveAvx2())
        wide::filterRow(row, w, parity, t, scratch, out);
    else
        filterRowPlain(row, w, parity, t, scratch, out);
}

void UVDenoiseProfile(const UVDenoiseProfileInput& in, int w, bool lastGroupPerColumn, const UVDenoiseParams& p,
                      std::int16_t* green, std::int16_t* corr)
{
    std::uint8_t steep[64];
    for (int g = 0; g < w; g += 16) {
        const int n = mn(16, w - g);
        UVDenoiseProfileInput part{in.base + g, {}, {}};
        for (int i = 0; i < 4; ++i) {
            part.d[i] = in.d[i] + g;
            part.f[i] = in.f[i] + g;
        }
        profileBody(part, n, lastGroupPerColumn && g + n >= w, p, green + g, corr + g, steep);
    }
}

UVDenoiseLineEntry UVDenoiseCombine(int y, int hB, int hR, int vB, int vR, int aV, int aH, int vg, int vk, int hg,
                                    int hk, std::int16_t chromaMargin)
{
    return combine(y, hB, hR, vB, vR, aV, aH, vg, vk, hg, hk, chromaMargin);
}

int UVDenoiseCentreScratchSize(int w)
{
    return 20 * (w + 8);
}

void UVDenoiseCentreLine(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                         UVDenoiseLineEntry* line)
{
    if (haveAvx2())
        wide::centreLine(in, w, p, scratch, line);
    else
        centreLinePlain(in, w, p, scratch, line);
}

void UVDenoiseWriteRow(const UVDenoiseLineEntry* line, int w, std::uint8_t* out)
{
    if (haveAvx2())
        wide::writeRow(line, w, out);
    else
        writeRowPlain(line, w, out);
}

} // namespace imgproc
