// Per-pixel stages of the chroma denoise filter, in saturating signed 16-bit arithmetic.
//
// Straight loops over columns on int values that saturate like 16-bit lanes: the reference form of
// the stages. The filter's wide pass (uv_denoise_wide.cpp) gives the same values.
#include "ImageProc/ImgProc/uv_denoise_kernels.h"

#include <algorithm>
#include <cstdlib>


// Computes the stages that turn five Bayer rows into one row of packed pixels. UVDenoiseFilterRow
// reduces a raw row to per-column quantities, and UVDenoiseCoredDifferences compares two rows with
// small differences removed. UVDenoiseCentreLine reads five such rows, estimates green down the
// columns and along the row, blends the two by local activity, and leaves base colours and a green
// offset per column; UVDenoiseWriteRow adds the offset and clamps to bytes. The kernels keep no
// state: callers supply rows and scratch, and must have the quantities and differences ready
// before the centre line.
#define ZT_INLINE [[gnu::always_inline]] inline
// Before a loop whose iterations do not depend on each other through memory: each compiler's own
// form of that promise, so that both vectorise it.
#if defined(__clang__)
#define ZT_INDEPENDENT _Pragma("clang loop vectorize(assume_safety)")
#else
#define ZT_INDEPENDENT _Pragma("GCC ivdep")
#endif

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
// Wraps where add and sub saturate: 300 * 300 = 90000 comes out as 24464.
ZT_INLINE int mulLo(int a, int b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a * b)); }
ZT_INLINE int mulHi(int a, int b) { return (a * b) >> 16; }
ZT_INLINE int usat(int v) { return mn(mx(v, 0), 65535); }

// Soft threshold that keeps the sign. Up to t the result is 0, up to 5t it is 1.25 * (|v| - t),
// and above that v passes unchanged. The pieces meet at 5t: with t = 8, v = -20 gives -15 and v =
// 40 gives 32 + 8 = 40. The test against t comes last so that it overrides the wider one.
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
    // Halving the outer pair first gives the 1:2 weights without a multiplication. Row sums are
    // twice a flat level, so a flat 100 arrives as 200 and leaves as 400, the fourfold scale that
    // combine expects in y.
    return add(add(t0, t4) >> 1, add(add(t1, t3), t2)) >> 1;
}

// Weights 1 -4 6 -4 1 over 8.
ZT_INLINE int highPass(int t0, int t1, int t2, int t3, int t4)
{
    // Rows alternating 110, 90, 110, 90, 110 give 20, the step between the two kinds of row, while
    // a flat column gives 0. That is how combineRange reads a colour difference from vertical
    // detail.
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
    // A gain of 0 to 15 still fits the signed lane after the shift. With e = -40, detail 8 and
    // gain 4, the magnitude 32 gives 32 * 8192 >> 16 = 4, so the result is -4.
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
    // The base is a 1 2 2 2 1 sum, and the terms (f3 - f0) + (f2 - f1) add 2 * centre minus the
    // two outer samples. Where no step was cored the total is 2 * (1 2 1), a narrower average;
    // where coring zeroed the steps the wide average remains. The d steps do the same through e
    // below, so noise is smoothed and edges stay sharp.
    const int fmid = sub(f2, f1);
    const int fbase = add(base, add(sub(f3, f0), fmid));
    const int corr1 = detailCorrection(add(sub(d3, d0), sub(d2, d1)), p.detailThreshold, p.detailGain);

    const int g5 = p.steepenStrength;
    const int c1 = std::abs(d0);
    const int c2 = usat(c1 + std::abs(d1));
    const int c3 = usat(c2 + std::abs(d2));
    const int c4 = usat(c3 + std::abs(d3));
    // The two forms round negative steps differently: c - h = -5 with strength 3 gives -15 >> 4 =
    // -1 but -15 / 16 = 0. The 32-bit form also avoids the wrap of mulLo, so they can't be merged
    // without changing results.
    const int h = exact32 ? c4 / 2 : c4 >> 1;
    // Pushes a running total away from half of the full variation, which moves change towards the
    // middle steps. Steps 10 10 10 10 have totals 10 20 30 40; at strength 8 the first three
    // become 5 20 35, so the steps become 5 15 15 5.
    auto moved = [&](int c) {
        const int step = exact32 ? ((c - h) * g5) / 16 : mulLo(sub(c, h), g5) >> 4;
        return mn(mx(c + step, 0), c4);
    };
    const int c1p = moved(c1), c2p = moved(c2), c3p = moved(c3);
    auto rebuilt = [](int original, int magnitude) { return original < 0 ? -s16(magnitude) : s16(magnitude); };
    const int s0 = steep ? rebuilt(d0, c1p) : d0;
    const int s1 = steep ? rebuilt(d1, c2p - c1p) : d1;
    const int s2 = steep ? rebuilt(d2, c3p - c2p) : d2;
    // Taking the last step from c4 itself preserves the total variation, unless a magnitude
    // saturates.
    const int s3 = steep ? rebuilt(d3, c4 - c3p) : d3;

    const int dmid = sub(s2, s1);
    const int e = add(sub(s3, s0), dmid);
    // The weights of the base add up to 8, hence the shift by 3.
    green = static_cast<std::int16_t>(add(fbase, e) >> 3);
    // Strengths above 4 also act as a gain on the detail left in e, counted from 4.
    const int corr2 = g5 > 4 ? detailCorrection(e, p.detailThreshold, g5 - 4) : 0;
    corr = static_cast<std::int16_t>(add(add(corr2, corr1), add(fmid, dmid) >> 2));
}

ZT_INLINE void profileBody(const UVDenoiseProfileInput& in, int w, bool lastGroupPerColumn, const UVDenoiseParams& p,
                           std::int16_t* green, std::int16_t* corr, std::uint8_t* steep)
{
    // A column is steepened only when its four steps together exceed twice the coring threshold.
    const int threshold = 2 * p.coringThreshold;
    ZT_INDEPENDENT
    for (int x = 0; x < w; ++x)
        steep[x] = totalVariation(in.d[0][x], in.d[1][x], in.d[2][x], in.d[3][x]) > threshold;
    // In the per-column form the last four columns keep their own flags and take the 32-bit
    // arithmetic; the columns before them use group flags.
    const int last = lastGroupPerColumn ? w - 4 : w;
    // One steep column turns on its whole group of four, so results depend on groups starting at
    // column 0 and on w being a multiple of 4.
    for (int g = 0; g < last; g += 4) {
        const std::uint8_t any = steep[g] | steep[g + 1] | steep[g + 2] | steep[g + 3];
        steep[g] = steep[g + 1] = steep[g + 2] = steep[g + 3] = any;
    }
    ZT_INDEPENDENT
    for (int x = 0; x < last; ++x)
        profileStep(in.base[x], in.d[0][x], in.d[1][x], in.d[2][x], in.d[3][x], in.f[0][x], in.f[1][x], in.f[2][x],
                    in.f[3][x], steep[x] != 0, false, p, green[x], corr[x]);
    ZT_INDEPENDENT
    for (int x = mx(last, 0); x < w; ++x)
        profileStep(in.base[x], in.d[0][x], in.d[1][x], in.d[2][x], in.d[3][x], in.f[0][x], in.f[1][x], in.f[2][x],
                    in.f[3][x], steep[x] != 0, true, p, green[x], corr[x]);
}

ZT_INLINE UVDenoiseLineEntry combine(int y, int hB, int hR, int vB, int vR, int aV, int aH, int vg, int vk, int hg,
                                     int hk, int chromaMargin)
{
    const int mh = usat(std::abs(hB) + std::abs(hR));
    const int mv = usat(std::abs(vB) + std::abs(vR));
    // Measures how far the two chroma estimates disagree. Up to 16 nothing happens; from 32 on the
    // penalty has full weight.
    const int dd = usat(std::abs(sub(hB, vB)) + std::abs(sub(hR, vR)));
    const int wd = mn(mx(dd - 16, 0), 16);
    // The direction with the larger chroma has its activity raised, by the amount its lead exceeds
    // the margin. At most one of the two penalties is non-zero for a margin of zero or more.
    const int penaltyH = mx(0, mx(0, mh - mv) - chromaMargin);
    const int penaltyV = mx(0, mx(0, mv - mh) - chromaMargin);
    aH = usat(aH + (mulLo(penaltyH, wd) >> 2));
    aV = usat(aV + (mulLo(penaltyV, wd) >> 2));

    // The profile corrections fade in with activity: none up to 4, all of it from 12 on.
    const int hW = mn(mx(aH - 4, 0), 8);
    const int vW = mn(mx(aV - 4, 0), 8);
    const int vgw = add(vg, mulLo(vk, vW) >> 3);
    const int hgw = add(hg, mulLo(hk, hW) >> 3);
    // Low total activity keeps the blend near even, whatever the ratio says.
    const int ws = mn(mx(aV + aH - 16, 0), 16);
    // Later tests take precedence.
    int t = 0;
    t = 2 * aV > 3 * aH ? -3 : t;
    t = 2 * aH > 3 * aV ? 3 : t;
    t = aV > 3 * aH ? -6 : t;
    t = aH > 3 * aV ? 6 : t;
    t = aV > 4 * aH ? -8 : t;
    t = aH > 4 * aV ? 8 : t;
    // Stays within 0 to 16, with 8 as the even blend. For aH = 40 and aV = 10, t ends at 6 because
    // 40 > 4 * 10 fails; ws is 16, so alpha is 14.
    const int alpha = 8 + ((t * ws) >> 4);

    // Alpha runs in opposite senses here: 16 takes green wholly from the horizontal profile but
    // the colour differences wholly from vB and vR.
    const int gStar = add(vgw, mulLo(sub(hgw, vgw), alpha) >> 4);
    const int cB = add(hB, mulLo(sub(vB, hB), alpha) >> 4);
    const int cR = add(hR, mulLo(sub(vR, hR), alpha) >> 4);
    // y is B + 2G + R, so removing both differences leaves 4G. With y = 404, cB = 10 and cR = -6,
    // g0 is 400, b0 is 440 and r0 is 376, which become 110, 100 and 94.
    const int g0 = sub(sub(y, cB), cR);
    const int b0 = add(g0, s16(4 * cB));
    const int r0 = add(g0, s16(4 * cR));
    auto toByte = [](int v) { return static_cast<std::int16_t>(mn(mx(0, v) >> 2, 255)); };
    UVDenoiseLineEntry entry;
    entry.bs = toByte(b0);
    entry.gs = toByte(g0);
    entry.rs = toByte(r0);
    // Measured from the clamped byte, so that adding it back in writeRowBody gives gStar for green
    // and the same shift for blue and red.
    entry.delta = static_cast<std::int16_t>(sub(gStar, entry.gs));
    return entry;
}

// Stage 1 in three passes over a column range: the extended row, then a, d and k, then the quantities.
ZT_INLINE void extendRow(const std::uint8_t* row, int w, std::int16_t* ext)
{
    ZT_INDEPENDENT
    for (int x = 0; x < w; ++x)
        ext[x + 2] = row[x];
    // Mirrors by colour: columns alternate, so I(-1) must come from column 1 and I(w) from column
    // w - 2.
    ext[1] = row[1];
    ext[0] = row[0];
    ext[w + 2] = row[w - 2];
    ext[w + 3] = row[w - 1];
}

ZT_INLINE void rowDifferencesRange(const std::int16_t* ext, int t, std::int16_t* a, std::int16_t* d, std::int16_t* k,
                                   int from, int to)
{
    ZT_INDEPENDENT
    for (int x = from; x < to; ++x) {
        const int left = ext[x], right = ext[x + 2];
        // Index x stands for image column x - 1, the midpoint of the two samples read. The range
        // up to w + 2 therefore covers one column beyond both edges.
        a[x] = static_cast<std::int16_t>((left + right + 1) >> 1);
        d[x] = static_cast<std::int16_t>(sub(left, right));
        k[x] = static_cast<std::int16_t>(coreDiff(d[x], t));
    }
}

ZT_INLINE void rowQuantitiesRange(const std::int16_t* ext, const std::int16_t* a, const std::int16_t* d,
                                  const std::int16_t* k, int parity, const UVDenoiseRowQuantities& out, int from,
                                  int to)
{
    ZT_INDEPENDENT
    for (int x = from; x < to; ++x) {
        // s is a 1 2 1 average over samples of the column's own colour, o the mean of its two
        // neighbours, and sl pulls s back towards the sample, giving 1 6 1 over 8.
        const int s = add(a[x], a[x + 2]) >> 1;
        const int o = a[x + 1];
        const int sl = add(s, ext[x + 2]) >> 1;
        const bool nonGreen = (x & 1) == parity;
        // Second difference of the own colour over 8, built from cored steps. Samples 80 50 120 54
        // 80 with t = 4 give steps -40 and 40, so lr is 10; at a non-green column gr is then 52 +
        // 10 = 62.
        const int lr = sub(k[x + 2], k[x]) >> 3;
        const int dl = d[x], dc = d[x + 1], dr = d[x + 2];
        out.s[x] = static_cast<std::int16_t>(s);
        out.o[x] = static_cast<std::int16_t>(o);
        out.hsum[x] = static_cast<std::int16_t>(add(s, o));
        out.hgrad[x] = static_cast<std::int16_t>(add(add(dl, dc), add(dr, dc)));
        out.hlap[x] = static_cast<std::int16_t>(sub(add(dr, dc), add(dl, dc)));
        out.havg[x] = static_cast<std::int16_t>(add(o, sl) >> 1);
        // The sign flips with the column so that the value is always colour minus green.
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

// The centre line's scratch rows. Extended rows are offset by 4 so that index -2 .. w + 1 stays inside.
struct CentreScratch {
    std::int16_t *gp, *lc, *pc, *hd, *hf, *hBase, *vBase, *vg, *vk, *hg, *hk;
    std::uint8_t* steep;
    CentreScratch(std::int16_t* scratch, int w)
    {
        // Rows are w + 8 apart; with the offset of 4, index -2 falls on value 2 and w + 1 on value
        // w + 5 of the slice.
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
    ZT_INDEPENDENT
    for (int x = from; x < to; ++x) {
        // Sums over the weights 1 2 2 2 1 without dividing; profileStep does that after adding the
        // edge terms.
        s.vBase[x] = static_cast<std::int16_t>(add(sigma(q[0].lr[x], q[1].lr[x], q[2].lr[x], q[3].lr[x], q[4].lr[x]),
                                                   sigma(q[0].gr[x], q[1].gr[x], q[2].gr[x], q[3].gr[x], q[4].gr[x])));
        const bool nonGreen = (x & 1) == parity;
        const int between = add(r1[x], r3[x]) >> 1;
        // Vertical counterpart of the row stage: the centre row's own sample weighted 1 6 1 over 8
        // with the rows two away.
        const int own = add(s16(3 * r2[x]), add(r0[x], r4[x]) >> 1) >> 2;
        const int gc = nonGreen ? between : own;
        // New minus old is 2 * r2 - r0 - r4 when nothing was cored, the second difference down the
        // column.
        const int l = sub(in.rawDiffNew[x], in.rawDiffOld[x]) >> 3;
        const int g = nonGreen ? add(gc, l) : gc;
        s.lc[x] = static_cast<std::int16_t>(l);
        s.gp[x] = static_cast<std::int16_t>(g);
        s.pc[x] = static_cast<std::int16_t>(add(g, l));
    }
}

ZT_INLINE void padCentreGreens(const CentreScratch& s, int w)
{
    // Repeats the edge values, so steps across the border are zero. It must run after the greens
    // and before the differences and base, which read up to two columns outside.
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
    ZT_INDEPENDENT
    for (int z = from; z < to; ++z) {
        s.hd[z] = static_cast<std::int16_t>(coreDiff(sub(s.gp[z - 1], s.gp[z]), t));
        s.hf[z] = static_cast<std::int16_t>(coreDiff(sub(s.lc[z - 1], s.lc[z]), t));
    }
}

ZT_INLINE void horizontalBaseRange(const CentreScratch& s, int from, int to)
{
    ZT_INDEPENDENT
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
        // The step at z is column z - 1 minus column z, so d[0] to d[3] at x cover columns x - 2
        // to x + 2. That is why the steps are computed from -1 to w + 1.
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
    ZT_INDEPENDENT
    for (int x = from; x < to; ++x) {
        const int y = vertLuma(q[0].hsum[x], q[1].hsum[x], q[2].hsum[x], q[3].hsum[x], q[4].hsum[x]);
        // Rows 0, 2 and 4 carry the centre row's colour and rows 1 and 3 the other one, so the
        // parity decides which average is blue.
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
        // Vertical activity is a first difference, t0 + t1 - t3 - t4, plus a second one, 2 * t2 -
        // t0 - t4, both as magnitudes. Horizontal activity pairs the same two kinds, smoothed over
        // the five rows.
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
    // Both profiles may share the flag row because profileBody refills it before reading it.
    profileBody(verticalProfile(in, s), w, false, p, s.vg, s.vk, s.steep);
    profileBody(horizontalProfile(s), w, true, p, s.hg, s.hk, s.steep);
    combineRange(in, s, p, line, 0, w);
}

ZT_INLINE void coredDifferencesBody(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int from,
                                   int to, int t)
{
ZT_INDEPENDENT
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


} // namespace

// Brings v into the 16-bit range before coring, as the inner form expects.
std::int16_t CoreDiff(int v, std::int16_t t)
{
    return static_cast<std::int16_t>(coreDiff(s16(v), t));
}

void UVDenoiseCoredDifferences(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int w,
                               std::int16_t t)
{
    coredDifferencesBody(older, newer, out, 0, w, t);
}

void UVDenoiseFilterRow(const std::uint8_t* row, int w, int parity, std::int16_t t, std::int16_t* scratch,
                        const UVDenoiseRowQuantities& out)
{
    filterRowBody(row, w, parity, t, scratch, out);
}

void UVDenoiseProfile(const UVDenoiseProfileInput& in, int w, bool lastGroupPerColumn, const UVDenoiseParams& p,
                      std::int16_t* green, std::int16_t* corr)
{
    std::uint8_t steep[64];
    // Works in blocks of 16 columns to bound the flag buffer. 16 is a multiple of 4, so the groups
    // fall where one pass over the row would put them.
    for (int g = 0; g < w; g += 16) {
        const int n = mn(16, w - g);
        UVDenoiseProfileInput part{in.base + g, {}, {}};
        for (int i = 0; i < 4; ++i) {
            part.d[i] = in.d[i] + g;
            part.f[i] = in.f[i] + g;
        }
        // Only the final block gets the per-column tail; for w = 20 that is the block of 4
        // starting at column 16.
        profileBody(part, n, lastGroupPerColumn && g + n >= w, p, green + g, corr + g, steep);
    }
}

UVDenoiseLineEntry UVDenoiseCombine(int y, int hB, int hR, int vB, int vR, int aV, int aH, int vg, int vk, int hg,
                                    int hk, std::int16_t chromaMargin)
{
    return combine(y, hB, hR, vB, vR, aV, aH, vg, vk, hg, hk, chromaMargin);
}

// CentreScratch places slices 0 to 11 at this same stride of w + 8, so a change of stride must be
// made in both places.
int UVDenoiseCentreScratchSize(int w)
{
    return 20 * (w + 8);
}

void UVDenoiseCentreLine(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                         UVDenoiseLineEntry* line)
{
    centreLineBody(in, w, p, scratch, line);
}

void UVDenoiseWriteRow(const UVDenoiseLineEntry* line, int w, std::uint8_t* out)
{
    writeRowBody(line, 0, w, out);
}

} // namespace imgproc
