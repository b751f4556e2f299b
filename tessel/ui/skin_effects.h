// Pixel effects of the skin renderer: the blur of shadows and the colour matrices of the brighten
// and grey effects.
#pragma once

#include <vector>

#include <QImage>
#include <QRgb>

namespace tessel {

// A 5 x 5 matrix applied to the row vector (red, green, blue, alpha, 1) of colour values in 0 .. 1.
struct SkinColorMatrix {
    float m[5][5];
};

extern const SkinColorMatrix SkinBrightenMatrix;
extern const SkinColorMatrix SkinGreyMatrix;

// One straight (not premultiplied) ARGB pixel through the matrix; results clamp to 0 .. 255 and round.
QRgb ApplyColorMatrix(const SkinColorMatrix& matrix, QRgb pixel);
// The image converted to straight ARGB with every pixel through the matrix.
QImage ApplyColorMatrix(const SkinColorMatrix& matrix, const QImage& image);

// The 2n + 1 tap weights of the blur with radius n: 1 at the centre, falling along a quadratic ease
// curve to 0 at both ends.
std::vector<float> BlurWeights(int n);

// Blurs a straight ARGB mask into result (both Format_ARGB32, same size): a horizontal pass from the
// mask, then a vertical pass over the result in place, so its taps above a pixel read values the
// pass has already written. Taps outside the row or column are left out of the weighted mean.
void BlurArgb(const QImage& mask, QImage& result, int n);

}  // namespace tessel
