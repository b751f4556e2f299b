// The blur of skin shadows and the brighten and grey colour matrices.
#include "tessel/ui/skin_effects.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(SkinBlur, WeightsTable)
{
    struct Case {
        int n;
        std::vector<float> weights;
    };
    // S(v) = 2 (v / (n + 1))^2 up to the midpoint (n + 1) / 2, then 1 - 2 ((v - (n + 1)) / (n + 1))^2.
    const Case cases[] = {
        {0, {1}},
        {1, {0, 1, 0}},
        {2, {0, 2.0f / 9, 1, 2.0f / 9, 0}},
        {3, {0, 2.0f / 16, 1 - 2 * 0.25f, 1, 1 - 2 * 0.25f, 2.0f / 16, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<float> w = BlurWeights(c.n);
        ASSERT_EQ(w.size(), c.weights.size()) << c.n;
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_FLOAT_EQ(w[i], c.weights[i]) << "n " << c.n << " tap " << i;
    }
}

QImage argbImage(int w, int h, QRgb fill = 0)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

TEST(SkinBlur, RadiusZeroCopiesTheMask)
{
    QImage mask = argbImage(5, 4);
    mask.setPixel(2, 1, qRgba(10, 20, 30, 200));
    mask.setPixel(0, 3, qRgba(255, 255, 255, 255));
    QImage result = argbImage(5, 4);
    BlurArgb(mask, result, 0);
    EXPECT_EQ(result, mask);
}

TEST(SkinBlur, OnePixelWideMaskKeepsOnlyTheCentreTapAcross)
{
    // Across, the only tap inside a one-pixel row is the centre one, so the value survives; down the
    // column the blur then spreads it.
    QImage mask = argbImage(1, 5);
    mask.setPixel(0, 2, qRgba(0, 0, 0, 200));
    QImage result = argbImage(1, 5);
    BlurArgb(mask, result, 3);
    EXPECT_GT(qAlpha(result.pixel(0, 2)), 0);
    EXPECT_LT(qAlpha(result.pixel(0, 2)), 200);
    EXPECT_GT(qAlpha(result.pixel(0, 3)), 0);
}

TEST(SkinBlur, HorizontalPassAveragesNeighboursAndTruncates)
{
    // n = 2: weights 0, 2/9, 1, 2/9, 0. One row, so the vertical pass sees a single tap.
    QImage mask = argbImage(3, 1);
    mask.setPixel(0, 0, qRgba(0, 0, 0, 0));
    mask.setPixel(1, 0, qRgba(90, 90, 90, 255));
    mask.setPixel(2, 0, qRgba(0, 0, 0, 0));
    QImage result = argbImage(3, 1);
    BlurArgb(mask, result, 2);
    // centre: 255 / (1 + 4/9) = 176.5 -> 176; edge: (2/9 * 255) / (1 + 2/9) = 46.36 -> 46
    EXPECT_EQ(qAlpha(result.pixel(1, 0)), 176);
    EXPECT_EQ(qRed(result.pixel(1, 0)), 62);  // 90 / (13/9) = 62.3
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 46);
    EXPECT_EQ(qAlpha(result.pixel(2, 0)), 46);
}

TEST(SkinBlur, VerticalPassReadsRowsItHasAlreadyWritten)
{
    // A column of 0, 255, 0 with n = 2. Row 0 takes 2/9 of 255 over 11/9 = 46. Row 1 then reads the
    // new row 0 (46), not the mask's 0: (2/9 * 46 + 255) / (13/9) = 183.6.
    QImage mask = argbImage(1, 3);
    mask.setPixel(0, 1, qRgba(0, 0, 0, 255));
    QImage result = argbImage(1, 3);
    BlurArgb(mask, result, 2);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 46);
    EXPECT_EQ(qAlpha(result.pixel(0, 1)), 183);
}

TEST(SkinColorMatrix, BrightenAndGreyTable)
{
    struct Case {
        const SkinColorMatrix* matrix;
        QRgb in;
        QRgb out;
    };
    const Case cases[] = {
        // 1.05 x + 0.05: 100 -> 117.75, 200 -> 222.75; alpha unchanged
        {&SkinBrightenMatrix, qRgba(100, 0, 200, 128), qRgba(118, 13, 223, 128)},
        {&SkinBrightenMatrix, qRgba(250, 255, 0, 255), qRgba(255, 255, 13, 255)},
        // 0.3 r + 0.59 g + 0.11 b = 30 + 59 + 11 = 100
        {&SkinGreyMatrix, qRgba(100, 100, 100, 77), qRgba(100, 100, 100, 77)},
        {&SkinGreyMatrix, qRgba(255, 0, 0, 255), qRgba(77, 77, 77, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyColorMatrix(*c.matrix, c.in), c.out) << std::hex << c.in;
}

}  // namespace
}  // namespace tessel
