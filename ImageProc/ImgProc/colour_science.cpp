// Colour science: CIE L*a*b* conversions, 3 x 3 matrix helpers, the pipeline's colour matrix and channel
// offsets, and the 24-patch colour chart measurement.
#include "ImageProc/ImgProc/colour_science.h"

#include <algorithm>
#include <cmath>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

// X, Y, Z of the red, green and blue primaries of each working space.
constexpr double kWorkingSpaces[16][9] = {
    {0.5767, 0.297361, 0.0270328, 0.185556, 0.627355, 0.0706879, 0.188212, 0.0752847, 0.991248},
    {0.449695, 0.244634, 0.0251829, 0.316251, 0.672034, 0.141184, 0.18452, 0.0833318, 0.922602},
    {0.63267, 0.228457, 0, 0.204556, 0.737352, 0.00951424, 0.126995, 0.0341908, 0.815696},
    {0.671254, 0.303273, 0, 0.174583, 0.663786, 0.040701, 0.118383, 0.0329413, 0.784509},
    {0.467384, 0.240995, 0.0219086, 0.294454, 0.683554, 0.0736135, 0.188629, 0.0754517, 0.993447},
    {0.488718, 0.176204, 0, 0.31068, 0.812985, 0.0102048, 0.200602, 0.0108109, 0.989795},
    {0.509344, 0.274884, 0.0242545, 0.320907, 0.658132, 0.108782, 0.133969, 0.0669845, 0.692174},
    {0.645771, 0.27835, 0.00371134, 0.193351, 0.68797, 0.0179862, 0.125098, 0.0336802, 0.803513},
    {0.650204, 0.32025, 0, 0.178077, 0.602071, 0.067839, 0.135938, 0.0776791, 0.757371},
    {0.593891, 0.260629, 0, 0.27298, 0.734946, 0.041997, 0.0973486, 0.00442493, 0.783213},
    {0.606734, 0.298839, 0, 0.173564, 0.586811, 0.0661196, 0.200112, 0.11435, 1.11491},
    {0.430587, 0.222021, 0.0201837, 0.341545, 0.706645, 0.129551, 0.178336, 0.0713342, 0.939234},
    {0.797675, 0.28804, 0, 0.135192, 0.711874, 0, 0.0313534, 0.000086, 0.82521},
    {0.393555, 0.212395, 0.0187407, 0.365253, 0.701049, 0.111932, 0.191659, 0.0865558, 0.958297},
    {0.412424, 0.212656, 0.0193324, 0.357579, 0.715158, 0.119193, 0.180464, 0.0721856, 0.950444},
    {0.716105, 0.258187, 0, 0.10093, 0.724938, 0.0517813, 0.147186, 0.0168748, 0.773429},
};

// Plain power curve with no linear toe: 0 and 255 stay fixed, and 128 at gamma 2.2 gives about 56.
inline double linearise(int v, double gamma)
{
    return 255.0 * std::pow(v / 255.0, gamma);
}

// Only ratios to the white point enter, so both triples must share one scale and the white values
// must not be zero. X, Y and Z of the record stay 0 for the caller to fill.
LabRecord labFromXyz(double X, double Y, double Z, double Xw, double Yw, double Zw)
{
    const double t = Y / Yw;
    LabRecord rec{};
    rec.L = t > 0.008856 ? 116.0 * std::cbrt(t) - 16.0 : 903.3 * t;
    rec.a = 500.0 * (LabCompand(X / Xw) - LabCompand(t));
    rec.b = 200.0 * (LabCompand(t) - LabCompand(Z / Zw));
    return rec;
}

} // namespace

// Cube root with a straight line near zero, where the root's slope grows without limit; both forms
// give about 0.2069 at 0.008856, so the curve has no visible jump.
double LabCompand(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

LabRecord RgbToLabInSpace(int R, int G, int B, int space)
{
    if (space < 0 || space > 15)
        return LabRecord{};
    // The gamma depends on the row of kWorkingSpaces, so reordering that table means changing
    // these indices too.
    const double gamma = (space == 1 || space == 6 || space == 8 || space == 12) ? 1.8 : 2.2;
    const double* p = kWorkingSpaces[space];
    const double r = linearise(R, gamma), g = linearise(G, gamma), b = linearise(B, gamma);
    const double X = r * p[0] + g * p[3] + b * p[6];
    const double Y = r * p[1] + g * p[4] + b * p[7];
    const double Z = r * p[2] + g * p[5] + b * p[8];
    // White is the sum of the three primaries at 255, so a grey input gives three equal ratios,
    // hence a and b of about 0, whichever space is chosen.
    const double Xw = 255.0 * (p[0] + p[3] + p[6]);
    const double Yw = 255.0 * (p[1] + p[4] + p[7]);
    const double Zw = 255.0 * (p[2] + p[5] + p[8]);
    LabRecord rec = labFromXyz(X, Y, Z, Xw, Yw, Zw);
    rec.X = X / 2.55;
    rec.Y = Y / 2.55;
    rec.Z = Z / 2.55;
    return rec;
}

LabRecord RgbToLab(int R, int G, int B)
{
    const double r = linearise(R, 2.2), g = linearise(G, 2.2), b = linearise(B, 2.2);
    const double X = 0.412453 * r + 0.35758 * g + 0.180423 * b;
    const double Y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    const double Z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
    // The white values are the row sums of the matrix above, for example 0.412453 + 0.35758 +
    // 0.180423 = 0.950456, which keeps greys at a and b near 0; change them together.
    LabRecord rec = labFromXyz(X, Y, Z, 255.0 * 0.950456, 255.0, 255.0 * 1.088754);
    rec.X = X;
    rec.Y = Y;
    rec.Z = Z;
    return rec;
}

void RgbToLabPixel(int R, int G, int B, int* outL, int* outA, int* outB)
{
    const LabInts lab = RgbToLabInts(R, G, B);
    *outL = lab.L;
    *outA = lab.a;
    *outB = lab.b;
}

LabInts RgbToLabInts(int R, int G, int B)
{
    const LabRecord rec = RgbToLab(R, G, B);
    // The casts cut toward zero, so a = -3.7 becomes -3 and L = 52.9 becomes 52.
    return {static_cast<int>(rec.L), static_cast<int>(rec.a), static_cast<int>(rec.b)};
}

void SetIdentityMatrix3x3(double* m)
{
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

void CopyMatrix3x3(double* dst, const double* src)
{
    std::copy(src, src + 9, dst);
}

// Computes a times b through a local array, so out may be the same matrix as a or b. On column
// vectors the result applies b first, then a.
void MultiplyMatrix3x3(double* out, const double* a, const double* b)
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    std::copy(r, r + 9, out);
}

// Transposed cofactors without the division by the determinant, so a singular matrix is no special
// case. For diag(2, 3, 4) out is diag(12, 8, 6); dividing by the determinant, 24, would give the
// inverse.
void AdjugateMatrix3x3(double* out, const double* m)
{
    const double r[9] = {
        m[4] * m[8] - m[5] * m[7],    -(m[1] * m[8] - m[2] * m[7]), m[1] * m[5] - m[2] * m[4],
        -(m[3] * m[8] - m[5] * m[6]), m[0] * m[8] - m[2] * m[6],    -(m[0] * m[5] - m[2] * m[3]),
        m[3] * m[7] - m[4] * m[6],    -(m[0] * m[7] - m[1] * m[6]), m[0] * m[4] - m[1] * m[3],
    };
    std::copy(r, r + 9, out);
}

void ApplyColorMatrixMmx(std::uint8_t* image, const int* m, int w, int h)
{
    if (!image || !m || w <= 0)
        return;
    // Product tables in 64 bits: the coefficients come from settings words of any size.
    long long t[9][256];
    for (int k = 0; k < 9; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = static_cast<long long>(i) * m[k];
    // The shift removes the 1/256 units and rounds down; the clamp must precede the narrowing cast
    // or large sums would wrap. With row 128, 128, 0 and R = 200, G = 100 the sum 38400 gives 150.
    auto toByte = [](long long sum) { return static_cast<std::uint8_t>(std::clamp<long long>(sum >> 8, 0, 255)); };
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* px = image + y * stride;
        for (int x = 0; x < w; ++x, px += 3) {
            // All three bytes are read first because each output channel needs the old values and
            // the writes below overwrite them.
            const int B = px[0], G = px[1], R = px[2];
            px[2] = toByte(t[0][R] + t[1][G] + t[2][B]);
            px[1] = toByte(t[3][R] + t[4][G] + t[5][B]);
            px[0] = toByte(t[6][R] + t[7][G] + t[8][B]);
        }
    }
}

void AddChannelOffsetsMmx(std::uint8_t* image, int w, int h, int rOffset, int gOffset, int bOffset)
{
    if (!image || w <= 0)
        return;
    std::uint8_t table[3][256];
    // Listed in B, G, R order to match the bytes of a pixel. An offset of 256 is neutral; 300 adds
    // 44, so 230 saturates at 255.
    const long long offsets[3] = {bOffset - 256LL, gOffset - 256LL, rOffset - 256LL};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i)
            table[k][i] = static_cast<std::uint8_t>(std::clamp<long long>(i + offsets[k], 0, 255));
    const std::size_t stride = filledStride(w);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* px = image + y * stride;
        for (int x = 0; x < w; ++x, px += 3) {
            px[0] = table[0][px[0]];
            px[1] = table[1][px[1]];
            px[2] = table[2][px[2]];
        }
    }
}

// Measures all patches before drawing a marker, so the crosses of this call do not enter its
// means, even where squares overlap. The centre arrays need 24 entries each and out needs 72.
void EvaluateColorChart(std::uint8_t* image, int w, int h, int* out, const int* xCentres, const int* yCentres,
                        int r, int n)
{
    if (!image || !out || !xCentres || !yCentres || w <= 0 || h <= 0)
        return;
    constexpr int kPatches = 24;
    auto clampX = [&](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, w - 1)); };
    auto clampY = [&](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, h - 1)); };
    auto pixel = [&](int x, int y) { return image + (static_cast<std::size_t>(y) * w + x) * 3; };
    for (int i = 0; i < kPatches; ++i) {
        // Clamping both ends keeps the square inside the image. A centre beyond the edge measures
        // edge pixels instead: w = 100, centre 150 and r = 5 give 99 for both ends.
        const int x0 = clampX(static_cast<long long>(xCentres[i]) - r), x1 = clampX(static_cast<long long>(xCentres[i]) + r);
        const int y0 = clampY(static_cast<long long>(yCentres[i]) - r), y1 = clampY(static_cast<long long>(yCentres[i]) + r);
        long long sum[3] = {0, 0, 0}, count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const std::uint8_t* p = pixel(x, y);
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
                ++count;
            }
        // A negative r can leave the square empty; the floor of 1 then yields zeros instead of a
        // division by zero.
        count = std::max(count, 1LL);
        out[3 * i] = static_cast<int>(sum[2] / count);
        out[3 * i + 1] = static_cast<int>(sum[1] / count);
        out[3 * i + 2] = static_cast<int>(sum[0] / count);
    }
    // Triangle wave over 64 steps of n, the double remainder folding negative n into 0..63: n = 31
    // gives 248, 32 gives 256 and so 255, 63 gives 504 and so 7.
    int k = (((n % 64) + 64) % 64) * 8;
    if (k >= 256)
        k = 511 - k;
    for (int i = 0; i < kPatches; ++i) {
        // Patch 0 yellow (R, G), patch 23 cyan (B, G), the others white.
        const bool setB = i != 0, setR = i != kPatches - 1;
        // The bounds test is needed because the centre and its + 1 neighbour are not clamped.
        // Channels left out by setB or setR keep their image value.
        auto mark = [&](long long x, long long y) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            std::uint8_t* p = pixel(static_cast<int>(x), static_cast<int>(y));
            if (setB)
                p[0] = static_cast<std::uint8_t>(k);
            p[1] = static_cast<std::uint8_t>(k);
            if (setR)
                p[2] = static_cast<std::uint8_t>(k);
        };
        const long long xc = xCentres[i], yc = yCentres[i];
        const int x0 = clampX(xc - r), x1 = clampX(xc + r), y0 = clampY(yc - r), y1 = clampY(yc + r);
        for (int x = x0; x <= x1; ++x) {
            mark(x, yc);
            mark(x, yc + 1);
        }
        for (int y = y0; y <= y1; ++y) {
            mark(xc, y);
            mark(xc + 1, y);
        }
    }
}

} // namespace imgproc
