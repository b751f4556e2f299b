// Per-pixel stages of the chroma denoise filter, in saturating signed 16-bit arithmetic.
#include "ImageProc/ImgProc/uv_denoise_kernels.h"

#include <algorithm>
#include <cstdlib>

namespace imgproc {

namespace {

// Lane operations: saturating adds and subtractions, arithmetic shifts, low and high product halves.
inline std::int16_t s16(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}
inline std::int16_t add(int a, int b) { return s16(a + b); }
inline std::int16_t sub(int a, int b) { return s16(a - b); }
inline std::int16_t abs16(int a) { return s16(std::abs(a)); }
inline std::int16_t mulLo(int a, int b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a * b)); }
inline std::int16_t mulHi(int a, int b) { return static_cast<std::int16_t>((a * b) >> 16); }
inline int usat(int v) { return std::clamp(v, 0, 65535); }
inline int sign(int v) { return (v > 0) - (v < 0); }

// Weights 1 2 2 2 1 over 4 (about B + 2G + R from the row sums).
inline std::int16_t vertLuma(int t0, int t1, int t2, int t3, int t4)
{
    return add(add(t0, t4) >> 1, add(add(t1, t3), t2)) >> 1;
}

// Weights 1 -4 6 -4 1 over 8.
inline std::int16_t highPass(int t0, int t1, int t2, int t3, int t4)
{
    const std::int16_t centre = sub(t2, add(t1, t3));
    return add(add(add(t0, t4) >> 1, t2), add(centre, centre)) >> 2;
}

// Weights 1 4 6 4 1 over 16.
inline std::int16_t binomial(int t0, int t1, int t2, int t3, int t4)
{
    const std::int16_t inner = add(add(t1, t3), t2);
    return add(add(add(t0, t4) >> 1, t2), add(inner, inner)) >> 3;
}

// Weights 1 2 2 2 1.
inline std::int16_t sigma(int t0, int t1, int t2, int t3, int t4)
{
    const std::int16_t inner = add(add(t1, t3), t2);
    return add(add(t0, t4), add(inner, inner));
}

// floor(max0(|e| - D) * g / 32) with the sign of e, as the high half of a product with g << 11.
inline int detailCorrection(int e, int detail, int gain)
{
    const int magnitude = std::max(0, static_cast<int>(sub(abs16(e), detail)));
    const std::int16_t gainLane = static_cast<std::int16_t>(static_cast<std::uint16_t>(gain << 11));
    return sign(e) * mulHi(magnitude, gainLane);
}

struct ProfileColumn {
    int d[4];
    int f[4];
    int base;
};

int totalVariation(const int d[4])
{
    int c = 0;
    for (int i = 0; i < 4; ++i)
        c = usat(c + std::abs(d[i]));
    return c;
}

void steepen(int d[4], int g5, bool exact32)
{
    int c[5];
    c[0] = 0;
    for (int i = 0; i < 4; ++i)
        c[i + 1] = usat(c[i] + std::abs(d[i]));
    const int c4 = c[4];
    const int h = exact32 ? c4 / 2 : c4 >> 1;
    int cp[5] = {0, 0, 0, 0, c4};
    for (int i = 1; i <= 3; ++i) {
        const int step = exact32 ? ((c[i] - h) * g5) / 16 : mulLo(sub(c[i], h), g5) >> 4;
        cp[i] = std::clamp(c[i] + step, 0, c4);
    }
    for (int i = 0; i < 4; ++i) {
        const int rebuilt = s16(cp[i + 1] - cp[i]);
        d[i] = d[i] < 0 ? -rebuilt : rebuilt;
    }
}

void profileStep(ProfileColumn& col, bool doSteepen, bool exact32, const UVDenoiseParams& p, std::int16_t& green,
                 std::int16_t& corr)
{
    const std::int16_t fmid = sub(col.f[2], col.f[1]);
    const std::int16_t fbase = add(col.base, add(sub(col.f[3], col.f[0]), fmid));
    int dmid = sub(col.d[2], col.d[1]);
    int e = add(sub(col.d[3], col.d[0]), dmid);
    const int corr1 = detailCorrection(e, p.detailThreshold, p.detailGain);
    if (doSteepen) {
        steepen(col.d, p.steepenStrength, exact32);
        dmid = sub(col.d[2], col.d[1]);
        e = add(sub(col.d[3], col.d[0]), dmid);
    }
    green = add(fbase, e) >> 3;
    const int corr2 = p.steepenStrength > 4 ? detailCorrection(e, p.detailThreshold, p.steepenStrength - 4) : 0;
    corr = add(add(corr2, corr1), add(fmid, dmid) >> 2);
}

} // namespace

std::int16_t CoreDiff(int v, std::int16_t t)
{
    const int a = abs16(v);
    int r;
    if (a <= t)
        r = 0;
    else if (a <= s16(5 * t)) {
        const std::int16_t excess = sub(a, t);
        r = add(excess, excess >> 2);
    } else
        r = a;
    return v < 0 ? s16(-r) : static_cast<std::int16_t>(r);
}

void UVDenoiseFilterRow(const std::uint8_t* row, int w, int parity, std::int16_t t, std::int16_t* scratch,
                        const UVDenoiseRowQuantities& out)
{
    // ext[i + 2] = I(i) for i = -2 .. w + 1; outside samples repeat the nearest of the same colour.
    std::int16_t* ext = scratch;
    std::int16_t* a = scratch + (w + 4);     // a[x + 1] for x = -1 .. w
    std::int16_t* d = scratch + 2 * (w + 4); // d[x + 1]
    std::int16_t* k = scratch + 3 * (w + 4); // k[x + 1]
    for (int x = 0; x < w; ++x)
        ext[x + 2] = row[x];
    ext[1] = row[1];
    ext[0] = row[0];
    ext[w + 2] = row[w - 2];
    ext[w + 3] = row[w - 1];
    for (int x = -1; x <= w; ++x) {
        const int left = ext[x + 1];
        const int right = ext[x + 3];
        a[x + 1] = static_cast<std::int16_t>((left + right + 1) >> 1);
        d[x + 1] = sub(left, right);
        k[x + 1] = CoreDiff(d[x + 1], t);
    }
    for (int x = 0; x < w; ++x) {
        const std::int16_t s = add(a[x], a[x + 2]) >> 1;
        const std::int16_t o = a[x + 1];
        const std::int16_t sl = add(s, ext[x + 2]) >> 1;
        const bool nonGreen = (x & 1) == parity;
        const std::int16_t lr = sub(k[x + 2], k[x]) >> 3;
        out.s[x] = s;
        out.o[x] = o;
        out.hsum[x] = add(s, o);
        out.hgrad[x] = add(add(d[x], d[x + 1]), add(d[x + 2], d[x + 1]));
        out.hlap[x] = sub(add(d[x + 2], d[x + 1]), add(d[x], d[x + 1]));
        out.havg[x] = add(o, sl) >> 1;
        out.cd[x] = nonGreen ? sub(sl, o) : sub(o, sl);
        out.lr[x] = lr;
        out.gr[x] = nonGreen ? add(o, lr) : sl;
    }
}

void UVDenoiseProfile(const UVDenoiseProfileInput& in, int w, bool lastGroupPerColumn, const UVDenoiseParams& p,
                      std::int16_t* green, std::int16_t* corr)
{
    const int threshold = 2 * p.coringThreshold;
    for (int g = 0; g < w; g += 4) {
        ProfileColumn cols[4];
        bool any = false;
        bool own[4];
        for (int i = 0; i < 4; ++i) {
            const int x = g + i;
            for (int s = 0; s < 4; ++s) {
                cols[i].d[s] = in.d[s][x];
                cols[i].f[s] = in.f[s][x];
            }
            cols[i].base = in.base[x];
            own[i] = totalVariation(cols[i].d) > threshold;
            any = any || own[i];
        }
        const bool last = lastGroupPerColumn && g + 4 >= w;
        for (int i = 0; i < 4; ++i)
            profileStep(cols[i], last ? own[i] : any, last, p, green[g + i], corr[g + i]);
    }
}

UVDenoiseLineEntry UVDenoiseCombine(int y, int hB, int hR, int vB, int vR, int aV, int aH, int vg, int vk, int hg,
                                    int hk, std::int16_t chromaMargin)
{
    const int mh = usat(std::abs(hB) + std::abs(hR));
    const int mv = usat(std::abs(vB) + std::abs(vR));
    const int dd = usat(std::abs(sub(hB, vB)) + std::abs(sub(hR, vR)));
    const int wd = std::clamp(dd - 16, 0, 16);
    const int penaltyH = std::max(0, std::max(0, mh - mv) - chromaMargin);
    const int penaltyV = std::max(0, std::max(0, mv - mh) - chromaMargin);
    aH = usat(aH + (mulLo(penaltyH, wd) >> 2));
    aV = usat(aV + (mulLo(penaltyV, wd) >> 2));

    const int hW = std::clamp(aH - 4, 0, 8);
    const int vW = std::clamp(aV - 4, 0, 8);
    const std::int16_t vgw = add(vg, mulLo(vk, vW) >> 3);
    const std::int16_t hgw = add(hg, mulLo(hk, hW) >> 3);
    const int ws = std::clamp(aV + aH - 16, 0, 16);
    int t = 0;
    if (aH > 4 * aV)
        t = 8;
    else if (aV > 4 * aH)
        t = -8;
    else if (aH > 3 * aV)
        t = 6;
    else if (aV > 3 * aH)
        t = -6;
    else if (2 * aH > 3 * aV)
        t = 3;
    else if (2 * aV > 3 * aH)
        t = -3;
    const int alpha = 8 + ((t * ws) >> 4);

    const std::int16_t gStar = add(vgw, mulLo(sub(hgw, vgw), alpha) >> 4);
    const std::int16_t cB = add(hB, mulLo(sub(vB, hB), alpha) >> 4);
    const std::int16_t cR = add(hR, mulLo(sub(vR, hR), alpha) >> 4);
    const std::int16_t g0 = sub(sub(y, cB), cR);
    const std::int16_t b0 = add(g0, s16(4 * cB));
    const std::int16_t r0 = add(g0, s16(4 * cR));
    auto toByte = [](int v) { return static_cast<std::int16_t>(std::min(std::max(0, v) >> 2, 255)); };
    UVDenoiseLineEntry entry;
    entry.bs = toByte(b0);
    entry.gs = toByte(g0);
    entry.rs = toByte(r0);
    entry.delta = sub(gStar, entry.gs);
    return entry;
}

void UVDenoiseWriteRow(const UVDenoiseLineEntry* line, int w, std::uint8_t* out)
{
    auto toByte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    for (int x = 0; x < w; ++x) {
        const UVDenoiseLineEntry& e = line[x];
        out[3 * x] = toByte(add(e.bs, e.delta));
        out[3 * x + 1] = toByte(add(e.gs, e.delta));
        out[3 * x + 2] = toByte(add(e.rs, e.delta));
    }
}

int UVDenoiseCentreScratchSize(int w)
{
    return 20 * (w + 8);
}

void UVDenoiseCentreLine(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                         UVDenoiseLineEntry* line)
{
    const int stride = w + 8;
    auto slice = [&](int n) { return scratch + n * stride; };
    // Extended rows are offset by 4 so that index -2 .. w + 1 stays inside.
    std::int16_t* gp = slice(0) + 4;
    std::int16_t* lc = slice(1) + 4;
    std::int16_t* pc = slice(2) + 4;
    std::int16_t* hd = slice(3) + 4;
    std::int16_t* hf = slice(4) + 4;
    std::int16_t* hBase = slice(5);
    std::int16_t* vBase = slice(6);
    std::int16_t* vg = slice(7);
    std::int16_t* vk = slice(8);
    std::int16_t* hg = slice(9);
    std::int16_t* hk = slice(10);
    const std::int16_t t = p.coringThreshold;
    const int parity = in.parity;
    const UVDenoiseRowQuantities* q = in.rows;

    for (int x = 0; x < w; ++x) {
        vBase[x] = add(sigma(q[0].lr[x], q[1].lr[x], q[2].lr[x], q[3].lr[x], q[4].lr[x]),
                       sigma(q[0].gr[x], q[1].gr[x], q[2].gr[x], q[3].gr[x], q[4].gr[x]));
        const bool nonGreen = (x & 1) == parity;
        const std::int16_t gc = nonGreen
            ? static_cast<std::int16_t>(add(in.raw[1][x], in.raw[3][x]) >> 1)
            : static_cast<std::int16_t>(add(s16(3 * in.raw[2][x]), add(in.raw[0][x], in.raw[4][x]) >> 1) >> 2);
        const std::int16_t l = sub(in.rawDiffNew[x], in.rawDiffOld[x]) >> 3;
        lc[x] = l;
        gp[x] = nonGreen ? add(gc, l) : gc;
        pc[x] = add(gp[x], l);
    }
    for (int i = 1; i <= 2; ++i) {
        gp[-i] = gp[0];
        lc[-i] = lc[0];
        pc[-i] = pc[0];
        gp[w - 1 + i] = gp[w - 1];
        lc[w - 1 + i] = lc[w - 1];
        pc[w - 1 + i] = pc[w - 1];
    }
    for (int z = -1; z <= w + 1; ++z) {
        hd[z] = CoreDiff(sub(gp[z - 1], gp[z]), t);
        hf[z] = CoreDiff(sub(lc[z - 1], lc[z]), t);
    }
    for (int x = 0; x < w; ++x) {
        const std::int16_t inner = add(add(pc[x - 1], pc[x]), pc[x + 1]);
        hBase[x] = add(add(pc[x - 2], pc[x + 2]), add(inner, inner));
    }

    UVDenoiseProfileInput vertical{vBase, {}, {}};
    UVDenoiseProfileInput horizontal{hBase, {}, {}};
    for (int i = 0; i < 4; ++i) {
        vertical.d[i] = in.vertGr[i];
        vertical.f[i] = in.vertLr[i];
        horizontal.d[i] = hd + (i - 1);
        horizontal.f[i] = hf + (i - 1);
    }
    UVDenoiseProfile(vertical, w, false, p, vg, vk);
    UVDenoiseProfile(horizontal, w, true, p, hg, hk);

    const bool evenCentre = parity == 0;
    for (int x = 0; x < w; ++x) {
        const std::int16_t y = vertLuma(q[0].hsum[x], q[1].hsum[x], q[2].hsum[x], q[3].hsum[x], q[4].hsum[x]);
        const std::int16_t e = add(add(q[0].cd[x], q[4].cd[x]) >> 1, q[2].cd[x]) >> 1;
        const std::int16_t f = add(q[1].cd[x], q[3].cd[x]) >> 1;
        const int hB = evenCentre ? e : f;
        const int hR = evenCentre ? f : e;
        const std::int16_t hpS = highPass(q[0].s[x], q[1].s[x], q[2].s[x], q[3].s[x], q[4].s[x]);
        const std::int16_t hpO = highPass(q[0].o[x], q[1].o[x], q[2].o[x], q[3].o[x], q[4].o[x]);
        const bool evenColumn = (x & 1) == 0;
        int vB, vR;
        if (evenCentre && evenColumn) {
            vB = hpS;
            vR = s16(-hpO);
        } else if (evenCentre) {
            vB = hpO;
            vR = s16(-hpS);
        } else if (evenColumn) {
            vB = s16(-hpS);
            vR = hpO;
        } else {
            vB = s16(-hpO);
            vR = hpS;
        }
        const int t0 = q[0].havg[x], t1 = q[1].havg[x], t2 = q[2].havg[x], t3 = q[3].havg[x], t4 = q[4].havg[x];
        const int aV = usat(abs16(add(add(sub(t1, t3), sub(t0, t2)), sub(t2, t4)))
                            + abs16(sub(sub(t2, t4), sub(t0, t2))));
        const int aH = usat(abs16(binomial(q[0].hgrad[x], q[1].hgrad[x], q[2].hgrad[x], q[3].hgrad[x], q[4].hgrad[x]))
                            + abs16(binomial(q[0].hlap[x], q[1].hlap[x], q[2].hlap[x], q[3].hlap[x], q[4].hlap[x])));
        line[x] = UVDenoiseCombine(y, hB, hR, vB, vR, aV, aH, vg[x], vk[x], hg[x], hk[x], p.chromaMargin);
    }
}

} // namespace imgproc
