// Colour science: CIE L*a*b* conversions, 3 x 3 matrix helpers, the pipeline's colour matrix and channel
// offsets, and the 24-patch colour chart measurement.
#pragma once

#include <cstdint>

namespace imgproc {

struct LabRecord {
    double L, a, b, X, Y, Z;
};

struct LabInts {
    int L, a, b;
};

double LabCompand(double t);
// X, Y, Z scaled to 0..100; a working-space index outside 0..15 gives a record of zeros.
LabRecord RgbToLabInSpace(int R, int G, int B, int space);
// X, Y, Z on the 0..255 scale.
LabRecord RgbToLab(int R, int G, int B);
void RgbToLabPixel(int R, int G, int B, int* outL, int* outA, int* outB);
LabInts RgbToLabInts(int R, int G, int B);

// 3 x 3 matrices of doubles, row-major.
void SetIdentityMatrix3x3(double* m);
void CopyMatrix3x3(double* dst, const double* src);
void MultiplyMatrix3x3(double* out, const double* a, const double* b);
void AdjugateMatrix3x3(double* out, const double* m);

// In place on filled rows: coefficients in 1/256 units, rows for the new R, G, B from R, G, B.
void ApplyColorMatrixMmx(std::uint8_t* image, const int* m, int w, int h);
// In place on filled rows: every channel + (offset - 256), saturated to 0..255.
void AddChannelOffsetsMmx(std::uint8_t* image, int w, int h, int rOffset, int gOffset, int bOffset);

// Packed rows: means of the 24 squares (R, G, B per patch) into out, then marker crosses in the image.
void EvaluateColorChart(std::uint8_t* image, int w, int h, int* out, const int* xCentres, const int* yCentres,
                        int r, int n);

} // namespace imgproc
