// ImageProcessFiles: the image processing dialog's text files, without a window: the colour matrix,
// the knot curve and the tone table imports into the settings words, and the tone table export.
#pragma once

#include <string>

#include "lumera/viewer_state.h"

namespace lumera {

class ImageProcessFiles {
public:
    // Unit gain of the pipeline's fixed-point colour matrix.
    static constexpr int kMatrixUnit = 256;

    // Each returns false, changing nothing, when the file cannot be opened. Numbers are read in
    // order; from the first one that cannot be read, the rest get the last value read (0 if none).
    // Nine "%lf" coefficients, row by row, into words 385..393, 1.0 becoming kMatrixUnit.
    static bool ImportColorMatrix(const std::string& path, const ViewerState& s);
    // Sixteen "%lx" knot outputs into words 560..575, then the table 768..1023 rebuilt from the knots.
    static bool ImportKnotCurve(const std::string& path, const ViewerState& s);
    // 256 "%ld" table entries, low 8 bits, into words 768..1023.
    static bool ImportCurveTable(const std::string& path, const ViewerState& s);
    // Words 768..1023 as sixteen lines of sixteen "%d," values, saved whole; false (the errno in
    // `error`, a file that was there kept as it was) when it cannot be.
    static bool ExportCurveTable(const std::string& path, const ViewerState& s, int* error = nullptr);
};

} // namespace lumera
