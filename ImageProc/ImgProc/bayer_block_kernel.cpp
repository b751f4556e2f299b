// Bayer block kernel: demosaic at half-pixel positions with a cored Laplacian sharpening of luminance.
//
// The row work is written as straight loops over columns so that the compiler turns it into lane
// operations; it is compiled for baseline x86-64 and for AVX2 and chosen at run time, with the same
// results.
#include "ImageProc/ImgProc/bayer_block_kernel.h"

#include <cstring>
#include <vector>

#include "ImageProc/ImgProc/cpu_features.h"

#define ZT_INLINE [[gnu::always_inline]] inline
#define ZT_TARGET_AVX2 __attribute__((target("avx2")))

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

ZT_TARGET_AVX2 void frameAvx2(int w, int h, const std::uint8_t* source, std::uint8_t* destination, bool yuyv)
{
    frameBody(w, h, source, destination, yuyv);
}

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
    if (haveAvx2())
        frameAvx2(w, h, source, destination, yuyv != 0);
    else
        framePlain(w, h, source, destination, yuyv != 0);
}

} // namespace imgproc
