// Per-pixel value adjustments: colour matrices, the knot tone curve and lookup tables, chroma gains,
// YUV 4:4:4 rank filters and gains, and two small generators.
#include "ImageProc/ImgProc/colour_adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ImageProc/ImgProc/filters.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/yuv444.h"

namespace imgproc {

namespace {

// Changes pixel values in place or from one buffer to another, with the colour bytes in the order
// B, G, R. The YUV functions convert into a work buffer supplied by the caller, alter it and
// convert back; inYuv does this for changes that need one pixel only, while RankFilter3x3Luma
// keeps a second copy for its neighbourhoods. BuildKnotCurveLut fills a table of 256 ints of the
// kind the lookup functions take, and those clamp the entries to bytes themselves. Some functions
// expect packed rows and others filled rows, so the layout has to be checked before a buffer is
// passed on.
inline std::uint8_t clampByte(long long v)
{
    return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
}

inline std::uint8_t clampTruncByte(double v)
{
    // The clamp must come before the cast, since converting a double outside the byte range is
    // undefined. The fraction is dropped: 99.9 gives 99.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

inline std::size_t pixelCount(int w, int h)
{
    return packedImageBytes(w, h) / 3;
}

// Calls f(pixel) for every pixel of a filled-row image.
template <typename F>
void forEachFilledPixel(std::uint8_t* img, int w, int h, F f)
{
    if (w <= 0 || h <= 0)
        return;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f(img + y * stride + 3 * static_cast<std::size_t>(x));
}

void matrix128(const std::uint8_t* src, std::uint8_t* dst, const int* m, std::size_t n)
{
    // Coefficients are in units of 1/128, so 128 stands for 1.0. A row of 64, 64, 0 with R = 100
    // and G = 50 gives 9600 / 128 = 75.
    auto apply = [](long long sum) { return clampByte(sum < 0 ? 0 : sum / 128); };
    for (std::size_t i = 0; i < n; ++i) {
        // All three bytes are read before any is written, which lets ApplyColorMatrix128InPlace
        // pass the same buffer as src and dst. The 64-bit type keeps products with large
        // coefficients from overflowing.
        const long long B = src[3 * i], G = src[3 * i + 1], R = src[3 * i + 2];
        dst[3 * i + 2] = apply(m[0] * R + m[1] * G + m[2] * B);
        dst[3 * i + 1] = apply(m[3] * R + m[4] * G + m[5] * B);
        dst[3 * i] = apply(m[6] * R + m[7] * G + m[8] * B);
    }
}

// Converts src to YUV 4:4:4 in work, lets change() alter each YUV pixel, converts back into dst.
template <typename F>
void inYuv(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, F change)
{
    if (!src || !dst || !work || w <= 0 || h <= 0)
        return;
    Rgb24ToYuv444(src, work, w, h);
    // change() sees one pixel at a time and alters it in work, so it cannot rely on neighbours
    // still being unmodified.
    forEachFilledPixel(work, w, h, change);
    Yuv444ToRgb24(work, dst, w, h);
}

// The nine values of byte k around (x, y), coordinates clamped, sorted ascending.
std::array<int, 9> sortedNeighbourhood(const std::uint8_t* img, std::size_t stride, int w, int h, int x, int y, int k)
{
    std::array<int, 9> v;
    int i = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // At the border the edge pixels are repeated, so there are always nine values; in a
            // corner the corner pixel counts four times.
            const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
            v[i++] = img[yy * stride + 3 * static_cast<std::size_t>(xx) + k];
        }
    SortInts(v.data(), 9);
    return v;
}

} // namespace

void ApplyColorMatrix128(const std::uint8_t* src, std::uint8_t* dst, const int* m, int w, int h)
{
    if (src && dst && m)
        matrix128(src, dst, m, pixelCount(w, h));
}

void ApplyColorMatrix128InPlace(std::uint8_t* img, const int* m, int w, int h)
{
    if (img && m)
        matrix128(img, img, m, pixelCount(w, h));
}

void ApplyColorMatrixDouble(const std::uint8_t* src, std::uint8_t* dst, const double* m, int w, int h)
{
    if (!src || !dst || !m || w <= 0 || h <= 0)
        return;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = y * stride + 3 * static_cast<std::size_t>(x);
            const double B = src[i], G = src[i + 1], R = src[i + 2];
            dst[i + 2] = clampTruncByte(m[0] * R + m[1] * G + m[2] * B);
            dst[i + 1] = clampTruncByte(m[3] * R + m[4] * G + m[5] * B);
            dst[i] = clampTruncByte(m[6] * R + m[7] * G + m[8] * B);
        }
}

void BuildKnotCurveLut(int* lut, const int* x, const int* y)
{
    if (!lut || !x || !y)
        return;
    // Kept from one v to the next: a value that lies in no segment uses the last one found, or
    // segment 0 before any match. With x[16] = 255, v = 255 continues the segment of 254. Both x
    // and y must hold 17 knots.
    int k = 0;
    for (int v = 0; v < 256; ++v) {
        for (int s = 0; s < 16; ++s)
            if (x[s] <= v && v < x[s + 1]) {
                k = s;
                break;
            }
        const long long width = static_cast<long long>(x[k + 1]) - x[k];
        // Slope in units of 1/256. From (0, 0) to (64, 96) it is 96 * 256 / 64 = 384, so v = 10
        // gives 3840 >> 8 = 15. A width of 0 can only come from segment 0 before any match,
        // because the search does not select empty segments.
        const long long slope = width == 0 ? 0 : ((static_cast<long long>(y[k + 1]) - y[k]) * 256) / width;
        // Knots may sit at the int limits: a product beyond 64 bits saturates, which the final
        // clamp maps to the same entry as the exact value.
        long long product = 0;
        if (__builtin_mul_overflow(v - static_cast<long long>(x[k]), slope, &product))
            product = (v - static_cast<long long>(x[k]) < 0) != (slope < 0) ? std::numeric_limits<long long>::min()
                                                                            : std::numeric_limits<long long>::max();
        const long long value = y[k] + (product >> 8);
        // Only the upper end is limited to 255; negative entries stay in the table and become 0
        // when it is applied.
        lut[v] = static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), 255));
    }
}

void ApplyLutRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, const int* lut)
{
    if (!src || !dst || !lut || w <= 0 || h <= 0)
        return;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y)
        for (std::size_t i = y * stride; i < y * stride + 3 * static_cast<std::size_t>(w); ++i)
            dst[i] = clampByte(lut[src[i]]);
}

void ApplyLutRgb24InPlace(std::uint8_t* img, int w, int h, const int* lut)
{
    // Works in place because each output byte depends only on the input byte at the same position.
    ApplyLutRgb24(img, img, w, h, lut);
}

void ApplyByteLut(std::uint8_t* img, int w, int h, const int* lut)
{
    if (!img || !lut)
        return;
    // Clamping the table once spares a clamp for each image byte. The rows are packed, so the
    // image can be walked as a single run.
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(lut[i]);
    const std::size_t n = packedImageBytes(w, h);
    for (std::size_t i = 0; i < n; ++i)
        img[i] = table[img[i]];
}

void ScaleChromaBytes(std::uint8_t* buf, int w, int h, int gain, int sel)
{
    if (!buf)
        return;
    // The buffer holds two bytes a pixel: sel 1 or 2 picks the first byte of each pair, other
    // values the second.
    const int offset = (sel == 1 || sel == 2) ? 0 : 1;
    const std::size_t n = (w > 0 && h > 0) ? static_cast<std::size_t>(w) * h : 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t& b = buf[2 * i + offset];
        const long long c = b - 128;
        const long long scaled = std::llabs(c) * gain;
        // A gain of 256 leaves the byte as it is. The shift rounds down, not towards 128: with
        // gain 128, byte 131 becomes 129 (1.5 to 1), but 125 becomes 126 (-1.5 to -2).
        b = clampByte(((c >= 0 ? scaled : -scaled) >> 8) + 128);
    }
}

void RankFilter3x3Rgb(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t*, int w, int h, int mode)
{
    // A mode outside 1 to 3 leaves dst unwritten.
    if (!src || !dst || w <= 0 || h <= 0 || mode < 1 || mode > 3)
        return;
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // All three bytes are sorted before any result is formed, because mode 3 uses a green
            // value for blue. src and dst must be different buffers, since later pixels still need
            // the original neighbours.
            std::array<int, 9> s[3];
            for (int k = 0; k < 3; ++k)
                s[k] = sortedNeighbourhood(src, stride, w, h, x, y, k);
            std::uint8_t* out = dst + y * stride + 3 * static_cast<std::size_t>(x);
            for (int k = 0; k < 3; ++k) {
                const std::array<int, 9>& v = s[k];
                // Sum of the third to fifth smallest values, so the brightest four have no
                // influence. A flat area of 80 gives 240, three times its level.
                const int S = v[2] + v[3] + v[4];
                int result;
                if (mode == 1) {
                    result = std::min(S, 255);
                } else if (mode == 2) {
                    const int sum = k == 0 ? v[2] + v[3] + (v[4] >> 1) : S;
                    // Halved, the sum fits a byte up to 511. A flat 80 becomes 120 in green and
                    // red, and (80 + 80 + 40) >> 1 = 100 in blue.
                    result = sum < 512 ? sum >> 1 : 255;
                } else {
                    // Blue takes the third smallest green value in place of its own. A flat grey
                    // of 60 gives 60 + 60 + 30 - 8 = 142 in blue and 180 - 16 = 164 in the other
                    // two.
                    result = k == 0 ? std::clamp(s[1][2] + v[3] + (v[4] >> 1) - 8, 0, 255) : std::clamp(S - 16, 0, 255);
                }
                out[k] = static_cast<std::uint8_t>(result);
            }
        }
}

void RankFilter3x3Luma(const std::uint8_t* src, std::uint8_t* work, std::uint8_t* out, int w, int h, int mode)
{
    if (!src || !work || !out || w <= 0 || h <= 0)
        return;
    Rgb24ToYuv444(src, out, w, h);
    // The neighbourhoods are read from this unaltered copy while out is changed pixel by pixel;
    // with a single buffer, filtered values would leak into the next pixels.
    std::memcpy(work, out, filledImageBytes(w, h));
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = out + y * stride + 3 * static_cast<std::size_t>(x);
            const std::array<int, 9> v = sortedNeighbourhood(work, stride, w, h, x, y, 0);
            const int S = v[2] + v[3] + v[4];
            switch (mode) {
            case 1:
                px[0] = static_cast<std::uint8_t>(S < 512 ? S >> 1 : 255);
                break;
            case 2:
                px[0] = static_cast<std::uint8_t>(std::min(S, 255));
                break;
            case 3:
                // Uses the pixel's own luma and not the sorted values: 70 becomes 210, and from 85
                // on the result is 255.
                px[0] = static_cast<std::uint8_t>(std::min(3 * px[0], 255));
                break;
            case 4:
            case 5:
                px[0] = static_cast<std::uint8_t>(std::clamp(S - 32, 0, 255));
                if (mode == 5) {
                    // Entry 4 of the nine sorted values is the median, so mode 5 also smooths both
                    // chroma bytes.
                    px[1] = static_cast<std::uint8_t>(sortedNeighbourhood(work, stride, w, h, x, y, 1)[4]);
                    px[2] = static_cast<std::uint8_t>(sortedNeighbourhood(work, stride, w, h, x, y, 2)[4]);
                }
                break;
            default:
                break;
            }
        }
    // The RGB result goes into work, overwriting the copy; out is left holding the filtered YUV
    // image. An unknown mode gives just the conversion there and back.
    Yuv444ToRgb24(out, work, w, h);
}

void ScaleLuma(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, double factor)
{
    inYuv(src, dst, work, w, h, [&](std::uint8_t* px) { px[0] = clampTruncByte(px[0] * factor); });
}

void CoreChroma(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, int tV, int tU,
                double gV, double gU)
{
    auto core = [](std::uint8_t& byte, int t, double g) {
        const int c = byte - 128;
        const int a = std::abs(c);
        // Chroma weaker than the threshold is left as it is, not set to grey.
        if (a < t)
            return;
        // Only the part above t is scaled, so the curve has no jump at t. With t = 10 and g = 1.5,
        // byte 168 has a = 40, giving 30 * 1.5 + 10 = 55 and the new byte 183.
        const double magnitude = std::trunc((a - static_cast<double>(t)) * g) + t;
        const double signedValue = c > 0 ? magnitude : (c < 0 ? -magnitude : 0.0);
        byte = static_cast<std::uint8_t>(static_cast<int>(std::clamp(signedValue, -127.0, 127.0)) + 128);
    };
    inYuv(src, dst, work, w, h, [&](std::uint8_t* px) {
        // Byte 1 takes the U settings and byte 2 the V settings, although the parameter list names
        // V first.
        core(px[1], tU, gU);
        core(px[2], tV, gV);
    });
}

void ScaleChroma(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* work, int w, int h, double g)
{
    auto scale = [g](std::uint8_t& byte) {
        // The product is truncated towards 0, and the limit of 127 keeps the byte within 1 to 255.
        // With g = 1.5, byte 100 becomes 128 - 42 = 86.
        byte = static_cast<std::uint8_t>(static_cast<int>(std::clamp((byte - 128) * g, -127.0, 127.0)) + 128);
    };
    inYuv(src, dst, work, w, h, [&](std::uint8_t* px) {
        scale(px[1]);
        scale(px[2]);
    });
}

int RadialFalloff(int x, int y, int w, int h, int k)
{
    const double cx = w >> 1, cy = h >> 1;
    // Distance from the centre to the corner (0, 0), where the falloff reaches k. With w = 640, h
    // = 480 and k = 100, D is 400, so the point (0, 240) gets 320 / 400 * 100 = 80.
    const double D = std::sqrt(cx * cx + cy * cy);
    const double dx = std::fabs(cx - x), dy = std::fabs(cy - y);
    // Neither side is longer than one pixel here, so there is no distance to divide by.
    if (D == 0.0)
        return (dx == 0.0 && dy == 0.0) ? 0 : k;
    const double r = std::sqrt((dx / D) * (dx / D) + (dy / D) * (dy / D));
    // A negative k beyond the corners would leave the int range.
    return static_cast<int>(
        std::clamp(std::min<double>(k, k * r), static_cast<double>(std::numeric_limits<int>::min()),
            static_cast<double>(std::numeric_limits<int>::max())));
}

void DrawRadialShading(std::uint8_t* img, int w, int h, int off, int k)
{
    if (!img || w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Offsets and scales may be as large as an int: positions and 4d are taken in 64 bits.
            auto at = [off](int v) {
                return static_cast<int>(std::clamp<long long>(
                    static_cast<long long>(v) + off, 0, std::numeric_limits<int>::max()));
            };
            const long long d = std::min(k, RadialFalloff(at(x), at(y), w, h, k));
            // White up to d = 38, then falling by 4 for each 3 steps of d, down to 96 from d = 157
            // on; d = 60 gives 305 - 80 = 225.
            const int grey = static_cast<int>(std::clamp<long long>(305 - (4 * d) / 3, 96, 255));
            std::memset(img + (static_cast<std::size_t>(y) * w + x) * 3, grey, 3);
        }
}

int FoldedLevelWeight(int v, int n, int s, int lim)
{
    // Keeps both 1 << n and v >> (n + 1) within the valid shift range of an int.
    n = std::clamp(n, 0, 30);
    if (v <= (1 << n))
        return 255;
    // The level above the low n + 1 bits, times 16, joined with the low four bits of v. With n = 4
    // and v = 100 this is 48 | 4 = 52, so s = 0 gives 255 - 52 = 203.
    long long t = (static_cast<long long>(v >> (n + 1)) << 4) | (v & 15);
    // A positive s makes the weight fall faster, a negative one slower: from t = 52, s = 1 gives
    // 151 and s = -1 gives 229.
    if (s > 0)
        t <<= std::min(s, 31);
    else
        t >>= std::min(-static_cast<long long>(s), 63LL);
    // lim is applied last and therefore wins, even when it is above 255.
    return static_cast<int>(std::max<long long>(lim, std::min<long long>(255 - t, 255)));
}

} // namespace imgproc
