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

struct Yuv {
    std::int16_t y, u, v;
};

// Each term is floored on its own (high halves of 16-bit products).
ZT_INLINE Yuv yuvOf(int b, int g, int r)
{
    return {static_cast<std::int16_t>(((934 * b) >> 14) + ((4808 * g) >> 14) + ((2449 * r) >> 14)),
            static_cast<std::int16_t>(((7258 * b) >> 14) + ((-4808 * g) >> 14) + ((-2449 * r) >> 14)),
            static_cast<std::int16_t>(((-934 * b) >> 14) + ((-4808 * g) >> 14) + ((5742 * r) >> 14))};
}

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
    std::int16_t* __restrict yo = out.y.data();
    std::int16_t* __restrict uo = out.u.data();
    std::int16_t* __restrict vo = out.v.data();
    for (int x = 0; x < w; ++x) {
        const Yuv p = yuvOf(b[x], g[x], r[x]);
        yo[x] = p.y;
        uo[x] = p.u;
        vo[x] = p.v;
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

// The wide form (B, G, R output). Every row is kept as two planes, its even-column and its odd-column
// values, so that the estimates and the window sums of sixteen cells (32 columns) are plain lane
// operations: raster rows of the cell-ordered frame become sample planes once, each window row becomes
// planes of luminance and colour differences, and the output pass sharpens the luminance of sixteen
// cells and writes their 32 pixels in one step. Three window columns whose neighbours fall outside the
// row take the plain formulas.
namespace wide {

using V = __m256i;
using namespace simd::lanes16;

ZT_AVX2 inline V add(V a, V b)
{
    return _mm256_add_epi16(a, b);
}
ZT_AVX2 inline V sub(V a, V b)
{
    return _mm256_sub_epi16(a, b);
}

// Each plane has kPad spare entries on both sides: a block of sixteen cells loads one cell to its left
// and one to its right. Planes start on cache lines, so that the blocks' own loads and stores never
// straddle two.
constexpr int kPad = 32;

class PlaneRows {
public:
    PlaneRows(int rows, int half)
        : stride_((static_cast<std::size_t>(half) + 2 * kPad + 31) & ~std::size_t { 31 })
        , data_(static_cast<std::size_t>(rows) * 2 * stride_ + 32)
    {
    }
    std::int16_t* even(int k)
    {
        const auto base = (reinterpret_cast<std::uintptr_t>(data_.data()) + 63) & ~std::uintptr_t { 63 };
        return reinterpret_cast<std::int16_t*>(base) + static_cast<std::size_t>(k) * 2 * stride_ + kPad;
    }
    std::int16_t* odd(int k) { return even(k) + stride_; }

private:
    std::size_t stride_;
    std::vector<std::int16_t> data_;
};

// One raster row as its left (even column) and right (odd column) samples.
struct RowPlanes {
    const std::int16_t* even;
    const std::int16_t* odd;
};

// Sixteen cells of one raster row: each 128-bit lane gathers the left samples of its four cells, then the
// right ones.
ZT_AVX2 inline void unpackCells(const std::uint8_t* cells, V pick, std::int16_t* even, std::int16_t* odd)
{
    const V a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const V*>(cells)), pick);
    const V b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const V*>(cells + 32)), pick);
    // 32-bit groups: a0 = left 0-3, a1 = right 0-3, a4 = left 4-7, a5 = right 4-7 (likewise b).
    const V ab
        = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(a, b), _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
    store(even, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ab)));
    store(odd, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ab, 1)));
}

// Raster rows of the cell-ordered frame as sample planes, each unpacked once; rows h and h + 1 stand for
// rows h - 2 and h - 1. Needs w >= 32.
class CellPlanes {
public:
    CellPlanes(const std::uint8_t* src, int w, int h)
        : src_(src)
        , w_(w)
        , h_(h)
        , half_(w / 2)
        , planes_(4, half_)
    {
        for (int& i : index_)
            i = -1;
    }

    ZT_AVX2 RowPlanes row(int y)
    {
        if (y >= h_)
            y -= 2;
        const int k = y & 3;
        std::int16_t* even = planes_.even(k);
        std::int16_t* odd = planes_.odd(k);
        if (index_[k] != y) {
            const std::uint8_t* cells = src_ + static_cast<std::size_t>(y >> 1) * 2 * w_;
            // Cell bytes: bottom-left, top-left, top-right, bottom-right.
            const int left = (y & 1) ? 0 : 1;
            const int right = (y & 1) ? 3 : 2;
            const V pick = _mm256_setr_epi8(left, 4 + left, 8 + left, 12 + left, right, 4 + right, 8 + right,
                12 + right, -1, -1, -1, -1, -1, -1, -1, -1, left, 4 + left, 8 + left, 12 + left, right,
                4 + right, 8 + right, 12 + right, -1, -1, -1, -1, -1, -1, -1, -1);
            int c = 0;
            for (; c + 16 <= half_; c += 16)
                unpackCells(cells + 4 * c, pick, even + c, odd + c);
            if (c < half_)
                unpackCells(cells + 4 * (half_ - 16), pick, even + half_ - 16, odd + half_ - 16);
            index_[k] = y;
        }
        return { even, odd };
    }

private:
    const std::uint8_t* src_;
    int w_, h_, half_;
    PlaneRows planes_;
    int index_[4];
};

// The sample rows a window row is made of: blue row yb, red row yr and the rows around them.
struct WindowSources {
    RowPlanes blue, red, aboveBlue, belowBlue, aboveRed, belowRed;
    bool topRow;
};

// Each estimate serves two window rows: the red at the blues of an even raster row is made by the odd
// window row above it and read by the even one below; the blue at the reds of an odd raster row is made
// by the even window row and read by the odd one.
struct Estimates {
    std::int16_t *redEven, *redOdd, *blue;
};

enum class EstimateUse { TopRow, EvenRow, OddRow };

struct WindowPlanes {
    std::int16_t *ye, *yo, *ue, *uo, *ve, *vo;
};

// The colour transform weights: (k x v) >> 14 is the high half of v times 4k. U and V share the green
// term.
struct YuvWeights {
    V yb, yg, yr, ub, g, ur, vb, vr;
};

ZT_AVX2 inline YuvWeights yuvWeights()
{
    return { set(4 * 934), set(4 * 4808), set(4 * 2449), set(4 * 7258), set(4 * -4808), set(4 * -2449),
        set(4 * -934), set(4 * 5742) };
}

// Each term floored on its own.
ZT_AVX2 inline void yuv16(const YuvWeights& k, V b, V g, V r, V& y, V& u, V& v)
{
    const V greenDiff = _mm256_mulhi_epi16(g, k.g);
    y = add(add(_mm256_mulhi_epi16(b, k.yb), _mm256_mulhi_epi16(g, k.yg)), _mm256_mulhi_epi16(r, k.yr));
    u = add(add(_mm256_mulhi_epi16(b, k.ub), greenDiff), _mm256_mulhi_epi16(r, k.ur));
    v = add(add(_mm256_mulhi_epi16(b, k.vb), greenDiff), _mm256_mulhi_epi16(r, k.vr));
}

// Sixteen cells from cell i: their even windows (blue at the left) and odd windows (red at the left).
template <EstimateUse use>
ZT_AVX2 inline void windowBlock(
    const WindowSources& s, const Estimates& est, const YuvWeights& k, int i, const WindowPlanes& out)
{
    const V be = load(s.blue.even + i), be1 = load(s.blue.even + i + 1), bo = load(s.blue.odd + i);
    const V re = load(s.red.even + i), re1 = load(s.red.even + i + 1), ro = load(s.red.odd + i);
    V rabEven, rabOdd, bar;
    if constexpr (use == EstimateUse::TopRow) {
        rabEven = load(s.belowBlue.odd + i);
        rabOdd = load(s.belowBlue.odd + i + 1);
    } else if constexpr (use == EstimateUse::EvenRow) {
        rabEven = load(est.redEven + i);
        rabOdd = load(est.redOdd + i);
    } else {
        // The reds above and below each blue, summed in pairs of columns.
        const V left = add(load(s.aboveBlue.odd + i - 1), load(s.belowBlue.odd + i - 1));
        const V mid = add(load(s.aboveBlue.odd + i), load(s.belowBlue.odd + i));
        const V right = add(load(s.aboveBlue.odd + i + 1), load(s.belowBlue.odd + i + 1));
        rabEven = _mm256_srai_epi16(add(left, mid), 2);
        rabOdd = _mm256_srai_epi16(add(mid, right), 2);
        store(est.redEven + i, rabEven);
        store(est.redOdd + i, rabOdd);
    }
    if constexpr (use == EstimateUse::OddRow) {
        bar = load(est.blue + i);
    } else {
        bar = _mm256_srai_epi16(add(add(load(s.aboveRed.even + i), load(s.aboveRed.even + i + 1)),
                                    add(load(s.belowRed.even + i), load(s.belowRed.even + i + 1))),
            2);
        store(est.blue + i, bar);
    }
    V y, u, v;
    yuv16(k, add(be, bar), add(bo, re), add(ro, rabEven), y, u, v);
    store(out.ye + i, y);
    store(out.ue + i, u);
    store(out.ve + i, v);
    yuv16(k, add(be1, bar), add(bo, re1), add(ro, rabOdd), y, u, v);
    store(out.yo + i, y);
    store(out.uo + i, u);
    store(out.vo + i, v);
}

template <EstimateUse use>
ZT_AVX2 void windowBlocks(
    const WindowSources& sources, const Estimates& estimates, int half, const WindowPlanes& planes)
{
    // Local copies: the lane stores may alias anything reached through a reference.
    const WindowSources s = sources;
    const Estimates est = estimates;
    const WindowPlanes out = planes;
    const YuvWeights k = yuvWeights();
    int i = 0;
    for (; i + 16 <= half; i += 16)
        windowBlock<use>(s, est, k, i, out);
    if (i < half)
        windowBlock<use>(s, est, k, half - 16, out);
}

// Window x by the plain formulas, edge rules included.
ZT_AVX2 void windowColumn(
    CellPlanes& frame, const WindowSources& s, int w, int wy, int x, const WindowPlanes& out)
{
    const int half = w / 2;
    const int i = x >> 1;
    auto redAtBlue = [&](int c) {
        if (s.topRow)
            return static_cast<int>(s.belowBlue.odd[c]);
        if (c == 0)
            return (s.aboveBlue.odd[0] + s.belowBlue.odd[0]) >> 1;
        return (s.aboveBlue.odd[c - 1] + s.aboveBlue.odd[c] + s.belowBlue.odd[c - 1] + s.belowBlue.odd[c])
            >> 2;
    };
    auto blueAtRed = [&](int c) {
        if (c == half - 1)
            return (2 * s.aboveRed.even[c] + 2 * s.belowRed.even[c]) >> 2;
        return (s.aboveRed.even[c] + s.aboveRed.even[c + 1] + s.belowRed.even[c] + s.belowRed.even[c + 1])
            >> 2;
    };
    int b, g, r;
    if (x == w - 1) {
        const int yb = (wy & 1) ? wy + 1 : wy;
        const int yr = (wy & 1) ? wy : wy + 1;
        b = s.blue.even[half - 1] + blueAtRed(half - 1);
        if ((wy & 1) == 0) {
            r = s.red.odd[half - 1] + redAtBlue(half - 1);
            g = s.blue.odd[half - 1] + s.blue.odd[half - 1];
        } else {
            r = s.red.odd[half - 1]
                + ((frame.row(yb - 1).odd[half - 1] + frame.row(yb + 1).odd[half - 1]) >> 1);
            g = frame.row(yr - 1).odd[half - 1] + s.blue.odd[half - 1];
        }
    } else if ((x & 1) == 0) {
        b = s.blue.even[i] + blueAtRed(i);
        r = s.red.odd[i] + redAtBlue(i);
        g = s.blue.odd[i] + s.red.even[i];
    } else {
        b = s.blue.even[i + 1] + blueAtRed(i);
        r = s.red.odd[i] + redAtBlue(i + 1);
        g = s.blue.odd[i] + s.red.even[i + 1];
    }
    const Yuv p = yuvOf(b, g, r);
    const bool even = (x & 1) == 0;
    (even ? out.ye : out.yo)[i] = p.y;
    (even ? out.ue : out.uo)[i] = p.u;
    (even ? out.ve : out.vo)[i] = p.v;
}

// Window row wy into planes; the luminance planes also get the columns -1 and w that the sharpening
// repeats from columns 0 and w - 1. Window rows go in order from 0: each reads the estimates its
// predecessor made.
ZT_AVX2 void windowRow(CellPlanes& frame, int w, int wy, const Estimates& est, const WindowPlanes& out)
{
    const int half = w / 2;
    const int yb = (wy & 1) ? wy + 1 : wy;
    const int yr = (wy & 1) ? wy : wy + 1;
    WindowSources s;
    s.blue = frame.row(yb);
    s.red = frame.row(yr);
    s.topRow = yb == 0;
    s.aboveBlue = s.topRow ? s.blue : frame.row(yb - 1);
    s.belowBlue = frame.row(yb + 1);
    s.aboveRed = frame.row(yr - 1);
    s.belowRed = frame.row(yr + 1);
    if (s.topRow)
        windowBlocks<EstimateUse::TopRow>(s, est, half, out);
    else if (wy & 1)
        windowBlocks<EstimateUse::OddRow>(s, est, half, out);
    else
        windowBlocks<EstimateUse::EvenRow>(s, est, half, out);
    // The blocks read past both ends of the sample planes for these three.
    for (int x : { 0, w - 2, w - 1 })
        windowColumn(frame, s, w, wy, x, out);
    out.yo[-1] = out.ye[0];
    out.ye[half] = out.yo[half - 1];
}

// The unsharpened luminance planes of three window rows, each with its columns -1 and w.
struct LumaRows {
    const std::int16_t *aboveEven, *aboveOdd, *even, *odd, *belowEven, *belowOdd;
};

ZT_AVX2 inline V columnSum(const LumaRows& l, bool oddColumns, int i)
{
    const std::int16_t* a = oddColumns ? l.aboveOdd : l.aboveEven;
    const std::int16_t* c = oddColumns ? l.odd : l.even;
    const std::int16_t* b = oddColumns ? l.belowOdd : l.belowEven;
    return add(add(load(a + i), load(c + i)), load(b + i));
}

// Y + floor(n C / 8), C the cored 9 Y - s: H less its value clamped into -t..t.
ZT_AVX2 inline V sharpen16(V y, V s, V gain, V threshold, V negThreshold)
{
    const V h = sub(add(_mm256_slli_epi16(y, 3), y), s);
    const V cored = sub(h, _mm256_min_epi16(_mm256_max_epi16(h, negThreshold), threshold));
    return add(y, _mm256_srai_epi16(_mm256_mullo_epi16(gain, cored), 3));
}

// Sixteen cells of an output row from cell i, sharpened with the luminance of the rows around.
// B = u + y, G = (64 y - 12 u - 32 v) >> 6 = y + ((-12 u - 32 v) >> 6), R = v + y, each saturated.
ZT_AVX2 inline void outputBlock(
    const LumaRows& l, const WindowPlanes& centre, int i, V gainV, V thr, V negThr, std::uint8_t* out)
{
    const V evenSum = columnSum(l, false, i), oddSum = columnSum(l, true, i);
    const V both = add(evenSum, oddSum);
    const V y[2] = { sharpen16(load(l.even + i), add(both, columnSum(l, true, i - 1)), gainV, thr, negThr),
        sharpen16(load(l.odd + i), add(both, columnSum(l, false, i + 1)), gainV, thr, negThr) };
    V b[2], g[2], r[2];
    for (int k = 0; k < 2; ++k) {
        const V u = load((k ? centre.uo : centre.ue) + i), v = load((k ? centre.vo : centre.ve) + i);
        b[k] = add(u, y[k]);
        r[k] = add(v, y[k]);
        g[k] = add(y[k], _mm256_srai_epi16(sub(_mm256_mullo_epi16(u, set(-12)), _mm256_slli_epi16(v, 5)), 6));
    }
    simd::storeBgr32EvenOdd(out + 6 * static_cast<std::size_t>(i), b, g, r);
}

// Output row of the window row l.even/l.odd with its colour differences; gain 0 leaves Y unsharpened.
ZT_AVX2 void outputRow(
    const LumaRows& luma, const WindowPlanes& planes, int half, int gain, int threshold, std::uint8_t* out)
{
    const LumaRows l = luma; // local copies, as in windowBlocks
    const WindowPlanes centre = planes;
    const V gainV = set(gain), thr = set(threshold), negThr = set(-threshold);
    int i = 0;
    for (; i + 16 <= half; i += 16)
        outputBlock(l, centre, i, gainV, thr, negThr, out);
    if (i < half)
        outputBlock(l, centre, half - 16, gainV, thr, negThr, out);
}

ZT_AVX2 void frame(int w, int h, const std::uint8_t* source, std::uint8_t* destination)
{
    const int half = w / 2;
    CellPlanes frame(source, w, h);
    PlaneRows luma(3, half), u(2, half), v(2, half), estimates(2, half);
    const Estimates est{estimates.even(0), estimates.odd(0), estimates.even(1)};
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    auto planes = [&](int wy) {
        const int k = wy % 3, j = wy & 1;
        return WindowPlanes{ luma.even(k), luma.odd(k), u.even(j), u.odd(j), v.even(j), v.odd(j) };
    };
    auto lumaRows = [&](int above, int centre, int below) {
        return LumaRows{ luma.even(above % 3), luma.odd(above % 3), luma.even(centre % 3),
            luma.odd(centre % 3), luma.even(below % 3), luma.odd(below % 3) };
    };

    windowRow(frame, w, 0, est, planes(0));
    windowRow(frame, w, 1, est, planes(1));
    outputRow(lumaRows(0, 0, 0), planes(0), half, 0, 0, destination); // row 0 is not sharpened
    for (int y = 1; y <= h - 2; ++y) {
        windowRow(frame, w, y + 1, est, planes(y + 1));
        outputRow(lumaRows(y - 1, y, y + 1), planes(y), half, g_gain, g_threshold, destination + y * stride);
    }
    std::memcpy(destination + (h - 1) * stride, destination + (h - 2) * stride, stride);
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
    if (haveAvx2() && yuyv == 0 && w >= 32)
        wide::frame(w, h, source, destination);
    else if (haveAvx2())
        frameAvx2(w, h, source, destination, yuyv != 0);
    else
        framePlain(w, h, source, destination, yuyv != 0);
}

} // namespace imgproc
