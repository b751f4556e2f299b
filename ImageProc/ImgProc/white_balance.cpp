// Automatic white balance: Bayer cell gains and grey-world balances of RGB24 and grey-mosaic images.
#include "ImageProc/ImgProc/white_balance.h"

#include <algorithm>
#include <cstring>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

// Balances 8-bit images by measuring channel means, turning them into gains and scaling the
// samples. In the packed image functions, pixelCount sets the loop length, channelMeans yields
// truncated integer means, divisor keeps the quotients finite and clampTrunc makes the bytes.
// Packed pixels lie in memory as B, G, R, so gain arrays indexed by byte follow that order.
// Balances towards the largest mean limit their gains to 0.5 .. 2, whereas those towards green do
// not. The mosaic functions walk two-by-two cells through MosaicCells instead.
constexpr double kMinDivisor = 0.0001;

inline double divisor(double mean)
{
    return mean < kMinDivisor ? kMinDivisor : mean;
}

// Callers pass the largest mean as ref, so the lower limit matters only when no mean is positive:
// 0 / 0.0001 gives 0, raised to 0.5. A mean of 0 beside a ref of 100 gives 1000000, cut to 2.
inline double limitedGain(double ref, double mean)
{
    return std::clamp(ref / divisor(mean), 0.5, 2.0);
}

// trunc(v) clamped to 0..255, safe for gains of any size.
inline std::uint8_t clampTrunc(double v)
{
    // The clamp must precede the cast, because converting an out-of-range double to a byte is
    // undefined.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

inline std::size_t pixelCount(int w, int h)
{
    // Widening w first keeps the product out of int; a non-positive side gives 0, so pixel loops
    // do not run.
    return (w > 0 && h > 0) ? static_cast<std::size_t>(w) * h : 0;
}

struct Means {
    long long r, g, b;
};

// Integer means over all pixels of a packed image (sum / max(count, 1)).
Means channelMeans(const std::uint8_t* img, std::size_t n)
{
    long long s[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        s[0] += img[3 * i];
        s[1] += img[3 * i + 1];
        s[2] += img[3 * i + 2];
    }
    const long long d = std::max<long long>(static_cast<long long>(n), 1);
    // Byte 0 of a pixel is B, hence the reversed order into r, g, b.
    return {s[2] / d, s[1] / d, s[0] / d};
}

// Where the B sample of each cell starts for phase p, and the cells that lie wholly inside the image.
struct MosaicCells {
    int startCol, startRow;
    // Phases below 0 act as 0 and those above 3 as 3; for example, p = 2 starts at column 0, row
    // 1.
    MosaicCells(int p) : startCol(p > 3 ? 1 : (p < 0 ? 0 : (p & 1))), startRow(p >= 2 ? 1 : 0) {}
    template <typename F>
    void forEach(int w, int h, F f) const
    {
        // With startRow 1 and h = 6 the cells start at rows 1 and 3, leaving rows 0 and 5
        // unvisited. The second test drops a half cell when h is odd and startRow is 0.
        for (int y = startRow; y < h - startRow && y + 1 < h; y += 2)
            for (int x = startCol; x < w - startCol && x + 1 < w; x += 2)
                f(x, y);
    }
};

} // namespace

// Means 50, 100, 101, 80 give m = 100 and ref = 100, hence gains 128, 64, 64 and 80.
void ComputeAwbGains(int c0, int g1, int g2, int c3, int* out0, int* out1, int* out2, int* out3)
{
    const int m = static_cast<int>((static_cast<long long>(g1) + g2) / 2);
    const double ref = std::max({c0, m, c3});
    *out0 = static_cast<int>(limitedGain(ref, c0) * 64);
    *out1 = *out2 = static_cast<int>(limitedGain(ref, m) * 64);
    *out3 = static_cast<int>(limitedGain(ref, c3) * 64);
}

void ApplyBayerCellGains(std::uint8_t* raw, int w, int h, int g0, int g1, int g2, int g3, int p)
{
    if (!raw)
        return;
    p = normaliseBayerPhase(p);
    const int pr = p >> 1, pc = p & 1;
    const long long gains[4] = {g0, g1, g2, g3};
    for (int y = 0; y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2)
            for (int k = 0; k < 4; ++k) {
                const int r = k >> 1, c = k & 1;
                // The XOR maps canonical position k to its place in this phase's cell: with pr = 0
                // and pc = 1, k = 0 lands in column 1.
                std::uint8_t& v = raw[static_cast<std::size_t>(y + (r ^ pr)) * w + x + (c ^ pc)];
                // A gain of 64 leaves the sample unchanged; 200 with gain 96 gives 300, stored as
                // 255. An odd last row or column is never reached.
                v = static_cast<std::uint8_t>(std::clamp<long long>((v * gains[k]) >> 6, 0, 255));
            }
}

void GrayWorldAwbClamped(std::uint8_t* img, int w, int h)
{
    if (!img)
        return;
    const std::size_t n = pixelCount(w, h);
    const Means m = channelMeans(img, n);
    const double ref = static_cast<double>(std::max({m.r, m.g, m.b}));
    const double gains[3] = {limitedGain(ref, m.b), limitedGain(ref, m.g), limitedGain(ref, m.r)};
    for (std::size_t i = 0; i < 3 * n; ++i)
        img[i] = clampTrunc(img[i] * gains[i % 3]);
}

void MeanRgb24ChannelsMmx(const std::uint8_t* img, int w, int h, int* outR, int* outG, int* outB)
{
    const std::size_t n = pixelCount(w, h);
    // 64-bit totals: 32-bit ones would wrap above about 16 million pixels.
    const Means m = img ? channelMeans(img, n) : Means{0, 0, 0};
    *outR = static_cast<int>(m.r);
    *outG = static_cast<int>(m.g);
    *outB = static_cast<int>(m.b);
}

// Truncates twice, once per block of eight pixels and once over the blocks, so it can fall below
// the exact mean: block sums 15 and 17 give (1 + 2) / 2 = 1, not 2. Pixels after the last full
// block are ignored.
void MeanRgb24ChannelsMmxBlocks(const std::uint8_t* img, int w, int h, int* outR, int* outG, int* outB)
{
    const std::size_t n = pixelCount(w, h);
    long long total[3] = {0, 0, 0};
    for (std::size_t block = 0; img && block + 8 <= n; block += 8) {
        int s[3] = {0, 0, 0};
        for (std::size_t i = block; i < block + 8; ++i)
            for (int k = 0; k < 3; ++k)
                s[k] += img[3 * i + k];
        for (int k = 0; k < 3; ++k)
            total[k] += s[k] / 8;
    }
    // This is the number of full blocks, raised to 1 so that small or empty images do not divide
    // by zero.
    const long long d = std::max<long long>(std::max<long long>(static_cast<long long>(n), 1) / 8, 1);
    *outB = static_cast<int>(total[0] / d);
    *outG = static_cast<int>(total[1] / d);
    *outR = static_cast<int>(total[2] / d);
}

void ApplyRgbGainsMmx(std::uint8_t* img, int w, int h, double gR, double gG, double gB)
{
    if (!img)
        return;
    // Each channel has only 256 possible inputs, so the floating-point work is done once per value
    // rather than per pixel.
    std::uint8_t tables[3][256];
    const double gains[3] = {gB, gG, gR};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i)
            tables[k][i] = clampTrunc(i * gains[k]);
    const std::size_t n = pixelCount(w, h);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* px = img + 3 * i;
        px[0] = tables[0][px[0]];
        px[1] = tables[1][px[1]];
        px[2] = tables[2][px[2]];
    }
}

// Below the size switch this gives the same bytes as GrayWorldAwbClamped; from w + h = 6000 on,
// block means may shift the gains slightly.
void GrayWorldAwbMmx(std::uint8_t* img, int w, int h)
{
    const std::size_t n = pixelCount(w, h);
    if (!img || n == 0 || n % 8 != 0) {
        GrayWorldAwbClamped(img, w, h);
        return;
    }
    int r, g, b;
    if (static_cast<long long>(w) + h >= 6000)
        MeanRgb24ChannelsMmxBlocks(img, w, h, &r, &g, &b);
    else
        MeanRgb24ChannelsMmx(img, w, h, &r, &g, &b);
    const double ref = std::max({r, g, b});
    ApplyRgbGainsMmx(img, w, h, limitedGain(ref, r), limitedGain(ref, g), limitedGain(ref, b));
}

void GrayWorldAwbToGreen(std::uint8_t* img, int w, int h)
{
    if (!img)
        return;
    const std::size_t n = pixelCount(w, h);
    const Means m = channelMeans(img, n);
    // The gain as trunc(10000 * g) in 64 bits: a mean of 0 gives a gain far beyond 32 bits.
    const double g = static_cast<double>(m.g);
    const long long gr = static_cast<long long>(std::min(10000.0 * (g / divisor(m.r)), 1e15));
    const long long gb = static_cast<long long>(std::min(10000.0 * (g / divisor(m.b)), 1e15));
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* px = img + 3 * i;
        // Green mean 100 over blue mean 80 gives gb = 12500, so a sample of 200 becomes 250. Green
        // bytes are left alone.
        px[0] = static_cast<std::uint8_t>(std::min<long long>(255, gb * px[0] / 10000));
        px[2] = static_cast<std::uint8_t>(std::min<long long>(255, gr * px[2] / 10000));
    }
}

void GrayWorldAwbToGreenMmx(std::uint8_t* img, int w, int h)
{
    GrayWorldAwbToGreen(img, w, h);
}

// Uses untruncated gains, so results can differ by one from the in-place form: means 100 and 30
// turn a sample of 30 into 100 here but 99 there.
void GrayWorldAwbToGreenCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst)
        return;
    const std::size_t n = pixelCount(w, h);
    const Means m = channelMeans(src, n);
    const double gr = m.g / divisor(m.r), gb = m.g / divisor(m.b);
    for (std::size_t i = 0; i < n; ++i) {
        dst[3 * i] = clampTrunc(src[3 * i] * gb);
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = clampTrunc(src[3 * i + 2] * gr);
    }
}

// params holds an offset and a gain for each of the four cell positions, row by row, the offset
// being added first: sample 50, offset -10, gain 1.5 gives 60. Pixels outside whole cells are not
// written to dst.
void ApplyMosaicOffsetGain(const std::uint8_t* src, std::uint8_t* dst, int w, int h, const double* params, int p)
{
    if (!src || !dst || !params)
        return;
    MosaicCells(p).forEach(w, h, [&](int x, int y) {
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = (static_cast<std::size_t>(y + (k >> 1)) * w + x + (k & 1)) * 3;
            std::memset(dst + i, clampTrunc((src[i] + params[2 * k]) * params[2 * k + 1]), 3);
        }
    });
}

void GrayWorldAwbMosaic(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int p)
{
    if (!src || !dst)
        return;
    const MosaicCells cells(p);
    long long sum[4] = {0, 0, 0, 0};
    long long count = 0;
    auto at = [&](int x, int y) { return (static_cast<std::size_t>(y) * w + x) * 3; };
    cells.forEach(w, h, [&](int x, int y) {
        sum[0] += src[at(x, y)];
        sum[1] += src[at(x + 1, y)];
        sum[2] += src[at(x, y + 1)];
        sum[3] += src[at(x + 1, y + 1)];
        ++count;
    });
    const long long d = std::max(count, 1LL);
    const long long green = (sum[1] / d + sum[2] / d) / 2;
    const double gB = green / divisor(static_cast<double>(sum[0] / d));
    const double gR = green / divisor(static_cast<double>(sum[3] / d));
    // The copy supplies the green samples and the pixels outside whole cells, which the second
    // walk does not write. The memcpy requires that src and dst do not overlap.
    std::memcpy(dst, src, pixelCount(w, h) * 3);
    cells.forEach(w, h, [&](int x, int y) {
        std::memset(dst + at(x, y), clampTrunc(src[at(x, y)] * gB), 3);
        std::memset(dst + at(x + 1, y + 1), clampTrunc(src[at(x + 1, y + 1)] * gR), 3);
    });
}

} // namespace imgproc
