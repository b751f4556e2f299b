// Tests of the sample and pixel moves: swaps, turns, flips, quadrants, windows, thumbnails, magnifier.
#include "ImageProc/ImgProc/bayer_geometry.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ImgProc/imgproc_test_support.h"

#include "ImageProc/ImgProc/rgb_rows.h"

namespace {

using namespace imgproc;

using test::Bytes;
using test::ramp;

// Each buffer holds rising byte values, so a byte's value after the call shows which offset it
// came from, and a full comparison also catches writes outside the swapped units.
TEST(Swaps, RowsBytesAndSamples)
{
    // Three rows make one pair and a leftover. Rows 0 and 1 trade places, while the last row,
    // bytes 12 to 17, has no partner and must stay.
    Bytes rows = ramp(3 * 2 * 3); // w 2, bpp 3, h 3: rows of 6 bytes
    SwapRowPairs(rows.data(), 2, 3, 3);
    EXPECT_EQ(rows, (Bytes{6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17}));

    // The two bytes of a sample travel together, so 0, 1 is still in that order after the move.
    // The arguments here are w, h, bpp, as in the 8-bit form.
    Bytes rows16 = ramp(2 * 2 * 1 * 2); // w 2, bpp 1: rows of 4 bytes, h 2
    SwapRowPairs16(rows16.data(), 2, 2, 1);
    EXPECT_EQ(rows16, (Bytes{4, 5, 6, 7, 0, 1, 2, 3}));

    Bytes bytes = ramp(6); // w 3, h 2: the odd last byte of each row stays
    SwapAdjacentBytes(bytes.data(), 3, 2);
    EXPECT_EQ(bytes, (Bytes{1, 0, 2, 4, 3, 5}));

    // Sample pairs are swapped within a row, and the byte order inside each sample is kept: 0, 1,
    // 2, 3 becomes 2, 3, 0, 1, not 3, 2, 1, 0.
    Bytes samples = ramp(8); // w 2, h 2: rows of 4 bytes
    SwapAdjacentSamples16(samples.data(), 2, 2);
    EXPECT_EQ(samples, (Bytes{2, 3, 0, 1, 6, 7, 4, 5}));
}

TEST(Swaps, BayerCellSamples)
{
    // 4 x 4 image, value = 10 * row + column.
    Bytes base(16);
    // The values run from 0 to 33 without a repeat, so a sample that moved is always told apart
    // from one that stayed.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            base[y * 4 + x] = static_cast<std::uint8_t>(10 * y + x);
    auto at = [](const Bytes& b, int x, int y) { return static_cast<int>(b[y * 4 + x]); };
    // Modes 0 and 1 swap along one diagonal of a 2 x 2 cell, so rows 2 and 3 form a second full
    // cell. Modes 2 and 3 pair row 1 with row 2, so the next pair would need rows 3 and 4, and a
    // 4-row image has no row 4.
    const struct {
        int mode;
        int ax, ay, bx, by; // one swapped pair in the first cell
        bool lowerCellsSwap;
    } cases[] = {{0, 0, 0, 1, 1, true}, {1, 1, 0, 0, 1, true}, {2, 1, 1, 0, 2, false}, {3, 0, 1, 1, 2, false}};
    for (const auto& c : cases) {
        Bytes b = base;
        SwapBayerCellSamples(b.data(), 4, 4, c.mode);
        EXPECT_EQ(at(b, c.ax, c.ay), at(base, c.bx, c.by)) << "mode " << c.mode;
        EXPECT_EQ(at(b, c.bx, c.by), at(base, c.ax, c.ay)) << "mode " << c.mode;
        // The cell at row 2 would reach row 4 in modes 2 and 3 and stays.
        EXPECT_EQ(at(b, c.ax, c.ay + 2) != at(base, c.ax, c.ay + 2), c.lowerCellsSwap) << "mode " << c.mode;
    }
    Bytes b = base;
    // A mode outside 0 to 3 must leave the image as it was.
    SwapBayerCellSamples(b.data(), 4, 4, 4);
    EXPECT_EQ(b, base);
}

TEST(QuarterTurns, RotateAndTransposeUseTheirOwnFilledStrides)
{
    // 5 x 2 source (stride 16) into 5 rows of 2 pixels (stride 8, 2 fill bytes).
    Bytes src(2 * 16, 0);
    // The largest value is 100 + 40 + 2 = 142, so each channel of each pixel has its own byte
    // value and a mixed-up channel shows as well as a misplaced pixel.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k)
                src[y * 16 + 3 * x + k] = static_cast<std::uint8_t>(100 * y + 10 * x + k);
    // The destination is prefilled with 0xEE so that bytes the calls don't write can be
    // recognised. Its stride follows from the source height: 2 pixels take 6 bytes, filled up to
    // 8.
    Bytes rotated(5 * 8, 0xEE), transposed(5 * 8, 0xEE);
    RotateRgb24(src.data(), rotated.data(), 5, 2);
    TransposeRgb24(src.data(), transposed.data(), 5, 2);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 2; ++y)
            for (int k = 0; k < 3; ++k) {
                // Source row y ends in column 1 - y, so the last source row becomes the first
                // column. Source pixel (0, 1), for example, goes to row 0, column 0.
                EXPECT_EQ(rotated[x * 8 + 3 * (1 - y) + k], 100 * y + 10 * x + k);
                // The transpose keeps y as the column, so it differs from the turn only by the
                // mirrored column order.
                EXPECT_EQ(transposed[x * 8 + 3 * y + k], 100 * y + 10 * x + k);
            }
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(rotated[x * 8 + 6], 0xEE) << "fill bytes are not written";
        EXPECT_EQ(rotated[x * 8 + 7], 0xEE);
    }
}

TEST(Flips, SwapWholeRowsAndNothingElse)
{
    // The odd height gives a middle row that is its own mirror and must stay. The 5 extra bytes
    // would reveal a flip that takes its last row from a wrong offset.
    Bytes buf = ramp(3 * 12 + 5); // 4 x 3 image (stride 12) and 5 bytes after it
    const Bytes before = buf;
    FlipRgb24VerticalMmx(buf.data(), 4, 3);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 12, before.begin() + 24));
    EXPECT_TRUE(std::equal(buf.begin() + 12, buf.begin() + 24, before.begin() + 12));
    EXPECT_TRUE(std::equal(buf.begin() + 24, buf.begin() + 36, before.begin()));
    EXPECT_TRUE(std::equal(buf.begin() + 36, buf.end(), before.begin() + 36));

    // A null buffer is reported by the return value 0 and not dereferenced; a completed flip
    // returns 1.
    EXPECT_EQ(FlipByteRows(nullptr, 10, 3), 0);
    Bytes rows = ramp(6);
    EXPECT_EQ(FlipByteRows(rows.data(), 2, 3), 1);
    EXPECT_EQ(rows, (Bytes{4, 5, 2, 3, 0, 1}));
}

TEST(Quadrants, EachQuadrantHoldsOneCellPosition)
{
    const int w = 4, h = 4;
    Bytes src(w * h * 3);
    // The first channel of pixel i is 4 * i and k fills the gap between pixels, so values reach 62
    // at most and no two bytes are equal.
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k)
            src[3 * i + k] = static_cast<std::uint8_t>(i * 4 + k);
    Bytes a(src.size()), b(src.size());
    SplitBayerQuadrants(src.data(), a.data(), w, h);
    SplitBayerQuadrants2(src.data(), b.data(), w, h);
    // Both variants must give the same bytes, so the position check below needs to look at one
    // result only.
    EXPECT_EQ(a, b);
    // Destination (X, Y) from source column 0, 2, 1, 3 and row 0, 2, 1, 3.
    const int order[4] = {0, 2, 1, 3};
    for (int Y = 0; Y < h; ++Y)
        for (int X = 0; X < w; ++X)
            EXPECT_EQ(a[(Y * w + X) * 3], (order[Y] * w + order[X]) * 4) << X << "," << Y;

    Bytes grey(w * h * 3);
    Bytes raw(w * h);
    for (int i = 0; i < w * h; ++i)
        raw[i] = static_cast<std::uint8_t>(i);
    // The input is one byte per pixel and the output three. The sample's value is repeated in all
    // channels at its quadrant position: output pixel (1, 0) takes raw sample 2.
    SplitBayerQuadrantsToGrey(raw.data(), grey.data(), w, h);
    for (int Y = 0; Y < h; ++Y)
        for (int X = 0; X < w; ++X)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(grey[(Y * w + X) * 3 + k], order[Y] * w + order[X]);

    // An odd size leaves the last column and row alone instead of reading past the source.
    Bytes odd(3 * 3 * 3, 0xEE);
    SplitBayerQuadrants(ramp(27).data(), odd.data(), 3, 3);
    EXPECT_EQ(odd[(2 * 3 + 2) * 3], 0xEE);
}

TEST(CutRegion, MovesTheWholeWindowAndClipsIt)
{
    const int w = 8, h = 8;
    auto image = [&] {
        Bytes img(w * h * 3);
        // Values start at 1, so a 0 found later can only come from blackening, and they end at 64,
        // well below the 0xEE that marks unwritten output.
        for (int i = 0; i < w * h; ++i)
            img[3 * i] = img[3 * i + 1] = img[3 * i + 2] = static_cast<std::uint8_t>(i + 1);
        return img;
    };
    // The window starts at the centre minus half the size in integer division. Centre 4 with
    // height 4 starts at row 2, with width 2 at column 3, and size 3 also starts at 3. The last
    // two cases hang over the upper left and the lower right corner.
    const struct {
        int cx, cy, cw, ch;
        int firstRow, firstCol; // image position of out row 0, column 0 (may be outside)
    } cases[] = {{4, 4, 2, 4, 2, 3}, {4, 4, 3, 3, 3, 3}, {0, 0, 4, 4, -2, -2}, {7, 7, 4, 4, 5, 5}};
    for (const auto& c : cases) {
        // The call changes the image, so each case needs a fresh one and a copy taken beforehand
        // to compare with.
        Bytes img = image();
        const Bytes before = img;
        Bytes out(c.cw * c.ch * 3, 0xEE);
        CutRegionToBuffer(img.data(), out.data(), w, h, c.cx, c.cy, c.cw, c.ch);
        for (int r = 0; r < c.ch; ++r)
            for (int col = 0; col < c.cw; ++col) {
                const int y = c.firstRow + r, x = c.firstCol + col;
                const std::uint8_t got = out[(r * c.cw + col) * 3];
                // A clipped window isn't shifted inwards: output pixels keep their place relative
                // to the centre, and those without an image pixel are left unwritten. For centre
                // (0, 0) and size 4, output row 2, column 2 holds image pixel (0, 0).
                if (x < 0 || y < 0 || x >= w || y >= h) {
                    EXPECT_EQ(got, 0xEE) << "outside the image stays";
                } else {
                    EXPECT_EQ(got, before[(y * w + x) * 3]) << "row " << r << " col " << col;
                    EXPECT_EQ(img[(y * w + x) * 3], 0) << "moved pixels are blackened";
                }
            }
    }
}

TEST(CutRegion, CentresAndSizesAtTheIntLimitsStayInside)
{
    const int w = 8, h = 8;
    Bytes img(w * h * 3);
    for (int i = 0; i < w * h; ++i)
        img[3 * i] = img[3 * i + 1] = img[3 * i + 2] = static_cast<std::uint8_t>(i + 1);
    const Bytes before = img;
    // Adding half the size to the highest int, or subtracting it from the lowest, doesn't fit in
    // an int, so the bounds can't be worked out in plain int arithmetic. The lowest value is
    // written as a difference because 2147483648 itself is no int literal.
    const struct {
        int cx, cy, cw, ch;
    } cases[] = { { 2147483647, 4, 2, 2 }, { -2147483647 - 1, 4, 2, 2 }, { 4, 2147483647, 2, 4 },
        { 4, -2147483647 - 1, 2, 4 } };
    for (const auto& c : cases) {
        Bytes out(c.cw * c.ch * 3, 0xEE);
        CutRegionToBuffer(img.data(), out.data(), w, h, c.cx, c.cy, c.cw, c.ch);
        EXPECT_EQ(img, before) << c.cx << "," << c.cy << ": the window lies outside the image";
        EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << c.cx << "," << c.cy;
    }
}

TEST(CropWindow, EdgesAndFillBytes)
{
    // Near the right edge the window is pushed back to fit: 640 - 200 = 440 for x = 600. An x of
    // 100 is expected to read from column 0, while 300 is used as it is.
    const struct {
        int x;
        int left;
    } cases[] = {{100, 0}, {300, 300}, {600, 440}};
    const int w = 640, h = 4;
    Bytes src(w * h * 3);
    // Dividing by 3 keeps 640 columns within a byte (639 / 3 = 213). The price is that three
    // neighbouring columns share a value, so the check can miss an offset of one or two pixels.
    for (int i = 0; i < w * h; ++i)
        src[3 * i] = static_cast<std::uint8_t>(i % 640 / 3);
    for (const auto& c : cases) {
        // 200 pixels take 600 bytes, already a multiple of 4, so the second row starts at 600 with
        // no fill before it.
        Bytes dst(200 * 3 * 2, 0xEE);
        EXPECT_EQ(CropWindowToBuffer(src.data(), dst.data(), w, h, c.x, 0, 200, 2), 2);
        EXPECT_EQ(dst[0], (c.left) / 3) << c.x;
        EXPECT_EQ(dst[600], (c.left) / 3) << "second row";
    }
    // Width 3 (fill 3): the window at the right edge of the last row must not read past the source.
    Bytes small(5 * 3 * 3);
    for (std::size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<std::uint8_t>(i + 1);
    Bytes dst(2 * 12, 0xEE);
    // The last window row starts at source byte (2 * 5 + 2) * 3 = 36 and its 9 pixel bytes end at
    // 45, the size of the source. Copying the full 12-byte destination row would read 3 bytes too
    // many, so the fill has to be written separately.
    EXPECT_EQ(CropWindowToBuffer(small.data(), dst.data(), 5, 3, 4, 2, 3, 2), 2);
    EXPECT_EQ(dst[0], small[(1 * 5 + 2) * 3]) << "window at column 2, row 1";
    EXPECT_EQ(dst[9], 0) << "fill bytes are cleared";
    EXPECT_EQ(dst[12], small[(2 * 5 + 2) * 3]);
    EXPECT_EQ(CropWindowToBuffer(small.data(), dst.data(), 5, 3, 0, 2, 3, 0), 2) << "no row: the top edge";
}

TEST(Thumbnails, LowerLeftQuarterKeepsTheCells)
{
    const int w = 8, h = 8;
    Bytes src(w * h * 3);
    // Neighbouring columns differ by 2 and rows by 16, with a maximum of 112 + 14 + 2 = 128, so
    // nothing wraps and the averages below come out as whole numbers.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                src[(y * w + x) * 3 + k] = static_cast<std::uint8_t>(16 * y + 2 * x + k);
    auto s = [&](int x, int y) { return 16 * y + 2 * x; };
    Bytes cells(src.size()), filtered(src.size()), average(src.size());
    ThumbnailBayerCells(src.data(), cells.data(), w, h);
    ThumbnailBayerFiltered(src.data(), filtered.data(), w, h);
    ThumbnailBayerAverage(src.data(), average.data(), w, h);
    auto d = [&](const Bytes& b, int x, int y) { return static_cast<int>(b[(y * w + x) * 3]); };
    // Destination cell (2, 4) comes from source cell (4, 0).
    EXPECT_EQ(d(cells, 2, 4), s(4, 0));
    EXPECT_EQ(d(cells, 3, 5), s(5, 1));
    // Averages use samples two apart, since direct neighbours belong to other cell positions. Here
    // (10 + 14) >> 1 = 12; odd columns on even rows average sideways, even columns on odd rows
    // downwards, and odd on odd takes four samples.
    EXPECT_EQ(d(filtered, 3, 4), (s(5, 0) + s(7, 0)) >> 1);
    EXPECT_EQ(d(filtered, 2, 5), (s(4, 1) + s(4, 3)) >> 1);
    EXPECT_EQ(d(filtered, 3, 5), (s(5, 1) + s(7, 1) + s(5, 3) + s(7, 3)) >> 2);
    // This variant averages four samples for the even position too: (8 + 12 + 40 + 44) >> 2 = 26.
    EXPECT_EQ(d(average, 2, 4), (s(4, 0) + s(6, 0) + s(4, 2) + s(6, 2)) >> 2);
    for (const Bytes* b : {&cells, &filtered, &average}) {
        EXPECT_TRUE(std::equal(b->begin(), b->begin() + w * h / 2 * 3, src.begin())) << "upper half is a copy";
        EXPECT_EQ(d(*b, 4, 4), s(4, 4)) << "right half of the lower rows is a copy";
    }
}

TEST(Magnifier, EnlargesAroundThePointAndClipsIt)
{
    const int w = 8, h = 4; // stride 24
    auto image = [&] {
        Bytes img(24 * h);
        // Read as decimal digits, a value names its source: 11 is row 1, column 1.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img[y * 24 + 3 * x] = static_cast<std::uint8_t>(10 * y + x);
        return img;
    };
    Bytes img = image(), save(24 * h, 0);
    // The save buffer is as large as the image, because the square is kept there at its image
    // offsets. The image is overwritten while it is being enlarged, so sampling has to come from
    // the copy.
    MagnifyAroundPoint(img.data(), save.data(), w, h, 2 * w, 2 * h, 0, 0, 2);
    // Columns 0..2 and rows 0..2, sampled from column 0 and row 0 outwards at half steps.
    const int expected[3][3] = {{0, 0, 1}, {0, 0, 1}, {10, 10, 11}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img[y * 24 + 3 * x], expected[y][x]) << x << "," << y;
    EXPECT_EQ(img[3 * 3], 3) << "outside the square";
    EXPECT_EQ(save[24 + 3], 11) << "save holds the original square";

    Bytes far = image();
    // The bottom left pixel is the clipped centre, and the centre maps to itself, so it keeps its
    // value 30.
    MagnifyAroundPoint(far.data(), save.data(), w, h, 2 * w, 2 * h, -50, 900, 1);
    EXPECT_EQ(far[3 * 24 + 0], 30) << "a point beyond the frame is clipped to its corner";
    Bytes none = image();
    // A frame size of 0 in both directions must leave the image untouched.
    MagnifyAroundPoint(none.data(), save.data(), w, h, 0, 0, 3, 3, 1);
    EXPECT_EQ(none, image());

    // A radius at the int limit covers the whole image: pixel (x, y) takes saved pixel (x / 2, y / 2).
    Bytes whole = image();
    // With this radius, point plus radius exceeds int, so the square has to be clipped to the
    // image without forming that sum in int. Pixel (7, 3) then takes saved pixel (3, 1), value 13.
    MagnifyAroundPoint(whole.data(), save.data(), w, h, 2 * w, 2 * h, 3, 1, 2147483647);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(whole[y * 24 + 3 * x], 10 * (y / 2) + x / 2) << x << "," << y;
}

} // namespace
