// Bayer demosaic and grey views of raw samples.
#include "ImageProc/ImgProc/bayer_demosaic.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/simd_avx2.h"

namespace imgproc {

namespace {

using std::size_t;
using std::uint8_t;

inline uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The row is widened to size_t before the multiplication, so the offset of a large frame is not
// limited to the int range. The row must not be negative, since the conversion would wrap it.
inline size_t at(int row, size_t stride)
{
    return static_cast<size_t>(row) * stride;
}

// Only null pointers and non-positive sizes are turned away. The caller must provide buffers that
// cover h rows at the strides used by the conversion it calls.
bool validFrame(const void* a, const void* b, int w, int h)
{
    return a && b && w > 0 && h > 0;
}

// Phases other than 0, 1 and 3 act as 2 in cell replication and mosaic.
int replicationPhase(int p)
{
    return (p == 0 || p == 1 || p == 3) ? p : 2;
}

// The (B, G of row y, G of row y + 1, R) samples of the cell (a b / c d) in phase p.
struct Cell {
    uint8_t b, gTop, gBottom, r;
};

// The case decides which corner of the cell feeds which colour. In phase 1 the samples (10 20 / 30
// 40) give B = 20, upper G = 10, lower G = 40 and R = 30. The switch in replicateRowsAvx2 holds
// the same table, and the two must change together.
inline Cell cellOf(int a, int b, int c, int d, int p)
{
    switch (p) {
    case 0: return {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    case 1: return {uint8_t(b), uint8_t(a), uint8_t(d), uint8_t(c)};
    case 3: return {uint8_t(d), uint8_t(b), uint8_t(c), uint8_t(a)};
    default: return {uint8_t(c), uint8_t(a), uint8_t(d), uint8_t(b)};
    }
}

inline void put(uint8_t* d, int b, int g, int r)
{
    d[0] = static_cast<uint8_t>(b);
    d[1] = static_cast<uint8_t>(g);
    d[2] = static_cast<uint8_t>(r);
}

// Replication of whole cells; rows or columns beyond the last whole cell are left alone.
void replicateRows(const uint8_t* raw, uint8_t* dst, int w, int p, int yFrom, int yTo)
{
    const size_t stride = static_cast<size_t>(filledStride(w));
    const int cells = w / 2;
    // Needing y + 1 below yTo keeps the lower row of each pair inside the range. With yTo = 5 the
    // pairs start at 0 and 2, and row 4 stays as it was.
    for (int y = yFrom; y + 1 < yTo; y += 2) {
        const uint8_t* top = raw + at(y, static_cast<size_t>(w));
        const uint8_t* bottom = top + w;
        uint8_t* d0 = dst + at(y, stride);
        uint8_t* d1 = d0 + stride;
        for (int i = 0; i < cells; ++i) {
            const Cell c = cellOf(top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1], p);
            // Cell i covers two pixels, 6 bytes, in each of the two output rows. All four pixels
            // share B and R, while each row keeps the G sample that lies on it.
            put(d0 + 6 * i, c.b, c.gTop, c.r);
            put(d0 + 6 * i + 3, c.b, c.gTop, c.r);
            put(d1 + 6 * i, c.b, c.gBottom, c.r);
            put(d1 + 6 * i + 3, c.b, c.gBottom, c.r);
        }
    }
}

// Sample access for the bilinear family: a raw plane (channel ignored) or an RGB24 mosaic.
struct RawPlane {
    const uint8_t* base;
    size_t stride;
    // The unused channel argument gives this type the same call form as MosaicImage, so
    // bilinearPixel can be instantiated with either.
    int operator()(int x, int y, int) const { return base[at(y, stride) + static_cast<size_t>(x)]; }
};

struct MosaicImage {
    const uint8_t* base;
    size_t stride;
    int operator()(int x, int y, int ch) const { return base[at(y, stride) + 3 * static_cast<size_t>(x) + ch]; }
};

// A pixel with its neighbours clamped into the image and its place in the Bayer cell.
struct Site {
    int x, y, xl, xr, yu, yd;
    bool blueRow, blueCol;
};

inline Site siteAt(int x, int y, int w, int h, int rp, int cp)
{
    // Clamping keeps each neighbour read inside the image; at x = 0, for instance, xl is 0, the
    // pixel itself. The parities rp and cp are compared as given, so a value other than 0 or 1
    // matches no row or column.
    return Site{x, y, std::max(x - 1, 0), std::min(x + 1, w - 1), std::max(y - 1, 0), std::min(y + 1, h - 1),
                (y % 2) == rp, (x % 2) == cp};
}

// Visits the pixels row by row and hands fn the site with a pointer to its three output bytes. The
// colour rule stays in fn, and fn may read its source only through the clamped coordinates.
template <class Fn>
void forEachSite(uint8_t* dst, size_t dstStride, int w, int h, int rp, int cp, Fn fn)
{
    for (int y = 0; y < h; ++y) {
        uint8_t* d = dst + at(y, dstStride);
        for (int x = 0; x < w; ++x)
            fn(siteAt(x, y, w, h, rp, cp), d + 3 * x);
    }
}

// Nearest neighbour: each missing colour from one neighbour of the cell.
inline void nearestPixel(const RawPlane& s, const Site& p, uint8_t* d)
{
    // Away from the borders, the neighbours chosen below all lie in the 2x2 cell that has B at its
    // top left. Its four pixels therefore share one B and one R, and each row uses its own G, as
    // in cell replication.
    const int own = s(p.x, p.y, 0);
    if (p.blueRow && p.blueCol)
        put(d, own, s(p.xr, p.y, 0), s(p.xr, p.yd, 0));
    else if (p.blueRow)
        put(d, s(p.xl, p.y, 0), own, s(p.x, p.yd, 0));
    else if (p.blueCol)
        put(d, s(p.x, p.yu, 0), own, s(p.xr, p.y, 0));
    else
        put(d, s(p.xl, p.yu, 0), s(p.xl, p.y, 0), own);
}

// The mosaic: the sample in its own colour, the other two bytes 0.
inline void mosaicRowPlain(const uint8_t* s, uint8_t* d, int from, int w, int y, int phase)
{
    // Starting at a given column lets this loop finish the row that mosaicRowAvx2 began; 0 makes
    // it do the whole row.
    for (int x = from; x < w; ++x) {
        uint8_t* o = d + 3 * x;
        o[0] = o[1] = o[2] = 0;
        o[bayerSiteColour(x, y, phase)] = s[x];
    }
}

// One pixel of the bilinear table, neighbours clamped into the image.
template <class Src>
inline void bilinearPixel(const Src& s, int w, int h, int x, int y, int rp, int cp, uint8_t* d)
{
    const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
    const int yu = std::max(y - 1, 0), yd = std::min(y + 1, h - 1);
    // The lambdas return plain sums, at most 4 * 255 = 1020, and the shifts below turn them into
    // averages rounded down. Neighbours 10, 11, 12 and 14 give 47 >> 2 = 11.
    auto cross = [&](int ch) { return s(xl, y, ch) + s(xr, y, ch) + s(x, yu, ch) + s(x, yd, ch); };
    auto diag = [&](int ch) { return s(xl, yu, ch) + s(xr, yu, ch) + s(xl, yd, ch) + s(xr, yd, ch); };
    auto horiz = [&](int ch) { return s(xl, y, ch) + s(xr, y, ch); };
    auto vert = [&](int ch) { return s(x, yu, ch) + s(x, yd, ch); };
    const bool blueRow = (y % 2) == rp;
    const bool blueCol = (x % 2) == cp;
    // A B or R site takes G from its four direct neighbours and the opposite colour from its four
    // diagonals. A G site has B on two sides and R on the other two, so whether it lies on a B row
    // decides which pair is horizontal.
    if (blueRow && blueCol)
        put(d, s(x, y, kBlue), cross(kGreen) >> 2, diag(kRed) >> 2);
    else if (blueRow)
        put(d, horiz(kBlue) >> 1, s(x, y, kGreen), vert(kRed) >> 1);
    else if (blueCol)
        put(d, vert(kBlue) >> 1, s(x, y, kGreen), horiz(kRed) >> 1);
    else
        put(d, diag(kBlue) >> 2, cross(kGreen) >> 2, s(x, y, kRed));
}

// Destination strides are signed: a negative one writes the rows bottom-up.
template <class Src>
void bilinearScalar(const Src& s, uint8_t* dst, std::ptrdiff_t dstStride, int w, int h, int rp, int cp)
{
    for (int y = 0; y < h; ++y) {
        // The product is signed, so with a negative stride dst must point at the image's top row,
        // which is then the last one in memory.
        uint8_t* d = dst + y * dstStride;
        for (int x = 0; x < w; ++x)
            bilinearPixel(s, w, h, x, y, rp, cp, d + 3 * x);
    }
}

// Unaligned loads are needed because the kernels read the same row at x - 1, x and x + 1, which
// cannot all be aligned.
ZT_AVX2 inline __m256i load32(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Zero-extends half of the bytes to 16 bits so that sums of neighbours do not overflow. The unpack
// works within each 128-bit lane, and so does the later pack, which is why the pixel order comes
// back right.
ZT_AVX2 inline __m256i widen(__m256i v, int half)
{
    const __m256i zero = _mm256_setzero_si256();
    return half ? _mm256_unpackhi_epi8(v, zero) : _mm256_unpacklo_epi8(v, zero);
}

// 32 pixels of a raw row from column x, x - 1 >= 0 and x + 32 < w.
ZT_AVX2 inline void bilinearBlock(const uint8_t* up, const uint8_t* cur, const uint8_t* down, int x, bool blueRow,
                                  __m256i siteMask, uint8_t* d)
{
    // Nine loads give every pixel its 3x3 neighbourhood. The right-hand ones reach column x + 32,
    // hence the strict bound on x in the caller.
    const __m256i vc = load32(cur + x), vl = load32(cur + x - 1), vr = load32(cur + x + 1);
    const __m256i vu = load32(up + x), vul = load32(up + x - 1), vur = load32(up + x + 1);
    const __m256i vd = load32(down + x), vdl = load32(down + x - 1), vdr = load32(down + x + 1);
    __m256i b[2], g[2], r[2];
    for (int half = 0; half < 2; ++half) {
        // Widening keeps pixels 0-7 and 16-23 in the low half, 8-15 and 24-31 in the high half.
        const __m256i own = widen(vc, half);
        const __m256i horiz = _mm256_add_epi16(widen(vl, half), widen(vr, half));
        const __m256i vert = _mm256_add_epi16(widen(vu, half), widen(vd, half));
        // Four bytes add up to at most 1020, which fits a 16-bit lane. The shifts round down as in
        // bilinearPixel, so vector and plain pixels agree.
        const __m256i cross = _mm256_srli_epi16(_mm256_add_epi16(horiz, vert), 2);
        const __m256i diag = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(widen(vul, half), widen(vur, half)), _mm256_add_epi16(widen(vdl, half), widen(vdr, half))), 2);
        const __m256i h1 = _mm256_srli_epi16(horiz, 1), v1 = _mm256_srli_epi16(vert, 1);
        // siteMask marks the pixels in the B column parity.
        if (blueRow) {
            // The blend takes its second operand where the mask is set. On a B row those are the B
            // sites, which keep their own sample as B, and the remaining pixels are G sites.
            b[half] = _mm256_blendv_epi8(h1, own, siteMask);
            g[half] = _mm256_blendv_epi8(own, cross, siteMask);
            r[half] = _mm256_blendv_epi8(v1, diag, siteMask);
        } else {
            // On the other rows the marked pixels are G sites, with B above and below and R to the
            // left and right. The unmarked ones are R sites.
            b[half] = _mm256_blendv_epi8(diag, v1, siteMask);
            g[half] = _mm256_blendv_epi8(cross, own, siteMask);
            r[half] = _mm256_blendv_epi8(own, h1, siteMask);
        }
    }
    // Every averaged value is at most 255, so the saturating pack changes nothing. It also puts
    // the two halves back in pixel order.
    simd::storeBgr32(d, _mm256_packus_epi16(b[0], b[1]), _mm256_packus_epi16(g[0], g[1]),
                     _mm256_packus_epi16(r[0], r[1]));
}

ZT_AVX2 void bilinearAvx2(const uint8_t* raw, size_t rawStride, uint8_t* dst, std::ptrdiff_t dstStride, int w,
                          int h, int rp, int cp)
{
    const RawPlane plane{raw, rawStride};
    // Blocks start at odd columns; lane i of a widened half is column x + i (mod 2).
    const bool evenLanesAreBlueColumns = cp == 1;
    // Marks the upper 16-bit lane of each pair. Both halves from widen start at an even pixel of
    // the block, so one mask serves both.
    const __m256i oddLanes = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m256i siteMask = evenLanesAreBlueColumns ? _mm256_xor_si256(oddLanes, _mm256_set1_epi32(-1)) : oddLanes;
    // The mask knows only two column parities, while the plain pixel treats any other cp as
    // matching no column. Such values therefore skip the blocks. An unusual rp needs no check,
    // because blueRow is computed the same way on both paths.
    const bool cpValid = cp == 0 || cp == 1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* cur = raw + at(y, rawStride);
        const uint8_t* up = raw + at(std::max(y - 1, 0), rawStride);
        const uint8_t* down = raw + at(std::min(y + 1, h - 1), rawStride);
        uint8_t* d = dst + y * dstStride;
        const bool blueRow = (y % 2) == rp;
        int x = 0;
        // Column 0 has no left neighbour to load, so it goes through the clamped pixel. The
        // increment leaves x at 1, the odd start that siteMask relies on.
        bilinearPixel(plane, w, h, x++, y, rp, cp, d);
        if (cpValid)
            for (; x + 32 < w; x += 32)
                bilinearBlock(up, cur, down, x, blueRow, siteMask, d + 3 * x);
        // Finishes the columns whose right neighbour may need clamping. With w = 34 one block
        // covers columns 1 to 32 and this loop does column 33.
        for (; x < w; ++x)
            bilinearPixel(plane, w, h, x, y, rp, cp, d + 3 * x);
    }
}

// The two strides are independent: the raw rows may be packed or padded, and the output rows may
// run upward.
void bilinearRaw(const uint8_t* raw, size_t rawStride, uint8_t* dst, std::ptrdiff_t dstStride, int w, int h, int rp,
                 int cp)
{
    if (haveAvx2())
        bilinearAvx2(raw, rawStride, dst, dstStride, w, h, rp, cp);
    else
        bilinearScalar(RawPlane{raw, rawStride}, dst, dstStride, w, h, rp, cp);
}

// Grey view, 32 pixels per step.
ZT_AVX2 void greyRowAvx2(const uint8_t* s, uint8_t* d, int w)
{
    int x = 0;
    // No neighbours are read here, so a block may end exactly at w, unlike in the bilinear and
    // nearest loops.
    for (; x + 32 <= w; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        simd::storeBgr32(d + 3 * x, v, v, v);
    }
    for (; x < w; ++x)
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
}

// Replication of 16 cells (32 pixels) of a row pair with AVX2.
ZT_AVX2 void replicateRowsAvx2(const uint8_t* raw, uint8_t* dst, int w, int h, int p)
{
    const size_t stride = static_cast<size_t>(filledStride(w));
    // The byte shuffle indexes within each 128-bit lane, so the pattern is written twice. It turns
    // samples 0, 1, 2, 3 into 0, 0, 2, 2, which spreads the left sample of each cell over both of
    // its pixels.
    const __m256i evens = _mm256_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 0, 0, 2, 2, 4, 4,
                                           6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
    // Adding 1 to each index selects the right sample of each cell instead.
    const __m256i odds = _mm256_add_epi8(evens, _mm256_set1_epi8(1));
    for (int y = 0; y + 1 < h; y += 2) {
        const uint8_t* top = raw + at(y, static_cast<size_t>(w));
        const uint8_t* bottom = top + w;
        uint8_t* d0 = dst + at(y, stride);
        uint8_t* d1 = d0 + stride;
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            // Each 128-bit lane holds 8 cells: duplicate them so lane 0 and lane 1 carry pixels 0-15 and 16-31.
            const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
            const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x + 16));
            const __m256i t = _mm256_set_m128i(t1, t0), bt = _mm256_set_m128i(b1, b0);
            const __m256i a = _mm256_shuffle_epi8(t, evens), bb = _mm256_shuffle_epi8(t, odds);
            const __m256i c = _mm256_shuffle_epi8(bt, evens), dd = _mm256_shuffle_epi8(bt, odds);
            __m256i vb, vgt, vgb, vr;
            // Must give the same assignment as cellOf, with a, bb, c and dd as its a, b, c and d.
            // Otherwise the cells done in the loop below would change colour against those done
            // here.
            switch (p) {
            case 0: vb = a, vgt = bb, vgb = c, vr = dd; break;
            case 1: vb = bb, vgt = a, vgb = dd, vr = c; break;
            case 3: vb = dd, vgt = bb, vgb = c, vr = a; break;
            default: vb = c, vgt = a, vgb = dd, vr = bb; break;
            }
            simd::storeBgr32(d0 + 3 * x, vb, vgt, vr);
            simd::storeBgr32(d1 + 3 * x, vb, vgb, vr);
        }
        // Finishes the whole cells left over. With w = 70 the blocks stop at x = 64 and cells 32
        // to 34 are done here. An odd last column is not part of a cell and is left alone.
        for (int i = x / 2; i < w / 2; ++i) {
            const Cell c = cellOf(top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1], p);
            put(d0 + 6 * i, c.b, c.gTop, c.r);
            put(d0 + 6 * i + 3, c.b, c.gTop, c.r);
            put(d1 + 6 * i, c.b, c.gBottom, c.r);
            put(d1 + 6 * i + 3, c.b, c.gBottom, c.r);
        }
    }
}

// Nearest neighbour, 32 pixels a step from odd columns x with x + 32 < w; the edge columns go
// through the plain pixel.
ZT_AVX2 void nearestAvx2(const RawPlane& s, uint8_t* dst, size_t dstStride, int w, int h, int rp, int cp)
{
    // Lane i is column x + i with x odd: the B columns are the odd lanes when cp is 0.
    const __m256i oddLanes = _mm256_set1_epi16(static_cast<short>(0xFF00));
    // Any cp other than 0 is handled as 1 here, so the caller must pass only 0 or 1.
    const __m256i blueCol = cp == 0 ? oddLanes : _mm256_xor_si256(oddLanes, _mm256_set1_epi32(-1));
    for (int y = 0; y < h; ++y) {
        const uint8_t* cur = s.base + at(y, s.stride);
        const uint8_t* up = s.base + at(std::max(y - 1, 0), s.stride);
        const uint8_t* down = s.base + at(std::min(y + 1, h - 1), s.stride);
        uint8_t* d = dst + at(y, dstStride);
        const bool blueRow = (y % 2) == rp;
        // The blocks load from x - 1, so column 0 is done alone and the blocks start at the odd
        // column the mask expects.
        nearestPixel(s, siteAt(0, y, w, h, rp, cp), d);
        int x = 1;
        for (; x + 32 < w; x += 32) {
            const __m256i own = load32(cur + x), left = load32(cur + x - 1), right = load32(cur + x + 1);
            __m256i b, g, r;
            // The blends repeat the neighbour choices of nearestPixel. On a B row, a B site takes
            // G from the right and R from below right, while a G site takes B from the left and R
            // from directly below.
            if (blueRow) {
                b = _mm256_blendv_epi8(left, own, blueCol);
                g = _mm256_blendv_epi8(own, right, blueCol);
                r = _mm256_blendv_epi8(load32(down + x), load32(down + x + 1), blueCol);
            } else {
                // On the other rows, a G site takes B from above and R from the right, while an R
                // site takes B from above left and G from the left.
                b = _mm256_blendv_epi8(load32(up + x - 1), load32(up + x), blueCol);
                g = _mm256_blendv_epi8(left, own, blueCol);
                r = _mm256_blendv_epi8(own, right, blueCol);
            }
            simd::storeBgr32(d + 3 * x, b, g, r);
        }
        for (; x < w; ++x)
            nearestPixel(s, siteAt(x, y, w, h, rp, cp), d + 3 * x);
    }
}

// The mosaic of 32 pixels a step from column 0; returns the pixels done.
ZT_AVX2 int mosaicRowAvx2(const uint8_t* s, uint8_t* d, int w, int y, int phase)
{
    // Even lanes are even columns; each plane keeps the samples of its own sites.
    const __m256i even = _mm256_set1_epi16(0x00FF), odd = _mm256_set1_epi16(static_cast<short>(0xFF00));
    // The lowest bit of the exclusive or is 0 when y has the same parity as the phase's B rows.
    const bool blueRow = ((y ^ bayerRowParity(phase)) & 1) == 0;
    const __m256i blueCols = bayerColumnParity(phase) == 0 ? even : odd;
    const __m256i otherCols = bayerColumnParity(phase) == 0 ? odd : even;
    const __m256i zero = _mm256_setzero_si256();
    // A B row holds no R and the other rows hold no B, so that plane is masked to zero. The
    // remaining two masks complement each other, and each sample ends up in exactly one plane.
    const __m256i mb = blueRow ? blueCols : zero;
    const __m256i mg = blueRow ? otherCols : blueCols;
    const __m256i mr = blueRow ? zero : otherCols;
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i v = load32(s + x);
        simd::storeBgr32(d + 3 * x, _mm256_and_si256(v, mb), _mm256_and_si256(v, mg), _mm256_and_si256(v, mr));
    }
    // The caller hands this count to mosaicRowPlain as its first column; for w = 70 it is 64.
    return x;
}

// Coring of one Haar difference.
inline int core(int d, int t)
{
    // Differences up to t count as noise and become 0, and larger ones shrink by t, so there is no
    // jump at the threshold. With t = 4, a difference of 3 gives 0, 10 gives 6 and -10 gives -6.
    const int m = std::abs(d);
    if (m <= t)
        return 0;
    return d < 0 ? -(m - t) : m - t;
}

// s is the plain sum of the four samples. q[i] is four times sample i after coring, kept unscaled
// so that the callers round only once.
struct Haar {
    int s, q[4];
};

inline Haar haar(const uint8_t* s, int t)
{
    // The sum is not cored, so the mean of the four samples survives. With t = 0 each q[i] is
    // exactly 4 * s[i]. Samples 10, 20, 30, 40 with t = 5 give a sum of 100, cored differences
    // -15, -35 and 0, and q = 50, 80, 120, 150, all drawn toward the mean.
    const int sum = s[0] + s[1] + s[2] + s[3];
    const int d1 = core(s[0] - s[1] + s[2] - s[3], t);
    const int d2 = core(s[0] + s[1] - s[2] - s[3], t);
    const int d3 = core(s[0] - s[1] - s[2] + s[3], t);
    return {sum, {sum + d1 + d2 + d3, sum - d1 + d2 - d3, sum + d1 - d2 - d3, sum - d1 - d2 + d3}};
}

} // namespace

void BayerToRgb24Replicate(const uint8_t* raw, uint8_t* dst, int w, int h, int p)
{
    if (!validFrame(raw, dst, w, h))
        return;
    // The phase is folded before either path is taken, so both see only 0 to 3 and agree for
    // unusual values. The raw rows are read as packed, w bytes each.
    if (haveAvx2())
        replicateRowsAvx2(raw, dst, w, h, replicationPhase(p));
    else
        replicateRows(raw, dst, w, replicationPhase(p), 0, h);
}

void BayerToRgb24ReplicateAlt(const uint8_t* raw, uint8_t* dst, int w, int h, int p)
{
    BayerToRgb24Replicate(raw, dst, w, h, p);
}

void BayerToRgb24ReplicateMmx(const uint8_t* raw, uint8_t* dst, int w, int h, int p)
{
    if (!validFrame(raw, dst, w, h))
        return;
    // Both branches give the same pixels, since BayerToRgb24Replicate makes its own choice between
    // the plain and the AVX2 loop.
    if (rowFill(w) != 0 || !haveAvx2())
        BayerToRgb24Replicate(raw, dst, w, h, p);
    else
        replicateRowsAvx2(raw, dst, w, h, replicationPhase(p));
}

void BayerToRgb24Mosaic(const uint8_t* raw, uint8_t* dst, int w, int h, int p)
{
    if (!validFrame(raw, dst, w, h))
        return;
    const int phase = replicationPhase(p);
    const size_t stride = static_cast<size_t>(filledStride(w));
    const bool wide = haveAvx2();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = raw + at(y, static_cast<size_t>(w));
        uint8_t* d = dst + at(y, stride);
        // The vector part reports how many pixels it wrote and the plain part continues from
        // there. Odd last rows and columns are filled too, unlike in cell replication.
        mosaicRowPlain(s, d, wide ? mosaicRowAvx2(s, d, w, y, phase) : 0, w, y, phase);
    }
}

void BayerToRgb24Bilinear(const uint8_t* raw, uint8_t* dst, int w, int h, int rp, int cp)
{
    if (validFrame(raw, dst, w, h))
        bilinearRaw(raw, static_cast<size_t>(w), dst, filledStride(w), w, h, rp, cp);
}

// The caller picks the output stride, and a negative one gives a bottom-up image. Its magnitude
// must be at least 3 * w, or rows would overwrite each other.
void BayerToRgb24BilinearRows(const uint8_t* raw, uint8_t* dst, std::ptrdiff_t dstStride, int w, int h, int rp,
                              int cp)
{
    if (validFrame(raw, dst, w, h))
        bilinearRaw(raw, static_cast<size_t>(w), dst, dstStride, w, h, rp, cp);
}

void BayerToRgb24BilinearFilled(const uint8_t* raw, uint8_t* dst, int w, int h, int rp, int cp)
{
    // Here the raw rows are padded as well: each one starts w + rowFill(w) bytes after the one
    // before.
    if (validFrame(raw, dst, w, h))
        bilinearRaw(raw, static_cast<size_t>(w + rowFill(w)), dst, filledStride(w), w, h, rp, cp);
}

void MosaicToRgb24Bilinear(const uint8_t* src, uint8_t* dst, int w, int h, int rp, int cp)
{
    if (!validFrame(src, dst, w, h))
        return;
    const size_t stride = static_cast<size_t>(filledStride(w));
    // src and dst must be different buffers. Each pixel reads the row above and the pixel to its
    // left, which would already hold output.
    bilinearScalar(MosaicImage{src, stride}, dst, filledStride(w), w, h, rp, cp);
}

void MosaicToRgb24BilinearPacked(const uint8_t* src, uint8_t* dst, int w, int h, int rp, int cp)
{
    if (!validFrame(src, dst, w, h))
        return;
    const size_t stride = static_cast<size_t>(packedStride(w));
    bilinearScalar(MosaicImage{src, stride}, dst, packedStride(w), w, h, rp, cp);
}

void Rgb24ToGreyMosaic(const uint8_t* src, uint8_t* dst, int w, int h, int rp, int cp)
{
    if (!validFrame(src, dst, w, h))
        return;
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + at(y, stride);
        uint8_t* d = dst + at(y, stride);
        const bool blueRow = (y % 2) == rp;
        for (int x = 0; x < w; ++x) {
            const bool blueCol = (x % 2) == cp;
            // A site that matches both parities is B, one that matches neither is R, and one that
            // matches just one is G. With rp = cp = 0 the top-left cell reads B G / G R.
            const int ch = (blueRow && blueCol) ? kBlue : (!blueRow && !blueCol) ? kRed : kGreen;
            // The value is read before the three bytes are written and no neighbour is used, so
            // src and dst may be the same buffer.
            const uint8_t v = s[3 * x + ch];
            d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = v;
        }
    }
}

int DirectionalAverage(int a, int b, int c, int d)
{
    // Each pair lies on one line through the pixel, and the pair that differs less runs along an
    // edge rather than across it. If the two differences are at least 10 apart, only the calmer
    // pair is averaged. For 100, 104, 50, 90 they are 4 and 40, giving 102; for 100, 104, 90, 102
    // they are 4 and 12, so all four count, giving 99.
    const int dh = std::abs(a - b);
    const int dv = std::abs(c - d);
    if (std::abs(dh - dv) >= 10)
        return dh < dv ? (a + b) >> 1 : (c + d) >> 1;
    return (a + b + c + d) >> 2;
}

void MosaicToRgb24EdgeDirected(const uint8_t* src, uint8_t* dst, int w, int h, int rp, int cp)
{
    if (!validFrame(src, dst, w, h))
        return;
    const MosaicImage s{src, static_cast<size_t>(packedStride(w))};
    forEachSite(dst, static_cast<size_t>(packedStride(w)), w, h, rp, cp, [&](const Site& p, uint8_t* d) {
        auto across = [&](int ch) {
            // The pairs are the two diagonals, so B or R at the opposite site is averaged along
            // the smoother diagonal.
            return DirectionalAverage(s(p.xr, p.yd, ch), s(p.xl, p.yu, ch), s(p.xr, p.yu, ch), s(p.xl, p.yd, ch));
        };
        auto green = [&] {
            return DirectionalAverage(s(p.xr, p.y, kGreen), s(p.xl, p.y, kGreen), s(p.x, p.yd, kGreen),
                                      s(p.x, p.yu, kGreen));
        };
        // Only B and R sites make a directional choice. A G site has just two direct neighbours of
        // each missing colour, so a plain average is used there.
        if (p.blueRow && p.blueCol)
            put(d, s(p.x, p.y, kBlue), green(), across(kRed));
        else if (!p.blueRow && !p.blueCol)
            put(d, across(kBlue), green(), s(p.x, p.y, kRed));
        else if (p.blueRow)
            put(d, (s(p.xl, p.y, kBlue) + s(p.xr, p.y, kBlue)) >> 1, s(p.x, p.y, kGreen),
                (s(p.x, p.yu, kRed) + s(p.x, p.yd, kRed)) >> 1);
        else
            put(d, (s(p.x, p.yu, kBlue) + s(p.x, p.yd, kBlue)) >> 1, s(p.x, p.y, kGreen),
                (s(p.xl, p.y, kRed) + s(p.xr, p.y, kRed)) >> 1);
    });
}

void BayerToRgb24Nearest(const uint8_t* raw, uint8_t* dst, int w, int h, int rp, int cp)
{
    if (!validFrame(raw, dst, w, h))
        return;
    // The raw rows are taken as padded by rowFill(w), unlike in the replication functions, which
    // read them packed.
    const RawPlane s{raw, static_cast<size_t>(w + rowFill(w))};
    const size_t stride = static_cast<size_t>(filledStride(w));
    // nearestAvx2 knows only parities 0 and 1. Other values take the plain path, where they match
    // no row or column.
    if (haveAvx2() && (rp == 0 || rp == 1) && (cp == 0 || cp == 1)) {
        nearestAvx2(s, dst, stride, w, h, rp, cp);
        return;
    }
    forEachSite(dst, stride, w, h, rp, cp, [&](const Site& p, uint8_t* d) { nearestPixel(s, p, d); });
}

void GreyToRgb24(const uint8_t* raw, uint8_t* dst, int w, int h)
{
    if (!validFrame(raw, dst, w, h))
        return;
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = raw + at(y, static_cast<size_t>(w));
        uint8_t* d = dst + at(y, stride);
        for (int x = 0; x < w; ++x, d += 3)
            d[0] = d[1] = d[2] = s[x];
    }
}

void GreyToRgb24Indexed(const uint8_t* raw, uint8_t* dst, int w, int h)
{
    if (!validFrame(raw, dst, w, h))
        return;
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = raw[at(y, static_cast<size_t>(w)) + static_cast<size_t>(x)];
            const size_t i = at(y, stride) + 3 * static_cast<size_t>(x);
            dst[i] = dst[i + 1] = dst[i + 2] = v;
        }
}

void RawCellsToGreyRgb24(const uint8_t* raw, uint8_t* dst, int w, int h)
{
    if (!validFrame(raw, dst, w, h))
        return;
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; y += 2) {
        // A last odd row or column is converted alone.
        const int rows = std::min(2, h - y);
        for (int x = 0; x < w; x += 2) {
            const int cols = std::min(2, w - x);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const uint8_t v = raw[at(y + r, static_cast<size_t>(w)) + static_cast<size_t>(x + c)];
                    uint8_t* d = dst + at(y + r, stride) + 3 * static_cast<size_t>(x + c);
                    d[0] = d[1] = d[2] = v;
                }
        }
    }
}

void GreyToRgb24Mmx(const uint8_t* raw, uint8_t* dst, int w, int h)
{
    if (!validFrame(raw, dst, w, h))
        return;
    // Padded rows or a processor without AVX2 take the cell loop, which produces the same grey
    // values as greyRowAvx2.
    if (rowFill(w) != 0 || !haveAvx2()) {
        RawCellsToGreyRgb24(raw, dst, w, h);
        return;
    }
    const size_t stride = static_cast<size_t>(filledStride(w));
    for (int y = 0; y < h; ++y)
        greyRowAvx2(raw + at(y, static_cast<size_t>(w)), dst + at(y, stride), w);
}

int HaarCoringInterpolate(const uint8_t* s, int threshold, int k)
{
    // Each case doubles one corner of the 2x2 set, adds its two direct neighbours and leaves out
    // the opposite corner. The weights total 4 and q is already scaled by 4, hence the shift by 4.
    // Samples 10, 20, 30, 40 with threshold 0 and k = 1 give (80 + 320 + 120) >> 4 = 32.
    const Haar hr = haar(s, threshold);
    const int* q = hr.q;
    switch (k) {
    case 1: return (q[1] + 2 * q[3] + q[2]) >> 4;
    case 2: return (q[0] + 2 * q[2] + q[3]) >> 4;
    case 3: return (q[1] + 2 * q[0] + q[2]) >> 4;
    case 4: return (q[0] + 2 * q[1] + q[3]) >> 4;
    default: return 0;
    }
}

void HaarCoringSample(const uint8_t* s, int threshold, int k, int& outValue, int& outDetail)
{
    static constexpr int kPick[4] = {3, 2, 0, 1}; // k = 7, 8, 9, 10
    // A k outside 7 to 10 leaves both outputs untouched, so callers should initialise them.
    if (k < 7 || k > 10)
        return;
    const Haar hr = haar(s, threshold);
    const int q = hr.q[kPick[k - 7]];
    outValue = q >> 2;
    // The detail is four times the distance of the cored sample from the mean of its set. With q =
    // 150 and a sum of 100 the value is 37 and the detail 50.
    outDetail = q - hr.s;
}

void DemosaicHaarCoring(const uint8_t* raw, uint8_t* dst, int w, int h, int a, int b, int c, int d, int e, int f)
{
    if (!validFrame(raw, dst, w, h))
        return;
    a &= 0xFF, b &= 0xFF, d &= 0xFF, e &= 0xFF;
    // Only the low byte of a * c counts; unsigned keeps the product defined for any 32-bit c.
    const unsigned product = static_cast<unsigned>(a) * static_cast<unsigned>(c);
    // For a = 10, c = 30 and b = 5 the sum is 305, and its low byte gives a threshold of 49.
    const int threshold = static_cast<int>((product + static_cast<unsigned>(b)) & 0xFFu);
    int gain;
    if (a >= 16) {
        gain = e >> 4;
    } else {
        const int dh = d >> 4, dl = d & 15, eh = e >> 4, el = e & 15;
        // Each half-byte of the gain runs linearly from d at a = 1 to e at a = 16. With dh = 2, eh
        // = 7 and a = 7 this gives (35 + 32 - 7) / 15 = 4.
        const int gh = ((eh - dh) * a + 16 * dh - eh) / 15;
        const int gl = ((el - dl) * a + 16 * dl - el) / 15;
        gain = (16 * gh + gl) & 0xFF;
    }
    // Keeping five bits limits the shift to 0 to 31, so the shifts of 64-bit values below stay
    // defined.
    const int shift = f & 31;
    const size_t rawStride = static_cast<size_t>(w);
    const size_t dstStride = static_cast<size_t>(packedStride(w));
    // y counts from the bottom. The samples used span columns x - 1 to x + 2 and rows row - 2 to
    // row + 1, so the bounds keep them inside the image. The top two rows, the bottom row, the
    // first column and the last two columns are not written, and a frame under 4 in either
    // direction yields nothing.
    for (int y = 1; y <= h - 3; ++y) {
        const int row = h - 1 - y;
        for (int x = 1; x <= w - 3; ++x) {
            auto s = [&](int dx, int dr) { return raw[at(row + dr, rawStride) + static_cast<size_t>(x + dx)]; };
            // Samples two apart share a Bayer colour, so each set holds one colour only. The order
            // is lower left, lower right, upper left, upper right, which the k values below depend
            // on.
            const uint8_t setE[4] = {s(0, 0), s(2, 0), s(0, -2), s(2, -2)};
            const uint8_t setH[4] = {s(-1, 0), s(1, 0), s(-1, -2), s(1, -2)};
            const uint8_t setV[4] = {s(0, 1), s(2, 1), s(0, -1), s(2, -1)};
            const uint8_t setX[4] = {s(-1, 1), s(1, 1), s(-1, -1), s(1, -1)};
            struct Pick {
                const uint8_t* set;
                int k;
            };
            Pick g1, g2, red, blue;
            // The picks address the 2x2 block made of this pixel, its right neighbour and the two
            // above them. Its two G samples are read directly, and R and B are weighted toward
            // their sample in the block, so the output stands for the block's centre. The parities
            // tell which corner holds which colour; for even h, B lies on even rows and columns.
            const bool yOdd = y & 1, xOdd = x & 1;
            if (yOdd && !xOdd)
                g1 = {setH, 10}, g2 = {setV, 8}, red = {setX, 1}, blue = {setE, 3};
            else if (yOdd)
                g1 = {setE, 9}, g2 = {setX, 7}, red = {setV, 2}, blue = {setH, 4};
            else if (!xOdd)
                g1 = {setE, 9}, g2 = {setX, 7}, red = {setH, 4}, blue = {setV, 2};
            else
                g1 = {setH, 10}, g2 = {setV, 8}, red = {setE, 3}, blue = {setX, 1};
            int gv1 = 0, e1 = 0, gv2 = 0, e2 = 0;
            HaarCoringSample(g1.set, threshold, g1.k, gv1, e1);
            HaarCoringSample(g2.set, threshold, g2.k, gv2, e2);
            const int r = HaarCoringInterpolate(red.set, threshold, red.k);
            const int bl = HaarCoringInterpolate(blue.set, threshold, blue.k);
            // Products reach beyond 32 bits for large details and gains.
            long long t = e1 + e2;
            const long long mag = t < 0 ? -t : t;
            // Small details are boosted quadratically and large ones linearly, and both formulas
            // meet at a magnitude of 2^shift. With shift 6 and gain 16, t = 32 becomes 256 and
            // then 2 after the final shift, where the linear rule would give 4; t = 100 becomes
            // 1600 and then 12.
            if (mag > (1LL << shift))
                t = t * gain;
            else
                t = (t * mag * gain) >> shift;
            t >>= 7;
            const int green = clampByte((gv1 + gv2) >> 1);
            uint8_t* o = dst + at(row, dstStride) + 3 * static_cast<size_t>(x);
            // The same t goes to B, G and R, so sharpening shifts brightness and not the
            // differences between colours, apart from clamping. The clamp to -1..256 comes before
            // the cast to int so that a huge t cannot wrap, and clampByte then brings the value to
            // 0 or 255.
            o[0] = clampByte(static_cast<int>(std::clamp<long long>(bl + t, -1, 256)));
            o[1] = clampByte(static_cast<int>(std::clamp<long long>(green + t, -1, 256)));
            o[2] = clampByte(static_cast<int>(std::clamp<long long>(r + t, -1, 256)));
        }
    }
}

} // namespace imgproc
