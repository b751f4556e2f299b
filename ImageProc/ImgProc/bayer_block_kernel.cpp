// Bayer block kernel: demosaic at half-pixel positions with a cored Laplacian sharpening of luminance.
//
// The row work is written as straight loops over columns so that the compiler turns it into lane
// operations; it is compiled for baseline x86-64 and for AVX2 and chosen at run time, with the same
// results.
#include "ImageProc/ImgProc/bayer_block_kernel.h"

#include <cstring>
#include <vector>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/simd_avx2.h"

#define ZT_INLINE [[gnu::always_inline]] inline

namespace imgproc {

namespace {

int g_gain = 0;
int g_threshold = 0;

// Value minimum and maximum (the reference-returning std forms keep loops from being vectorised).
ZT_INLINE int mn(int a, int b) { return a < b ? a : b; }
ZT_INLINE int mx(int a, int b) { return a > b ? a : b; }
ZT_INLINE std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(mn(mx(v, 0), 255)); }

// Raster rows out of the cell-ordered frame; rows h and h + 1 stand for rows h - 2 and h - 1. Each row
// keeps its samples as 16-bit values.
class CellFrame {
public:
    CellFrame(const std::uint8_t* src, int w, int h) : src_(src), w_(w), h_(h), rows_(4 * static_cast<std::size_t>(w))
    {
        for (int& i : index_)
            i = -1;
    }

    const std::int16_t* row(int y)
    {
        if (y >= h_)
            y -= 2;
        std::int16_t* buf = rows_.data() + static_cast<std::size_t>(y & 3) * w_;
        if (index_[y & 3] != y) {
            const std::uint8_t* cells = src_ + static_cast<std::size_t>(y >> 1) * 2 * w_;
            // Cell bytes: bottom-left, top-left, top-right, bottom-right.
            const int left = (y & 1) ? 0 : 1;
            const int right = (y & 1) ? 3 : 2;
            for (int c = 0; c < w_ / 2; ++c) {
                buf[2 * c] = cells[4 * c + left];
                buf[2 * c + 1] = cells[4 * c + right];
            }
            index_[y & 3] = y;
        }
        return buf;
    }

private:
    const std::uint8_t* src_;
    int w_, h_;
    std::vector<std::int16_t> rows_;
    int index_[4];
};

// Luminance and colour differences of one window row, and the working rows that make them.
struct RowWork {
    std::vector<std::int16_t> redAtBlue, blueAtRed, b, g, r;
    explicit RowWork(int w) : redAtBlue(w / 2), blueAtRed(w / 2), b(w), g(w), r(w) {}
};

struct WindowRow {
    std::vector<std::int16_t> y, u, v;
    explicit WindowRow(int w) : y(w), u(w), v(w) {}
};

// Estimates: redAtBlue[i] for the blue at column 2i, blueAtRed[i] for the red at column 2i + 1.
ZT_INLINE void estimates(const std::int16_t* __restrict aboveBlue, const std::int16_t* __restrict belowBlue,
                         const std::int16_t* __restrict aboveRed, const std::int16_t* __restrict belowRed, bool topRow,
                         int w, std::int16_t* __restrict redAtBlue, std::int16_t* __restrict blueAtRed)
{
    const int half = w / 2;
    if (topRow) {
        for (int i = 0; i < half; ++i)
            redAtBlue[i] = belowBlue[2 * i + 1];
    } else {
        redAtBlue[0] = static_cast<std::int16_t>((aboveBlue[1] + belowBlue[1]) >> 1);
        for (int i = 1; i < half; ++i)
            redAtBlue[i] = static_cast<std::int16_t>(
                (aboveBlue[2 * i - 1] + aboveBlue[2 * i + 1] + belowBlue[2 * i - 1] + belowBlue[2 * i + 1]) >> 2);
    }
    // Blue column w is column w - 2.
    for (int i = 0; i < half - 1; ++i)
        blueAtRed[i] = static_cast<std::int16_t>(
            (aboveRed[2 * i] + aboveRed[2 * i + 2] + belowRed[2 * i] + belowRed[2 * i + 2]) >> 2);
    blueAtRed[half - 1] = static_cast<std::int16_t>(
        (aboveRed[w - 2] + aboveRed[w - 2] + belowRed[w - 2] + belowRed[w - 2]) >> 2);
}

ZT_INLINE void windowRowBody(CellFrame& frame, int w, int wy, WindowRow& out, RowWork& work)
{
    const int yb = (wy & 1) ? wy + 1 : wy; // blue row of the window
    const int yr = (wy & 1) ? wy : wy + 1; // red row of the window
    const std::int16_t* __restrict blue = frame.row(yb);
    const std::int16_t* __restrict red = frame.row(yr);
    const std::int16_t* aboveBlue = yb == 0 ? blue : frame.row(yb - 1);
    const std::int16_t* belowBlue = frame.row(yb + 1);
    const std::int16_t* aboveRed = frame.row(yr - 1);
    const std::int16_t* belowRed = frame.row(yr + 1);
    std::int16_t* __restrict redAtBlue = work.redAtBlue.data();
    std::int16_t* __restrict blueAtRed = work.blueAtRed.data();
    estimates(aboveBlue, belowBlue, aboveRed, belowRed, yb == 0, w, redAtBlue, blueAtRed);

    std::int16_t* __restrict b = work.b.data();
    std::int16_t* __restrict g = work.g.data();
    std::int16_t* __restrict r = work.r.data();
    const int half = w / 2;
    // Even windows: blue at x, red at x + 1. Odd windows: red at x, blue at x + 1.
    for (int i = 0; i < half; ++i) {
        b[2 * i] = static_cast<std::int16_t>(blue[2 * i] + blueAtRed[i]);
        r[2 * i] = static_cast<std::int16_t>(red[2 * i + 1] + redAtBlue[i]);
        g[2 * i] = static_cast<std::int16_t>(blue[2 * i + 1] + red[2 * i]);
    }
    for (int i = 0; i < half - 1; ++i) {
        b[2 * i + 1] = static_cast<std::int16_t>(blue[2 * i + 2] + blueAtRed[i]);
        r[2 * i + 1] = static_cast<std::int16_t>(red[2 * i + 1] + redAtBlue[i + 1]);
        g[2 * i + 1] = static_cast<std::int16_t>(blue[2 * i + 1] + red[2 * i + 2]);
    }
    // Right edge: blue column w is column w - 2; green (w, odd row) is (w - 1, the even row above).
    {
        const int x = w - 1;
        b[x] = static_cast<std::int16_t>(blue[w - 2] + blueAtRed[half - 1]);
        if ((wy & 1) == 0) {
            r[x] = static_cast<std::int16_t>(red[x] + redAtBlue[half - 1]);
            g[x] = static_cast<std::int16_t>(blue[x] + blue[w - 1]);
        } else {
            r[x] = static_cast<std::int16_t>(red[x] + ((frame.row(yb - 1)[w - 1] + frame.row(yb + 1)[w - 1]) >> 1));
            g[x] = static_cast<std::int16_t>(frame.row(yr - 1)[w - 1] + blue[x]);
        }
    }
    // Each term is floored on its own (high halves of 16-bit products).
    std::int16_t* __restrict yo = out.y.data();
    std::int16_t* __restrict uo = out.u.data();
    std::int16_t* __restrict vo = out.v.data();
    for (int x = 0; x < w; ++x) {
        const int bb = b[x], gg = g[x], rr = r[x];
        yo[x] = static_cast<std::int16_t>(((934 * bb) >> 14) + ((4808 * gg) >> 14) + ((2449 * rr) >> 14));
        uo[x] = static_cast<std::int16_t>(((7258 * bb) >> 14) + ((-4808 * gg) >> 14) + ((-2449 * rr) >> 14));
        vo[x] = static_cast<std::int16_t>(((-934 * bb) >> 14) + ((-4808 * gg) >> 14) + ((5742 * rr) >> 14));
    }
}

ZT_INLINE int sharpened(int y, int s, int gain, int threshold)
{
    const int h = 9 * y - s;
    int c = 0;
    c = h < -threshold ? h + threshold : c;
    c = h > threshold ? h - threshold : c;
    return y + ((gain * c) >> 3);
}

ZT_INLINE void sharpenBody(const WindowRow& above, const WindowRow& centre, const WindowRow& below, int w, int gain,
                           int threshold, std::int16_t* __restrict sharp)
{
    const std::int16_t* __restrict a = above.y.data();
    const std::int16_t* __restrict c = centre.y.data();
    const std::int16_t* __restrict b = below.y.data();
    auto column = [&](int x) { return a[x] + c[x] + b[x]; };
    // Columns -1 and w repeat columns 0 and w - 1.
    sharp[0] = static_cast<std::int16_t>(sharpened(c[0], 2 * column(0) + column(mn(1, w - 1)), gain, threshold));
    for (int x = 1; x < w - 1; ++x)
        sharp[x] = static_cast<std::int16_t>(sharpened(c[x], column(x - 1) + column(x) + column(x + 1), gain, threshold));
    if (w > 1)
        sharp[w - 1] = static_cast<std::int16_t>(sharpened(c[w - 1], column(w - 2) + 2 * column(w - 1), gain, threshold));
}

ZT_INLINE void writeBody(const WindowRow& row, const std::int16_t* __restrict sharp, int w, bool yuyv,
                         std::uint8_t* __restrict out)
{
    const std::int16_t* __restrict u = row.u.data();
    const std::int16_t* __restrict v = row.v.data();
    if (!yuyv) {
        for (int x = 0; x < w; ++x) {
            const int y = sharp[x], uu = u[x], vv = v[x];
            out[3 * x] = clampByte(uu + y);
            out[3 * x + 1] = clampByte((64 * y - 12 * uu - 32 * vv) >> 6);
            out[3 * x + 2] = clampByte(vv + y);
        }
        return;
    }
    for (int x = 0; x < w; x += 2) {
        out[2 * x] = clampByte(sharp[x]);
        out[2 * x + 1] = clampByte(((u[x] + u[x + 1]) >> 1) + 128);
        out[2 * x + 2] = clampByte(sharp[x + 1]);
        out[2 * x + 3] = clampByte(((v[x] + v[x + 1]) >> 1) + 128);
    }
}

// The whole frame: window rows run one ahead of the output so that each output row sees the row below.
ZT_INLINE void frameBody(int w, int h, const std::uint8_t* source, std::uint8_t* destination, bool yuyv)
{
    CellFrame frame(source, w, h);
    RowWork work(w);
    WindowRow rows[3] = {WindowRow(w), WindowRow(w), WindowRow(w)};
    std::vector<std::int16_t> sharp(w);
    const std::size_t stride = static_cast<std::size_t>(w) * (yuyv ? 2 : 3);
    auto outRow = [&](int y) { return destination + y * stride; };

    windowRowBody(frame, w, 0, rows[0], work);
    windowRowBody(frame, w, 1, rows[1], work);
    std::memcpy(sharp.data(), rows[0].y.data(), sizeof(std::int16_t) * w); // row 0 is not sharpened
    writeBody(rows[0], sharp.data(), w, yuyv, outRow(0));
    for (int y = 1; y <= h - 2; ++y) {
        windowRowBody(frame, w, y + 1, rows[(y + 1) % 3], work);
        const WindowRow& centre = rows[y % 3];
        sharpenBody(rows[(y + 2) % 3], centre, rows[(y + 1) % 3], w, g_gain, g_threshold, sharp.data());
        writeBody(centre, sharp.data(), w, yuyv, outRow(y));
    }
    std::memcpy(outRow(h - 1), outRow(h - 2), stride);
}

void framePlain(int w, int h, const std::uint8_t* source, std::uint8_t* destination, bool yuyv)
{
    frameBody(w, h, source, destination, yuyv);
}

ZT_AVX2 void frameAvx2(int w, int h, const std::uint8_t* source, std::uint8_t* destination, bool yuyv)
{
    frameBody(w, h, source, destination, yuyv);
}

// The wide form (B, G, R output): rows of the cell-ordered frame come out as two planes, the left
// and the right sample of every cell, so that the estimates and the window sums of sixteen cells (32
// columns) are plain lane operations; the window row is then computed, sharpened and written in
// 16-bit lanes. Columns whose neighbours fall outside the row (the first cell, the last cell and
// the last column) take the plain formulas.
namespace wide {

using V = __m256i;
using namespace simd::lanes16;

// One raster row as its left (even column) and right (odd column) samples.
struct RowPlanes {
    const std::int16_t* even;
    const std::int16_t* odd;
    int at(int x) const { return (x & 1) ? odd[x >> 1] : even[x >> 1]; }
};

class CellPlanes {
public:
    CellPlanes(const std::uint8_t* src, int w, int h)
        : src_(src), w_(w), h_(h), half_(w / 2), planes_(8 * static_cast<std::size_t>(half_))
    {
        for (int& i : index_)
            i = -1;
    }

    ZT_AVX2 RowPlanes row(int y)
    {
        if (y >= h_)
            y -= 2;
        std::int16_t* even = planes_.data() + static_cast<std::size_t>(y & 3) * 2 * half_;
        std::int16_t* odd = even + half_;
        if (index_[y & 3] != y) {
            const std::uint8_t* cells = src_ + static_cast<std::size_t>(y >> 1) * 2 * w_;
            // Cell bytes: bottom-left, top-left, top-right, bottom-right.
            const int left = (y & 1) ? 0 : 1;
            const int right = (y & 1) ? 3 : 2;
            const V pick = _mm256_setr_epi8(left, 4 + left, 8 + left, 12 + left, right, 4 + right, 8 + right,
                                            12 + right, -1, -1, -1, -1, -1, -1, -1, -1, left, 4 + left, 8 + left,
                                            12 + left, right, 4 + right, 8 + right, 12 + right, -1, -1, -1, -1, -1,
                                            -1, -1, -1);
            int c = 0;
            for (; c + 16 <= half_; c += 16) {
                // Sixteen cells: each lane gathers the left samples of its four cells, then the right ones.
                const V a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const V*>(cells + 4 * c)), pick);
                const V b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const V*>(cells + 4 * c + 32)), pick);
                // 32-bit groups: a0 = left 0-3, a1 = right 0-3, a4 = left 4-7, a5 = right 4-7 (likewise b).
                const V ab = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(a, b), _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
                store(even + c, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ab)));
                store(odd + c, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ab, 1)));
            }
            for (; c < half_; ++c) {
                even[c] = cells[4 * c + left];
                odd[c] = cells[4 * c + right];
            }
            index_[y & 3] = y;
        }
        return {even, odd};
    }

private:
    const std::uint8_t* src_;
    int w_, h_, half_;
    std::vector<std::int16_t> planes_;
    int index_[4];
};

ZT_AVX2 inline V avg4(V a, V b, V c, V d)
{
    return _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d)), 2);
}

// Each term floored on its own: (k x v) >> 14 is the high half of v times 4k.
ZT_AVX2 inline V weighted(V b, V g, V r, int kb, int kg, int kr)
{
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(b, set(4 * kb)), _mm256_mulhi_epi16(g, set(4 * kg))),
                            _mm256_mulhi_epi16(r, set(4 * kr)));
}

// Sixteen lanes of even columns and sixteen of odd ones, stored as 32 columns from x.
ZT_AVX2 inline void storeColumns(std::int16_t* p, V even, V odd)
{
    const V lo = _mm256_unpacklo_epi16(even, odd), hi = _mm256_unpackhi_epi16(even, odd);
    store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    store(p + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
}

ZT_AVX2 inline void yuvColumns(V b, V g, V r, V& y, V& u, V& v)
{
    y = weighted(b, g, r, 934, 4808, 2449);
    u = weighted(b, g, r, 7258, -4808, -2449);
    v = weighted(b, g, r, -934, -4808, 5742);
}

// Window row wy: blue row yb and red row yr; the plain per-column formulas for the edges.
ZT_AVX2 void windowRow(CellPlanes& frame, int w, int wy, WindowRow& out)
{
    const int half = w / 2;
    const int yb = (wy & 1) ? wy + 1 : wy;
    const int yr = (wy & 1) ? wy : wy + 1;
    const RowPlanes blue = frame.row(yb), red = frame.row(yr);
    const RowPlanes aboveBlue = yb == 0 ? blue : frame.row(yb - 1);
    const RowPlanes belowBlue = frame.row(yb + 1);
    const RowPlanes aboveRed = frame.row(yr - 1), belowRed = frame.row(yr + 1);
    const bool topRow = yb == 0;
    auto redAtBlue = [&](int i) {
        if (topRow)
            return static_cast<int>(belowBlue.odd[i]);
        if (i == 0)
            return (aboveBlue.odd[0] + belowBlue.odd[0]) >> 1;
        return (aboveBlue.odd[i - 1] + aboveBlue.odd[i] + belowBlue.odd[i - 1] + belowBlue.odd[i]) >> 2;
    };
    auto blueAtRed = [&](int i) {
        if (i == half - 1)
            return (2 * aboveRed.even[i] + 2 * belowRed.even[i]) >> 2;
        return (aboveRed.even[i] + aboveRed.even[i + 1] + belowRed.even[i] + belowRed.even[i + 1]) >> 2;
    };
    auto column = [&](int x) {
        const int i = x >> 1;
        int b, g, r;
        if (x == w - 1) {
            b = blue.even[half - 1] + blueAtRed(half - 1);
            if ((wy & 1) == 0) {
                r = red.odd[half - 1] + redAtBlue(half - 1);
                g = blue.odd[half - 1] + blue.odd[half - 1];
            } else {
                r = red.odd[half - 1] + ((frame.row(yb - 1).odd[half - 1] + frame.row(yb + 1).odd[half - 1]) >> 1);
                g = frame.row(yr - 1).odd[half - 1] + blue.odd[half - 1];
            }
        } else if ((x & 1) == 0) {
            b = blue.even[i] + blueAtRed(i);
            r = red.odd[i] + redAtBlue(i);
            g = blue.odd[i] + red.even[i];
        } else {
            b = blue.even[i + 1] + blueAtRed(i);
            r = red.odd[i] + redAtBlue(i + 1);
            g = blue.odd[i] + red.even[i + 1];
        }
        out.y[x] = static_cast<std::int16_t>(((934 * b) >> 14) + ((4808 * g) >> 14) + ((2449 * r) >> 14));
        out.u[x] = static_cast<std::int16_t>(((7258 * b) >> 14) + ((-4808 * g) >> 14) + ((-2449 * r) >> 14));
        out.v[x] = static_cast<std::int16_t>(((-934 * b) >> 14) + ((-4808 * g) >> 14) + ((5742 * r) >> 14));
    };
    column(0);
    column(1);
    // Cells 1 .. half - 2 have both neighbours.
    int i = 1;
    for (; i + 16 <= half - 1; i += 16) {
        const V be = load(blue.even + i), be1 = load(blue.even + i + 1), bo = load(blue.odd + i);
        const V re = load(red.even + i), re1 = load(red.even + i + 1), ro = load(red.odd + i);
        V rabEven, rabOdd;
        if (topRow) {
            rabEven = load(belowBlue.odd + i);
            rabOdd = load(belowBlue.odd + i + 1);
        } else {
            const V ab = load(aboveBlue.odd + i), bb = load(belowBlue.odd + i);
            rabEven = avg4(load(aboveBlue.odd + i - 1), ab, load(belowBlue.odd + i - 1), bb);
            rabOdd = avg4(ab, load(aboveBlue.odd + i + 1), bb, load(belowBlue.odd + i + 1));
        }
        const V bar = avg4(load(aboveRed.even + i), load(aboveRed.even + i + 1), load(belowRed.even + i),
                           load(belowRed.even + i + 1));
        V ye, ue, ve, yo, uo, vo;
        yuvColumns(_mm256_add_epi16(be, bar), _mm256_add_epi16(bo, re), _mm256_add_epi16(ro, rabEven), ye, ue, ve);
        yuvColumns(_mm256_add_epi16(be1, bar), _mm256_add_epi16(bo, re1), _mm256_add_epi16(ro, rabOdd), yo, uo, vo);
        storeColumns(out.y.data() + 2 * i, ye, yo);
        storeColumns(out.u.data() + 2 * i, ue, uo);
        storeColumns(out.v.data() + 2 * i, ve, vo);
    }
    for (int x = 2 * i; x < w; ++x)
        column(x);
}

ZT_AVX2 inline V columnSum(const std::int16_t* a, const std::int16_t* c, const std::int16_t* b, int x)
{
    return _mm256_add_epi16(_mm256_add_epi16(load(a + x), load(c + x)), load(b + x));
}

ZT_AVX2 void sharpenRow(const WindowRow& above, const WindowRow& centre, const WindowRow& below, int w, int gain,
                        int threshold, std::int16_t* sharp)
{
    const std::int16_t* a = above.y.data();
    const std::int16_t* c = centre.y.data();
    const std::int16_t* b = below.y.data();
    auto column = [&](int x) { return a[x] + c[x] + b[x]; };
    sharp[0] = static_cast<std::int16_t>(sharpened(c[0], 2 * column(0) + column(mn(1, w - 1)), gain, threshold));
    const V thr = set(threshold), negThr = set(-threshold), g = set(gain), nine = set(9);
    int x = 1;
    for (; x + 16 <= w - 1; x += 16) {
        const V s = _mm256_add_epi16(_mm256_add_epi16(columnSum(a, c, b, x - 1), columnSum(a, c, b, x)),
                                     columnSum(a, c, b, x + 1));
        const V y = load(c + x);
        const V h = _mm256_sub_epi16(_mm256_mullo_epi16(y, nine), s);
        V cored = _mm256_and_si256(_mm256_cmpgt_epi16(negThr, h), _mm256_add_epi16(h, thr));
        cored = _mm256_blendv_epi8(cored, _mm256_sub_epi16(h, thr), _mm256_cmpgt_epi16(h, thr));
        store(sharp + x, _mm256_add_epi16(y, _mm256_srai_epi16(_mm256_mullo_epi16(g, cored), 3)));
    }
    for (; x < w - 1; ++x)
        sharp[x] = static_cast<std::int16_t>(sharpened(c[x], column(x - 1) + column(x) + column(x + 1), gain, threshold));
    if (w > 1)
        sharp[w - 1] = static_cast<std::int16_t>(sharpened(c[w - 1], column(w - 2) + 2 * column(w - 1), gain, threshold));
}

// B = u + y, G = (64 y - 12 u - 32 v) >> 6 = y + ((-12 u - 32 v) >> 6), R = v + y, each saturated.
ZT_AVX2 void writeRow(const WindowRow& row, const std::int16_t* sharp, int w, std::uint8_t* out)
{
    const std::int16_t* u = row.u.data();
    const std::int16_t* v = row.v.data();
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        V b[2], g[2], r[2];
        for (int k = 0; k < 2; ++k) {
            const V y = load(sharp + x + 16 * k), uu = load(u + x + 16 * k), vv = load(v + x + 16 * k);
            b[k] = _mm256_add_epi16(uu, y);
            r[k] = _mm256_add_epi16(vv, y);
            const V chroma = _mm256_add_epi16(_mm256_mullo_epi16(uu, set(-12)), _mm256_mullo_epi16(vv, set(-32)));
            g[k] = _mm256_add_epi16(y, _mm256_srai_epi16(chroma, 6));
        }
        simd::storeBgr32(out + 3 * x, b, g, r);
    }
    for (; x < w; ++x) {
        const int y = sharp[x], uu = u[x], vv = v[x];
        out[3 * x] = clampByte(uu + y);
        out[3 * x + 1] = clampByte((64 * y - 12 * uu - 32 * vv) >> 6);
        out[3 * x + 2] = clampByte(vv + y);
    }
}

ZT_AVX2 void frame(int w, int h, const std::uint8_t* source, std::uint8_t* destination)
{
    CellPlanes frame(source, w, h);
    WindowRow rows[3] = {WindowRow(w), WindowRow(w), WindowRow(w)};
    std::vector<std::int16_t> sharp(w);
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    auto outRow = [&](int y) { return destination + y * stride; };

    windowRow(frame, w, 0, rows[0]);
    windowRow(frame, w, 1, rows[1]);
    writeRow(rows[0], rows[0].y.data(), w, outRow(0)); // row 0 is not sharpened
    for (int y = 1; y <= h - 2; ++y) {
        windowRow(frame, w, y + 1, rows[(y + 1) % 3]);
        const WindowRow& centre = rows[y % 3];
        sharpenRow(rows[(y + 2) % 3], centre, rows[(y + 1) % 3], w, g_gain, g_threshold, sharp.data());
        writeRow(centre, sharp.data(), w, outRow(y));
    }
    std::memcpy(outRow(h - 1), outRow(h - 2), stride);
}

} // namespace wide

} // namespace

void BayerDemosaicSetSharpening(int gain, int threshold)
{
    g_gain = mn(mx(gain, 0), 7);
    g_threshold = mn(mx(threshold, 0), 8);
}

void BayerDemosaicSharpen(int width, int height, const std::uint8_t* source, int sourceLength,
                          std::uint8_t* destination, int destinationLength, int yuyv)
{
    const int w = width, h = height;
    if (!source || !destination || w < 4 || h < 4 || (w & 1) || (h & 1))
        return;
    const long long pixels = static_cast<long long>(w) * h;
    if (sourceLength < pixels || destinationLength < pixels * (yuyv ? 2 : 3))
        return;
    if (haveAvx2() && yuyv == 0)
        wide::frame(w, h, source, destination);
    else if (haveAvx2())
        frameAvx2(w, h, source, destination, true);
    else
        framePlain(w, h, source, destination, yuyv != 0);
}

} // namespace imgproc
