// Tests of the L*a*b* conversions, matrix helpers, colour matrix, channel offsets and colour chart.
#include "ImageProc/ImgProc/colour_science.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

TEST(Lab, CompandAndWhitePoints)
{
    // The threshold itself still belongs to the linear branch; the next check, at 0.2069, lies on
    // the cube root branch.
    EXPECT_NEAR(LabCompand(0.008856), 7.787 * 0.008856 + 16.0 / 116.0, 1e-12);
    EXPECT_NEAR(LabCompand(0.2069), 0.59155, 1e-4);

    const LabRecord white = RgbToLab(255, 255, 255);
    EXPECT_NEAR(white.L, 100.0, 1e-9);
    EXPECT_NEAR(white.a, 0.0, 1e-3);
    EXPECT_NEAR(white.b, 0.0, 1e-3);
    // XYZ is on a scale where white has Y = 255, whereas RgbToLabInSpace below scales white to Y =
    // 100. The two sets of XYZ can't be mixed.
    EXPECT_NEAR(white.X, 242.37, 0.005);
    EXPECT_NEAR(white.Y, 255.0, 0.005);
    EXPECT_NEAR(white.Z, 277.63, 0.005);
    EXPECT_EQ(RgbToLab(0, 0, 0).L, 0.0);

    // Space 5 has a white point with equal X, Y and Z, so a wrong order of the three would go
    // unnoticed here.
    const LabRecord e = RgbToLabInSpace(255, 255, 255, 5);
    EXPECT_NEAR(e.L, 100.0, 1e-9);
    EXPECT_NEAR(e.a, 0.0, 1e-9);
    EXPECT_NEAR(e.X, 100.0, 1e-3);
    EXPECT_NEAR(e.Y, 100.0, 1e-3);
    EXPECT_NEAR(e.Z, 100.0, 1e-3);
    // A space number without an entry gives a record of zeros, even though the colour passed in
    // isn't black.
    const LabRecord none = RgbToLabInSpace(10, 20, 30, 16);
    EXPECT_EQ(none.L, 0.0);
    EXPECT_EQ(none.X, 0.0);
}

TEST(Lab, IntegerFormsTruncate)
{
    const LabRecord red = RgbToLab(255, 0, 0);
    int L, a, b;
    RgbToLabPixel(255, 0, 0, &L, &a, &b);
    // Both integer forms are compared with the cast of the floating-point result, so rounding in
    // either would fail. For negative values the cast moves up: -107.9 would become -107, while
    // rounding down would give -108.
    EXPECT_EQ(L, static_cast<int>(red.L));
    EXPECT_EQ(a, static_cast<int>(red.a));
    EXPECT_EQ(b, static_cast<int>(red.b));
    const LabInts blue = RgbToLabInts(0, 0, 255);
    EXPECT_EQ(blue.b, static_cast<int>(RgbToLab(0, 0, 255).b));
    EXPECT_LT(blue.b, 0) << "truncation toward zero of a negative b*";
}

TEST(Matrix3x3, IdentityProductAndAdjugate)
{
    double id[9], m[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4}, out[9];
    SetIdentityMatrix3x3(id);
    AdjugateMatrix3x3(out, id);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], id[i]);
    AdjugateMatrix3x3(out, m);
    // The adjugate isn't divided by the determinant. For a diagonal matrix each entry is the
    // product of the other two: 3 * 4 = 12, 2 * 4 = 8, 2 * 3 = 6.
    EXPECT_EQ((std::vector<double>(out, out + 9)), (std::vector<double>{12, 0, 0, 0, 8, 0, 0, 0, 6}));

    // Multiplying by b from the right swaps the first two columns of a and doubles the third. With
    // the operands exchanged, rows would change instead, so the check fixes the order.
    const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10}, b[9] = {0, 1, 0, 1, 0, 0, 0, 0, 2};
    MultiplyMatrix3x3(out, a, b);
    EXPECT_EQ((std::vector<double>(out, out + 9)), (std::vector<double>{2, 1, 6, 5, 4, 12, 8, 7, 20}));
    // A times its adjugate is det(A) times the identity (det = -3).
    double adj[9], prod[9];
    AdjugateMatrix3x3(adj, a);
    MultiplyMatrix3x3(prod, a, adj);
    // The indices divisible by 4 (0, 4 and 8) are the diagonal.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(prod[i], i % 4 == 0 ? -3.0 : 0.0, 1e-12);
    double copy[9];
    CopyMatrix3x3(copy, a);
    MultiplyMatrix3x3(copy, copy, b);
    EXPECT_EQ(copy[2], 6) << "the product may overwrite an operand";
}

TEST(ApplyColorMatrixMmx, DefaultMatrixIdentityAndFill)
{
    // Here 256 stands for 1.0, twice the scale of the 128-based matrices.
    const int identity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
    const int defaults[9] = {358, -179, 76, -125, 384, 2, -76, -128, 460};
    // Width 3: stride 12, three fill bytes per row.
    Bytes img(24);
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<std::uint8_t>(i * 9 + 1);
    Bytes same = img;
    ApplyColorMatrixMmx(same.data(), identity, 3, 2);
    EXPECT_EQ(same, img);

    Bytes grey(24, 100);
    ApplyColorMatrixMmx(grey.data(), defaults, 3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The rows of the default matrix sum to 255, 261 and 256. For grey 100 that gives R =
            // 99.6, G = 101.95 and B = 100 before truncation, stored in the order B, G, R.
            EXPECT_EQ(grey[y * 12 + 3 * x], 100);
            EXPECT_EQ(grey[y * 12 + 3 * x + 1], 101);
            EXPECT_EQ(grey[y * 12 + 3 * x + 2], 99);
        }
        EXPECT_EQ(grey[y * 12 + 9], 100) << "fill bytes are skipped";
    }
    const int swap[9] = {0, 0, 256, 0, 256, 0, 256, 0, 0}; // R from B, B from R
    Bytes pix{1, 2, 3, 0, 0, 0, 0, 0, 0, 9, 9, 9, 4, 5, 6, 0, 0, 0, 0, 0, 0, 9, 9, 9};
    ApplyColorMatrixMmx(pix.data(), swap, 3, 2);
    // The second row starts at byte 12, after three fill bytes. Stepping over the wrong number of
    // them would shift the channels, and 4, 5, 6 would not come out as 6, 5, 4.
    EXPECT_EQ(pix[12], 6) << "the second row keeps its channel order";
    EXPECT_EQ(pix[14], 4);
    // 2000000000 * 200 is far beyond 32 bits. The result must still saturate by its sign, red to
    // 255 and green to 0, and not wrap.
    const int huge[9] = {2000000000, 0, 0, 0, -2000000000, 0, 0, 0, 0};
    Bytes sat(24, 200);
    ApplyColorMatrixMmx(sat.data(), huge, 3, 2);
    EXPECT_EQ(sat[2], 255);
    EXPECT_EQ(sat[1], 0);
}

TEST(AddChannelOffsetsMmx, SaturatesPerChannel)
{
    Bytes img{10, 20, 30, 0, 250, 250, 250, 0}; // width 2: stride 8, two fill bytes
    Bytes same = img;
    // 256 is the neutral offset; the amount added is the argument minus 256.
    AddChannelOffsetsMmx(same.data(), 2, 1, 256, 256, 256);
    EXPECT_EQ(same, img);
    // The arguments come as R, G, B with changes of -256, +10 and -6. Pixel 0 gives B = 4, G = 30,
    // R = 0. In pixel 1 blue stops at 0 and green at 255. The trailing 250 and 0 are fill and
    // stay.
    AddChannelOffsetsMmx(img.data(), 2, 1, 0, 266, 250);
    EXPECT_EQ(img, (Bytes{4, 30, 0, 0, 255, 0, 250, 0}));
}

TEST(EvaluateColorChart, MeansBeforeMarkersAndTriangleLevel)
{
    const int w = 8, h = 8;
    auto image = [&] {
        Bytes img(w * h * 3);
        // Blue and green are constant and red holds the pixel index, so the red mean shows which
        // pixels a patch covered.
        for (int i = 0; i < w * h; ++i) {
            img[3 * i] = 10;
            img[3 * i + 1] = 20;
            img[3 * i + 2] = static_cast<std::uint8_t>(i);
        }
        return img;
    };
    int xs[24], ys[24];
    // Patches 1 to 22 all lie near the lower right corner, where their markers can't touch the
    // pixels examined for patches 0 and 23.
    for (int i = 0; i < 24; ++i) {
        xs[i] = 6;
        ys[i] = 6;
    }
    xs[0] = 0;
    ys[0] = 0;
    xs[23] = 20; // beyond the image: clipped to column 7
    ys[23] = 1;
    const struct {
        // The level rises to n = 32 and falls again: 8 * 32 - 1 = 255, 8 * 31 - 1 = 247 for 33 and
        // 8 * 1 - 1 = 7 for 63, while 0 gives 0.
        int n, level;
    } cases[] = {{32, 255}, {33, 247}, {0, 0}, {63, 7}};
    for (const auto& c : cases) {
        Bytes img = image();
        std::vector<int> out(72, -1);
        EvaluateColorChart(img.data(), w, h, out.data(), xs, ys, 1, c.n);
        // Patch 0: rows 0..1, columns 0..1: R = 0, 1, 8, 9.
        EXPECT_EQ(out[0], (0 + 1 + 8 + 9) / 4);
        EXPECT_EQ(out[1], 20);
        EXPECT_EQ(out[2], 10);
        EXPECT_EQ(out[3 * 23], (7 + 15 + 23) / 3) << "patch 23: column 7, rows 0..2";
        EXPECT_EQ(img[0], 10) << "patch 0 leaves B";
        EXPECT_EQ(img[1], c.level);
        EXPECT_EQ(img[2], c.level);
        // The marker sits at the clipped position, column 7 of row 1. The red value left there is
        // the pixel index 1 * 8 + 7 = 15.
        const std::size_t p23 = (1 * w + 7) * 3;
        EXPECT_EQ(img[p23], c.level);
        EXPECT_EQ(img[p23 + 2], 15) << "patch 23 leaves R";
    }
}

} // namespace
