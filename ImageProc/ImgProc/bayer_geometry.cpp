// Moves of samples and pixels without changing their values: swaps, turns, flips, quadrant splits,
// windows, Bayer-preserving thumbnails and the magnifier inset.
#include "ImageProc/ImgProc/bayer_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

// Moves pixels and samples about within one buffer or from one buffer to another; only the
// filtered and averaging thumbnails compute new values. The public functions check their arguments
// and then either do the work themselves or call a shared helper, and the quadrant and thumbnail
// helpers take a callable that decides what is stored. Two row layouts occur: packed rows of w
// pixels, and filled rows whose stride comes from filledStride, so a buffer must be passed to a
// function of its own layout. CutRegionToBuffer and MagnifyAroundPoint change the image they read
// and put the old pixels into a second buffer.
void swapRows(std::uint8_t* buf, std::size_t rowBytes, int rows)
{
    // An odd last row has no partner and stays where it is: 5 rows give the pairs (0, 1) and (2,
    // 3).
    for (int r = 0; r + 1 < rows; r += 2) {
        std::uint8_t* a = buf + r * rowBytes;
        std::swap_ranges(a, a + rowBytes, a + rowBytes);
    }
}

void flipRows(std::uint8_t* buf, std::size_t rowBytes, int rows)
{
    // Stops at half the height, because going on would swap every pair back. The middle row of an
    // odd height stays.
    for (int i = 0; i < rows / 2; ++i) {
        std::uint8_t* a = buf + i * rowBytes;
        std::swap_ranges(a, a + rowBytes, buf + (rows - 1 - i) * rowBytes);
    }
}

// Source pixel (x, y) to destination row x, column h - 1 - y (a quarter turn) or y (transposition); both
// images have filled rows of their own widths.
void turn(const std::uint8_t* src, std::uint8_t* dst, int w, int h, bool quarterTurn)
{
    if (!src || !dst)
        return;
    // The destination has w rows of h pixels, so its stride follows from h, not w.
    const std::size_t ss = filledStride(w), ds = filledStride(h);
    for (int y = 0; y < h; ++y) {
        // With h = 3, source row 0 lands in column 2 for the quarter turn and in column 0 for the
        // transposition. src and dst must not overlap, since pixels are written before the rest of
        // the source has been read.
        const std::size_t column = static_cast<std::size_t>(quarterTurn ? h - 1 - y : y);
        for (int x = 0; x < w; ++x)
            std::memcpy(dst + x * ds + 3 * column, src + y * ss + 3 * x, 3);
    }
}

// Walks the destination positions and hands put() each one with a pointer to the source pixel that
// belongs there; put() alone decides how that is stored.
template <int BytesPerPixel, typename Put>
void splitQuadrants(const std::uint8_t* src, int w, int h, Put put)
{
    // Halving drops an odd last column or row: w = 5 gives hw = 2, so X runs from 0 to 3 and
    // source column 4 is not read.
    const int hw = w / 2, hh = h / 2;
    for (int Y = 0; Y < 2 * hh; ++Y) {
        // The upper half collects the even source rows, the lower half the odd ones. With h = 6,
        // rows Y = 0, 1, 2 read 0, 2, 4 and rows Y = 3, 4, 5 read 1, 3, 5.
        const int row = Y < hh ? 2 * Y : 2 * (Y - hh) + 1;
        for (int X = 0; X < 2 * hw; ++X) {
            const int col = X < hw ? 2 * X : 2 * (X - hw) + 1;
            put(X, Y, src + (static_cast<std::size_t>(row) * w + col) * BytesPerPixel);
        }
    }
}

// The lower-left thumbnail: value(X, Y', k) gives the four bytes k of cell (X, Y') in the order
// (X, Y), (X + 1, Y), (X, Y + 1), (X + 1, Y + 1).
template <typename Cell>
void thumbnail(const std::uint8_t* src, std::uint8_t* dst, int w, int h, Cell cell)
{
    if (!src || !dst || w <= 0 || h <= 0)
        return;
    // The full copy comes first, so that everything outside the thumbnail, and each cell skipped
    // below, still shows the original. Samples are then read from src, so cells already written do
    // not feed later ones.
    std::memcpy(dst, src, static_cast<std::size_t>(w) * h * 3);
    auto s = [&](int x, int y, int k) { return static_cast<int>(src[(static_cast<std::size_t>(y) * w + x) * 3 + k]); };
    for (int Y = h / 2; Y < h; Y += 2)
        for (int X = 0; X < w / 2; X += 2) {
            // Row within the thumbnail, always even here, so 2 * Yp is a multiple of 4 and the
            // cell is taken from an even source row. With h = 8, the cells at Y = 4 and 6 start at
            // source rows 0 and 4.
            const int Yp = Y - h / 2;
            // Only cells whose whole source neighbourhood lies inside the image.
            if (2 * X + 3 >= w || 2 * Yp + 3 >= h || Y + 1 >= h)
                continue;
            for (int k = 0; k < 3; ++k) {
                int v[4];
                cell(s, X, Yp, k, v);
                dst[(static_cast<std::size_t>(Y) * w + X) * 3 + k] = static_cast<std::uint8_t>(v[0]);
                dst[(static_cast<std::size_t>(Y) * w + X + 1) * 3 + k] = static_cast<std::uint8_t>(v[1]);
                dst[(static_cast<std::size_t>(Y + 1) * w + X) * 3 + k] = static_cast<std::uint8_t>(v[2]);
                dst[(static_cast<std::size_t>(Y + 1) * w + X + 1) * 3 + k] = static_cast<std::uint8_t>(v[3]);
            }
        }
}

} // namespace

void SwapRowPairs(std::uint8_t* buf, int w, int h, int bpp)
{
    if (buf && w > 0 && bpp > 0)
        swapRows(buf, static_cast<std::size_t>(w) * bpp, h);
}

void SwapRowPairs16(std::uint8_t* buf, int w, int h, int bpp)
{
    // Two bytes a sample: w = 100 with bpp = 1 swaps rows of 200 bytes.
    if (buf && w > 0 && bpp > 0)
        swapRows(buf, static_cast<std::size_t>(w) * bpp * 2, h);
}

void SwapAdjacentBytes(std::uint8_t* buf, int w, int h)
{
    if (!buf)
        return;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = buf + static_cast<std::size_t>(y) * w;
        // Pairs restart at each row, so with an odd w the last byte stays instead of changing
        // places with the first byte of the next row.
        for (int x = 0; x + 1 < w; x += 2)
            std::swap(row[x], row[x + 1]);
    }
}

void SwapAdjacentSamples16(std::uint8_t* buf, int w, int h)
{
    if (!buf)
        return;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = buf + static_cast<std::size_t>(y) * 2 * w;
        // One step covers two samples of two bytes. Both bytes of a sample move together, which
        // keeps its byte order; with w = 3 the third sample stays.
        for (int x = 0; x + 4 <= 2 * w; x += 4) {
            std::swap(row[x], row[x + 2]);
            std::swap(row[x + 1], row[x + 3]);
        }
    }
}

void SwapBayerCellSamples(std::uint8_t* buf, int w, int h, int mode)
{
    if (!buf || mode < 0 || mode > 3)
        return;
    // Modes 0 and 1 swap the two diagonals inside a cell. Modes 2 and 3 swap diagonally across the
    // border to the cell below, so row 0 is not touched by them. In each mode a sample takes part
    // in at most one swap, so the order of the cells does not matter.
    auto at = [&](int x, int y) -> std::uint8_t& { return buf[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2) {
            switch (mode) {
            case 0:
                std::swap(at(x, y), at(x + 1, y + 1));
                break;
            case 1:
                std::swap(at(x + 1, y), at(x, y + 1));
                break;
            case 2:
                // The partner lies in the first row of the next cell, which the lowest cell may
                // not have: with h = 4, the cells at y = 2 are left alone.
                if (y + 2 < h)
                    std::swap(at(x + 1, y + 1), at(x, y + 2));
                break;
            default:
                if (y + 2 < h)
                    std::swap(at(x, y + 1), at(x + 1, y + 2));
                break;
            }
        }
}

void RotateRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    turn(src, dst, w, h, true);
}

void TransposeRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    turn(src, dst, w, h, false);
}

void FlipRgb24VerticalMmx(std::uint8_t* buf, int w, int h)
{
    // The stride includes the fill bytes, so they travel with their row.
    if (buf && w > 0)
        flipRows(buf, filledStride(w), h);
}

void SplitBayerQuadrants(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst)
        return;
    splitQuadrants<3>(src, w, h, [&](int X, int Y, const std::uint8_t* p) {
        std::memcpy(dst + (static_cast<std::size_t>(Y) * w + X) * 3, p, 3);
    });
}

void SplitBayerQuadrants2(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    // Row-wise form: each destination row is gathered from one source row.
    if (!src || !dst)
        return;
    const int hw = w / 2, hh = h / 2;
    for (int Y = 0; Y < 2 * hh; ++Y) {
        const int row = Y < hh ? 2 * Y : 2 * (Y - hh) + 1;
        const std::uint8_t* s = src + static_cast<std::size_t>(row) * w * 3;
        std::uint8_t* d = dst + static_cast<std::size_t>(Y) * w * 3;
        for (int X = 0; X < hw; ++X) {
            // Even source pixels lie 6 bytes apart and go to the left half; their right
            // neighbours, 3 bytes further on, go to the right half. The result equals that of
            // SplitBayerQuadrants.
            std::memcpy(d + 3 * X, s + 6 * X, 3);
            std::memcpy(d + 3 * (X + hw), s + 6 * X + 3, 3);
        }
    }
}

void SplitBayerQuadrantsToGrey(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst)
        return;
    // The source holds one byte a sample here, while the destination takes three, so each sample
    // is repeated in all bytes of its pixel.
    splitQuadrants<1>(src, w, h, [&](int X, int Y, const std::uint8_t* p) {
        std::memset(dst + (static_cast<std::size_t>(Y) * w + X) * 3, *p, 3);
    });
}

void CutRegionToBuffer(std::uint8_t* img, std::uint8_t* out, int w, int h, int cx, int cy, int cw, int ch)
{
    if (!img || !out || cw <= 0 || ch <= 0 || w <= 0 || h <= 0)
        return;
    // 64-bit window edges: centres and sizes come from settings and may sit at the int limits.
    const long long top = static_cast<long long>(cy) - ch / 2, left = static_cast<long long>(cx) - cw / 2;
    // Clips the window to the image. With cx = 1, cw = 4 and w = 10, left is -1, so columns 0 to 2
    // are moved and land in columns 1 to 3 of out.
    const long long x0 = std::max(left, 0LL), x1 = std::min(left + cw, static_cast<long long>(w));
    if (x0 >= x1)
        return;
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 3;
    const long long rowEnd = std::min(top + ch, static_cast<long long>(h));
    for (long long r = std::max(top, 0LL); r < rowEnd; ++r) {
        // Counted from the unclipped top edge, so a row keeps its place in out. Bytes of out that
        // belong to clipped parts keep their former contents.
        const long long i = r - top;
        std::uint8_t* s = img + (static_cast<std::size_t>(r) * w + x0) * 3;
        std::memcpy(out + static_cast<std::size_t>(i) * cw * 3 + static_cast<std::size_t>(x0 - left) * 3, s, bytes);
        std::memset(s, 0, bytes);
    }
}

int CropWindowToBuffer(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int x, int y, int cw, int ch)
{
    const int cwc = std::max(0, std::min(cw, w));
    const int chc = std::max(0, std::min(ch, h));
    // Positions in the first quarter snap to the near edge and those beyond three quarters to the
    // far edge; between them pos is itself the window's start, limited so that the window fits.
    // With size 100 and window 40, pos 20 gives 0, 50 gives 50, and both 70 and 80 give 60.
    auto edge = [](int pos, int size, int window) {
        if (pos < (size >> 2))
            return 0;
        if (pos > (3 * size) / 4)
            return std::max(size - window, 0);
        return std::max(std::min(pos, size - window), 0);
    };
    const int left = edge(x, w, cwc);
    const int top = edge(y, h, chc);
    if (!src || !dst || chc == 0 || cwc == 0)
        return top;
    const std::size_t pixelBytes = static_cast<std::size_t>(cwc) * 3;
    // The fill is that of the requested width even when the window was narrowed to w, so a reader
    // of dst must work out the stride in the same way.
    const std::size_t stride = pixelBytes + rowFill(std::max(cw, 0));
    for (int r = 0; r < chc; ++r) {
        const int row = std::min(h - 1, top + r);
        std::uint8_t* d = dst + r * stride;
        std::memcpy(d, src + (static_cast<std::size_t>(row) * w + left) * 3, pixelBytes);
        std::memset(d + pixelBytes, 0, stride - pixelBytes);
    }
    return chc;
}

void ThumbnailBayerCells(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    thumbnail(src, dst, w, h, [](auto s, int X, int Yp, int k, int v[4]) {
        // Takes one whole cell out of every 4x4 block and averages nothing, so neighbouring
        // samples of the thumbnail keep their Bayer order.
        v[0] = s(2 * X, 2 * Yp, k);
        v[1] = s(2 * X + 1, 2 * Yp, k);
        v[2] = s(2 * X, 2 * Yp + 1, k);
        v[3] = s(2 * X + 1, 2 * Yp + 1, k);
    });
}

void ThumbnailBayerFiltered(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    thumbnail(src, dst, w, h, [](auto s, int X, int Yp, int k, int v[4]) {
        v[0] = s(2 * X, 2 * Yp, k);
        // Averages only samples two columns or rows apart, which share a position in their cells,
        // so different Bayer colours are not mixed. v[0] stays unfiltered.
        v[1] = (s(2 * X + 1, 2 * Yp, k) + s(2 * X + 3, 2 * Yp, k)) >> 1;
        v[2] = (s(2 * X, 2 * Yp + 1, k) + s(2 * X, 2 * Yp + 3, k)) >> 1;
        v[3] = (s(2 * X + 1, 2 * Yp + 1, k) + s(2 * X + 3, 2 * Yp + 1, k) + s(2 * X + 1, 2 * Yp + 3, k)
                + s(2 * X + 3, 2 * Yp + 3, k)) >> 2;
    });
}

void ThumbnailBayerAverage(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    thumbnail(src, dst, w, h, [](auto s, int X, int Yp, int k, int v[4]) {
        // Mean of the four samples at the same cell position within the 4x4 block, rounded down:
        // 10, 20, 30 and 41 give 101 >> 2 = 25.
        auto quad = [&](int x, int y) { return (s(x, y, k) + s(x + 2, y, k) + s(x, y + 2, k) + s(x + 2, y + 2, k)) >> 2; };
        v[0] = quad(2 * X, 2 * Yp);
        v[1] = quad(2 * X + 1, 2 * Yp);
        v[2] = quad(2 * X, 2 * Yp + 1);
        v[3] = quad(2 * X + 1, 2 * Yp + 1);
    });
}

void MagnifyAroundPoint(std::uint8_t* img, std::uint8_t* save, int w, int h, int zw, int zh, int cx, int cy, int r)
{
    if (!img || !save || w <= 0 || h <= 0 || zw <= 0 || zh <= 0 || r < 0)
        return;
    // Source pixels per shown pixel: w = 100 with zw = 400 gives 0.25, a fourfold enlargement.
    const double sx = static_cast<double>(w) / zw, sy = static_cast<double>(h) / zh;
    // Pulling the centre into the image guarantees that the square below holds at least one pixel.
    const int px = std::clamp(cx, 0, w - 1), py = std::clamp(cy, 0, h - 1);
    // The radius may be as large as an int: no sum with it may overflow.
    const int xs = std::max(px - r, 0),
              xe = static_cast<int>(std::min<long long>(w - 1, static_cast<long long>(px) + r));
    const int ys = std::max(py - r, 0),
              ye = static_cast<int>(std::min<long long>(h - 1, static_cast<long long>(py) + r));
    const std::size_t stride = filledStride(w);
    for (int y = ys; y <= ye; ++y)
        std::memcpy(save + y * stride + 3 * static_cast<std::size_t>(xs), img + y * stride + 3 * static_cast<std::size_t>(xs),
                    static_cast<std::size_t>(xe - xs + 1) * 3);
    // Start of the source area, chosen so that the centre stays in place. With p = 50, r = 20 and
    // scale 0.25 the reach is 5 and the area starts at 45; column 30 then shows 45, column 50
    // shows 50 and column 70 shows 55. The cap at 1e18 keeps the conversion within 64 bits.
    auto origin = [](int p, int r, double scale, int size) {
        const long long reach = static_cast<long long>(std::min(r * scale, 1e18));
        return static_cast<int>(std::min<long long>(size - 1, std::max(p - reach, 0LL)));
    };
    const int ox = origin(px, r, sx, w);
    const int oy = origin(py, r, sy, h);
    for (int y = ys; y <= ye; ++y) {
        const int srcY = std::clamp(static_cast<int>(std::floor((y - ys) * sy + oy)), 0, h - 1);
        for (int x = xs; x <= xe; ++x) {
            const int srcX = std::clamp(static_cast<int>(std::floor((x - xs) * sx + ox)), 0, w - 1);
            // Reads from save because img is being overwritten. The source pixels lie inside the
            // saved square as long as zw >= w and zh >= h.
            std::memcpy(img + y * stride + 3 * static_cast<std::size_t>(x), save + srcY * stride + 3 * static_cast<std::size_t>(srcX), 3);
        }
    }
}

} // namespace imgproc
