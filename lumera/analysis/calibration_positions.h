// The vector viewer's calibration positions and their text file: seven "x y" lines (A..F, Center)
// and the rec size.
#pragma once

#include <array>
#include <string>

#include "lumera/analysis/plot_geometry.h"

namespace lumera {

struct CalibrationPositions {
    std::array<PlotPoint, 7> points{ { { 50, 250 }, { 150, 250 }, { 250, 250 }, { 350, 250 }, { 450, 250 },
        { 550, 250 }, { 300, 450 } } };
    int recSize = 10;
    bool operator==(const CalibrationPositions&) const = default;
};

// Saves the file whole; false (the errno in `error`, a file that was there kept as it was) when it cannot.
bool SaveCalibrationPositions(const std::string& path, const CalibrationPositions& positions, int* error = nullptr);
// Reads the fifteen numbers into `positions`. A file that cannot be opened, is short, holds something
// else or values beyond any frame changes nothing and gives false.
bool LoadCalibrationPositions(const std::string& path, CalibrationPositions& positions);

} // namespace lumera
