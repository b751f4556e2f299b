// Mirror and flip of display images, and the drawing aids of frame analysis: analysis line, waveforms,
// the CIF box, mask painting, binarising and gains on two sites of the 2 x 2 cell.
#include "ImageProc/ImgProc/geometry_marks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

// Each pixel moves as a 3-byte unit, so the channel order survives while x goes to w - 1 - x. The
// two rows must not overlap: in place, the second half would read pixels the first half had
// already replaced.
void mirrorRow(const std::uint8_t* src, std::uint8_t* dst, int w)
{
    for (int x = 0; x < w; ++x)
        std::memcpy(dst + 3 * static_cast<std::size_t>(w - 1 - x), src + 3 * static_cast<std::size_t>(x), 3);
}

// Swaps rows i and h - 1 - i through caller-held row buffers (3w bytes each).
void swapRowsThrough(std::uint8_t* image, int w, int h, std::uint8_t* first, std::uint8_t* second)
{
    // Only the 3w pixel bytes are swapped, while the stride includes the fill, so fill bytes stay
    // put.
    const std::size_t stride = filledStride(w), bytes = 3 * static_cast<std::size_t>(w);
    // For h = 5, i runs 0 to 2 and the middle row is swapped with itself, which changes nothing;
    // for h = 4, it stops at 1. Going further would swap pairs back.
    for (int i = 0; i <= (h + 1) / 2 - 1; ++i) {
        std::uint8_t* a = image + i * stride;
        std::uint8_t* b = image + (h - 1 - i) * stride;
        std::memcpy(first, a, bytes);
        std::memcpy(second, b, bytes);
        std::memcpy(a, second, bytes);
        std::memcpy(b, first, bytes);
    }
}

// Clips each point, so callers may pass coordinates off the image. The long long coordinates also
// keep y * w + x from overflowing int.
inline void setWhite(std::uint8_t* image, int w, int h, long long x, long long y)
{
    if (x >= 0 && y >= 0 && x < w && y < h)
        std::memset(image + (y * w + x) * 3, 255, 3);
}

// A gain of 128 leaves the sample unchanged. With gain 192, 100 becomes 150, while 200 gives 300
// and is clamped to 255; negative gains end at 0.
inline std::uint8_t scaled(int s, int gain)
{
    return static_cast<std::uint8_t>(std::clamp((static_cast<long long>(s) * gain) >> 7, 0LL, 255LL));
}

// Scales the sample at (dxA, dyA) of every cell by gainA and the one at (dxB, dyB) by gainB.
void scaleSites(std::uint8_t* frame, int w, int h, int dxA, int dyA, int gainA, int dxB, int dyB, int gainB)
{
    // Only complete 2 x 2 cells are visited, so the last row of an odd height and the last column
    // of an odd width keep their values.
    for (int y = 0; y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2) {
            std::uint8_t& a = frame[static_cast<std::size_t>(y + dyA) * w + x + dxA];
            a = scaled(a, gainA);
            std::uint8_t& b = frame[static_cast<std::size_t>(y + dyB) * w + x + dxB];
            b = scaled(b, gainB);
        }
}

} // namespace

void MirrorRgb24Copy(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst || w <= 0)
        return;
    const std::size_t stride = packedStride(w);
    for (int y = 0; y < h; ++y)
        mirrorRow(src + y * stride, dst + y * stride, w);
}

// The buffers must be separate, because rows written early are the sources of later ones. Fill
// bytes in dst are not written.
void FlipRgb24VerticalCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst || w <= 0)
        return;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + y * stride, src + (h - 1 - y) * stride, 3 * static_cast<std::size_t>(w));
}

void MirrorRgb24Rows(std::uint8_t* image, int w, int h)
{
    if (!image || w <= 0 || h <= 0)
        return;
    // If the allocation fails, the image stays unmirrored and the caller gets no signal.
    const std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[3 * static_cast<std::size_t>(w)]);
    if (!row)
        return;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        // The copy gives mirrorRow a source that does not overlap its destination.
        std::memcpy(row.get(), image + y * stride, 3 * static_cast<std::size_t>(w));
        mirrorRow(row.get(), image + y * stride, w);
    }
}

int FlipRgb24Vertical(std::uint8_t* image, int w, int h)
{
    if (!image)
        return 0;
    // An empty image counts as success, since there is nothing to flip.
    if (w <= 0 || h <= 0)
        return 1;
    // One block holds both row buffers: the first 3w bytes for the upper row, the next 3w for the
    // lower.
    const std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[6 * static_cast<std::size_t>(w)]);
    if (!rows)
        return 0;
    swapRowsThrough(image, w, h, rows.get(), rows.get() + 3 * static_cast<std::size_t>(w));
    return 1;
}

// Same result and return values as FlipRgb24Vertical, but each row buffer is a separate allocation
// and either one failing returns 0 before any row is touched.
int FlipRgb24VerticalTwoBuffers(std::uint8_t* image, int w, int h)
{
    if (!image)
        return 0;
    if (w <= 0 || h <= 0)
        return 1;
    const std::unique_ptr<std::uint8_t[]> first(new (std::nothrow) std::uint8_t[3 * static_cast<std::size_t>(w)]);
    const std::unique_ptr<std::uint8_t[]> second(new (std::nothrow) std::uint8_t[3 * static_cast<std::size_t>(w)]);
    if (!first || !second)
        return 0;
    swapRowsThrough(image, w, h, first.get(), second.get());
    return 1;
}

// Modes 1 and 2 draw row r + 1 and column c + 1, so r = -1 selects row 0 and r = h - 1 draws
// nothing. Modes 3 and 4 draw the two diagonals; other modes leave the image alone.
void DrawAnalysisLine(std::uint8_t* image, int w, int h, int mode, int c, int r)
{
    if (!image || w <= 0 || h <= 0)
        return;
    switch (mode) {
    case 1:
        for (int x = 0; x < w; ++x)
            setWhite(image, w, h, x, static_cast<long long>(r) + 1);
        break;
    case 2:
        for (int y = 0; y < h; ++y)
            setWhite(image, w, h, static_cast<long long>(c) + 1, y);
        break;
    case 3:
    case 4:
        // One point is set per step of i, so a diagonal has gaps when h is well above w. For w = h
        // = 4, mode 4 sets (1,1), (2,2), (3,3) and mode 3 sets (3,2), (2,3); the remaining points
        // are clipped. The long long i keeps i * h from overflowing.
        for (long long i = 0; i < w; ++i) {
            const long long y = i * h / w + 1;
            setWhite(image, w, h, mode == 3 ? w - i : i + 1, y);
        }
        break;
    default:
        break;
    }
}

// Plots each channel of the centre row as a curve in that same channel, with the sample value as
// the row index: a blue value of 40 sets the blue byte of row 40 to 255. Values of h or more are
// skipped. Column x only writes to column x, so the centre samples of later columns are still
// intact when read.
void PlotCentreRowWaveform(std::uint8_t* image, int w, int h)
{
    if (!image || w <= 0 || h <= 0)
        return;
    const std::size_t centre = static_cast<std::size_t>(h / 2) * w;
    for (int x = 0; x < w; ++x) {
        std::uint8_t value[3];
        std::memcpy(value, image + (centre + x) * 3, 3);
        for (int k = 0; k < 3; ++k)
            if (value[k] < h)
                image[(static_cast<std::size_t>(value[k]) * w + x) * 3 + k] = 255;
    }
}

// Samples come from src and drawing goes to dst, so marks never feed back into the curves. The
// buffers must not overlap, as the initial copy is a memcpy.
void PlotCentreGreenWaveform(std::uint8_t* dst, const std::uint8_t* src, int w, int h)
{
    if (!dst || !src || w <= 0 || h <= 0)
        return;
    std::memcpy(dst, src, packedImageBytes(w, h));
    auto green = [&](int row, int x) { return static_cast<int>(src[(static_cast<std::size_t>(row) * w + x) * 3 + 1]); };
    auto pixel = [&](int row, int x) { return dst + (static_cast<std::size_t>(row) * w + x) * 3; };
    for (int x = 0; x < w; ++x) {
        // Row h / 2 + 1 exists only from h = 3 on; smaller images get just the curve of row h / 2.
        if (h / 2 + 1 < h) {
            const int red = green(h / 2 + 1, x);
            if (red < h) {
                // Clearing blue and green leaves the pixel's own red value, so the mark is only as
                // bright as the red already there. Where both curves meet in one pixel, all three
                // bytes end up 0.
                pixel(red, x)[0] = 0;
                pixel(red, x)[1] = 0;
            }
        }
        const int blue = green(h / 2, x);
        if (blue < h) {
            pixel(blue, x)[1] = 0;
            pixel(blue, x)[2] = 0;
        }
    }
}

// Within each cell, gainA applies to the sample at column 1, row 1 and gainB to the one at column
// 0, row 0; the other two samples are untouched.
void ScaleBayerSites(std::uint8_t* frame, int w, int h, int gainA, int gainB)
{
    if (frame)
        scaleSites(frame, w, h, 1, 1, gainA, 0, 0, gainB);
}

// Phase 0 matches ScaleBayerSites. Phase 1 uses the other diagonal, with gainA at column 1, row 0
// and gainB at column 0, row 1. Any other phase leaves the frame unchanged rather than counting as
// 0.
void ScaleBayerSitesPhased(std::uint8_t* frame, int w, int h, int gainA, int gainB, int phase)
{
    if (!frame)
        return;
    if (phase == 0)
        scaleSites(frame, w, h, 1, 1, gainA, 0, 0, gainB);
    else if (phase == 1)
        scaleSites(frame, w, h, 1, 0, gainA, 0, 1, gainB);
}

// Outlines a 352 x 288 box centred in 640 x 480: (640 - 352) / 2 = 144 and (480 - 288) / 2 = 96.
// The height is not passed in, so the caller must guarantee at least 385 rows.
void MarkCifBoxInVga(std::uint8_t* mask, int w)
{
    if (!mask || w < 497)
        return;
    // Sets the G byte to 1, the value PaintMaskWhite looks for; existing marks are not cleared.
    auto mark = [&](int x, int y) { mask[(static_cast<std::size_t>(y) * w + x) * 3 + 1] = 1; };
    // The right and bottom lines, at column 496 and row 384, lie just past the box's last column
    // 495 and last row 383. Column 496 is why the width must reach 497.
    for (int y = 96; y <= 383; ++y) {
        mark(144, y);
        mark(496, y);
    }
    for (int x = 144; x <= 495; ++x) {
        mark(x, 96);
        mark(x, 384);
    }
}

// Only a mask value of exactly 1 paints; other nonzero values are ignored. Image and mask share
// the same packed geometry.
void PaintMaskWhite(std::uint8_t* image, const std::uint8_t* mask, int w, int h)
{
    const std::size_t n = packedImageBytes(w, h) / 3;
    for (std::size_t i = 0; image && mask && i < n; ++i)
        if (mask[3 * i + 1] == 1)
            std::memset(image + 3 * i, 255, 3);
}

void BinariseGreenAt128(std::uint8_t* dst, const std::uint8_t* src, int w, int h)
{
    // An empty or negative size gives n = 0, so the loop does not run.
    const std::size_t n = packedImageBytes(w, h) / 3;
    // Green 128 becomes black and 129 white. Each pixel is read before it is written, so dst may
    // be the same buffer as src.
    for (std::size_t i = 0; dst && src && i < n; ++i)
        std::memset(dst + 3 * i, src[3 * i + 1] <= 128 ? 0 : 255, 3);
}

} // namespace imgproc
