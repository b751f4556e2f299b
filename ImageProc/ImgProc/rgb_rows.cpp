// Row and colour-order routines around the JPEG coder.
#include "ImageProc/ImgProc/rgb_rows.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

using std::size_t;
using std::uint8_t;

// Widening before the multiplication keeps 3 * w from overflowing an int.
inline size_t rowBytes(int w)
{
    return 3 * static_cast<size_t>(w);
}

// Yields an empty pointer instead of throwing when memory is short. The trailing parentheses zero
// the buffer, so the fill bytes that AddRowFill skips are 0.
std::unique_ptr<uint8_t[]> allocate(size_t n)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]());
}

// Copies row y of src to row h-1-y of dst, exchanging bytes 0 and 2 of every pixel.
void flipSwap(const uint8_t* src, uint8_t* dst, int w, int h, size_t dstStride)
{
    const size_t n = rowBytes(w);
    // Rows are written from the far end of dst while src is read from its start, so the two
    // buffers must not overlap.
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + n * static_cast<size_t>(y);
        uint8_t* d = dst + dstStride * static_cast<size_t>(h - 1 - y);
        for (size_t i = 0; i < n; i += 3) {
            d[i] = s[i + 2];
            d[i + 1] = s[i + 1];
            d[i + 2] = s[i];
        }
        // Clears the row fill; for tight rows the length is 0.
        std::memset(d + n, 0, dstStride - n);
    }
}

// Applies fn to every pixel of a packed-row image; 0 when the image is null.
template <class Fn>
int forEachPixel(uint8_t* image, int w, int h, Fn fn)
{
    if (!image)
        return 0;
    // An empty image counts as success; only a null pointer reports 0.
    if (w <= 0 || h <= 0)
        return 1;
    const size_t n = rowBytes(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < n; i += 3)
        fn(image + i);
    return 1;
}

} // namespace

// Only the sign of n is tested, so the caller keeps it below the image height.
void CopyRgbRowToImage(const uint8_t* row, int w, uint8_t* image, int n)
{
    if (row && image && w > 0 && n >= 0)
        std::memcpy(image + rowBytes(w) * static_cast<size_t>(n), row, rowBytes(w));
}

void ExpandGreyRowToImage(const uint8_t* row, int w, uint8_t* image, int n)
{
    if (!row || !image || w <= 0 || n < 0)
        return;
    uint8_t* d = image + rowBytes(w) * static_cast<size_t>(n);
    for (int x = 0; x < w; ++x, d += 3)
        d[0] = d[1] = d[2] = row[x];
}

std::unique_ptr<uint8_t[]> CopyRowsTight(const uint8_t* src, int w, int srcStride, int h)
{
    if (!src || w <= 0 || h <= 0 || srcStride < 0)
        return nullptr;
    // Copies 3w bytes per row and steps the source by srcStride, leaving out whatever lies between
    // the rows.
    auto out = allocate(rowBytes(w) * static_cast<size_t>(h));
    if (out)
        for (int y = 0; y < h; ++y)
            std::memcpy(out.get() + rowBytes(w) * static_cast<size_t>(y),
                        src + static_cast<size_t>(srcStride) * static_cast<size_t>(y), rowBytes(w));
    return out;
}

std::unique_ptr<uint8_t[]> AddRowFill(const uint8_t* src, int w, int h, int& outStride)
{
    // Cleared first and set only after the copy, so a failed call reports a stride of 0.
    outStride = 0;
    if (!src || w <= 0 || h <= 0)
        return nullptr;
    // Rounds 24w bits up to whole 32-bit words, in bytes: w = 5 gives 151 >> 3 = 18, then 16,
    // which is 15 pixel bytes and one of fill. The 64-bit arithmetic lets the limit check see the
    // true value.
    const long long stride64 = ((24LL * w + 31) >> 3) & ~3LL;
    // The stride is reported as an int: a wider row would be cut short and overrun the copy.
    if (stride64 > INT_MAX)
        return nullptr;
    const int stride = static_cast<int>(stride64);
    auto out = allocate(static_cast<size_t>(stride) * static_cast<size_t>(h));
    if (!out)
        return nullptr;
    for (int y = 0; y < h; ++y)
        std::memcpy(out.get() + static_cast<size_t>(stride) * static_cast<size_t>(y),
                    src + rowBytes(w) * static_cast<size_t>(y), rowBytes(w));
    outStride = stride;
    return out;
}

int FlipByteRows(uint8_t* buffer, int rowLength, int h)
{
    if (!buffer)
        return 0;
    if (rowLength <= 0 || h <= 1)
        return 1;
    const size_t n = static_cast<size_t>(rowLength);
    auto temp = allocate(n);
    if (!temp)
        return 0;
    // Swaps pairs from the outside inwards through one spare row. With h = 5, rows 0 and 4 and
    // rows 1 and 3 change places and row 2 stays.
    for (int i = 0; i < h / 2; ++i) {
        uint8_t* a = buffer + n * static_cast<size_t>(i);
        uint8_t* b = buffer + n * static_cast<size_t>(h - 1 - i);
        std::memcpy(temp.get(), a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, temp.get(), n);
    }
    return 1;
}

// Returns 1 even when the arguments rule out any copying.
int FlipSwapToTight(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (src && dst && w > 0 && h > 0)
        flipSwap(src, dst, w, h, rowBytes(w));
    return 1;
}

int FlipSwapToDibRows(const uint8_t* src, uint8_t* dst, int w, int h)
{
    // 3w + (w mod 4) is the 4-byte alignment of 24-bit rows.
    if (src && dst && w > 0 && h > 0)
        flipSwap(src, dst, w, h, static_cast<size_t>(filledStride(w)));
    return 1;
}

int SwapRedBlueInPlace(uint8_t* image, int w, int h)
{
    return forEachPixel(image, w, h, [](uint8_t* p) { std::swap(p[0], p[2]); });
}

int Rgb24ToGreyWeighted(uint8_t* image, int w, int h)
{
    return forEachPixel(image, w, h, [](uint8_t* p) {
        // The sum is complete before any byte is replaced, and its fraction is cut off: bytes 100,
        // 50, 200 give 82.05, stored as 82. The weights add up to 1, which keeps the result within
        // a byte.
        p[0] = p[1] = p[2] = static_cast<uint8_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    });
}

} // namespace imgproc
