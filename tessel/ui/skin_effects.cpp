// Pixel effects of the skin renderer.
#include "tessel/ui/skin_effects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessel {

// Supplies two pixel operations: a colour matrix run over an image, and a soft blur for masks. The
// one-pixel overload does the matrix arithmetic, and the image overload applies it to a converted
// copy. BlurArgb takes one weight table from BlurWeights and runs blurTap along the rows, then
// down the columns. This first matrix scales by 1.05 and adds 0.05, so a channel of 128 becomes
// 147.
const SkinColorMatrix SkinBrightenMatrix = {{
    {1.05f, 0, 0, 0, 0},
    {0, 1.05f, 0, 0, 0},
    {0, 0, 1.05f, 0, 0},
    {0, 0, 0, 1, 0},
    {0.05f, 0.05f, 0.05f, 0, 1},
}};

// Rows are the inputs and columns the outputs, so red, green and blue receive the same weighted
// sum. The weights add up to 1, which keeps white white; pure green becomes 150 in all three.
const SkinColorMatrix SkinGreyMatrix = {{
    {0.3f, 0.3f, 0.3f, 0, 0},
    {0.59f, 0.59f, 0.59f, 0, 0},
    {0.11f, 0.11f, 0.11f, 0, 0},
    {0, 0, 0, 1, 0},
    {0, 0, 0, 0, 1},
}};

QRgb ApplyColorMatrix(const SkinColorMatrix& matrix, QRgb pixel)
{
    // The constant fifth input turns the matrix's last row into an offset added to each channel.
    const std::array<float, 5> in = {qRed(pixel) / 255.0f, qGreen(pixel) / 255.0f, qBlue(pixel) / 255.0f,
                                     qAlpha(pixel) / 255.0f, 1.0f};
    std::array<int, 4> out{};
    for (int column = 0; column < 4; ++column) {
        float sum = 0;
        for (int row = 0; row < 5; ++row)
            sum += in[static_cast<std::size_t>(row)] * matrix.m[row][column];
        // Clamping comes before the conversion because brightened white reaches 1.1, about 280,
        // and qRgba keeps just the low eight bits.
        out[static_cast<std::size_t>(column)] = static_cast<int>(std::lround(std::clamp(sum, 0.0f, 1.0f) * 255.0f));
    }
    return qRgba(out[0], out[1], out[2], out[3]);
}

QImage ApplyColorMatrix(const SkinColorMatrix& matrix, const QImage& image)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            row[x] = ApplyColorMatrix(matrix, row[x]);
    }
    return result;
}

std::vector<float> BlurWeights(int n)
{
    if (n < 0)
        n = 0;
    // Radius 3 gives 0, 0.125, 0.5, 1, 0.5, 0.125, 0. With radius 0 or 1 only the centre counts,
    // so the blur changes nothing.
    std::vector<float> weights(static_cast<std::size_t>(2 * n + 1), 0.0f);
    const float span = static_cast<float>(n + 1);
    const int middle = (n + 1) / 2;
    const auto ease = [span, middle](int v) {
        if (v <= 0)
            return 0.0f;
        if (v <= middle) {
            const float t = v / span;
            return 2 * t * t;
        }
        if (v <= span) {
            const float t = (v - span) / span;
            return 1 - 2 * t * t;
        }
        return 1.0f;
    };
    weights[static_cast<std::size_t>(n)] = 1;
    for (int q = 0; q < n; ++q) {
        weights[static_cast<std::size_t>(q)] = ease(q);
        weights[static_cast<std::size_t>(2 * n - q)] = ease(q);
    }
    return weights;
}

namespace {

// The weighted mean of the taps around position i of a line of `count` pixels, read through `at`.
template <typename At>
QRgb blurTap(const std::vector<float>& weights, int n, int i, int count, At at)
{
    float a = 0, r = 0, g = 0, b = 0, total = 0;
    for (int t = 0; t <= 2 * n; ++t) {
        const int k = i + t - n;
        if (k < 0)
            continue;
        // k grows with t, so no later tap can be inside the line either.
        if (k >= count)
            break;
        const float w = weights[static_cast<std::size_t>(t)];
        const QRgb p = at(k);
        a += w * static_cast<float>(qAlpha(p));
        r += w * static_cast<float>(qRed(p));
        g += w * static_cast<float>(qGreen(p));
        b += w * static_cast<float>(qBlue(p));
        total += w;
    }
    // The centre tap is always inside and weighs 1, so total is never zero. Dividing by the
    // weights actually used keeps pixels near the border from darkening.
    const auto channel = [total](float sum) { return std::min(static_cast<int>(sum / total), 255); };
    return qRgba(channel(r), channel(g), channel(b), channel(a));
}

}  // namespace

void BlurArgb(const QImage& mask, QImage& result, int n)
{
    if (n < 0)
        n = 0;
    const int width = std::min(mask.width(), result.width());
    const int height = std::min(mask.height(), result.height());
    const std::vector<float> weights = BlurWeights(n);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = blurTap(weights, n, x, width, [in](int k) { return in[k]; });
    }
    // This pass needs the first one finished for the whole image, since its taps also read rows
    // below the current one.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const QRgb value = blurTap(weights, n, y, height,
                                       [&result, x](int k) { return reinterpret_cast<const QRgb*>(result.constScanLine(k))[x]; });
            reinterpret_cast<QRgb*>(result.scanLine(y))[x] = value;
        }
    }
}

}  // namespace tessel
