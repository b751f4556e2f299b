// The vector viewer's calibration positions file.
#include "lumera/analysis/calibration_positions.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "lumera/capture_engine.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"

namespace lumera {

namespace {

// The file is fifteen short numbers; anything much longer is not one.
constexpr std::streamsize kMaxFileBytes = 4096;

// Fails on end of input, on text that is not a number and on values outside lower..upper. The
// range is checked in long long before narrowing to int, and `out` is written only on success.
bool readNumber(std::istream& in, int lower, int upper, int& out)
{
    long long v = 0;
    if (!(in >> v) || v < lower || v > upper)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

bool SaveCalibrationPositions(const std::string& path, const CalibrationPositions& positions, int* error)
{
    std::string text;
    // Two ints take at most 11 characters each, so a line with its space, newline and terminator
    // needs 25 bytes.
    char line[48];
    for (const PlotPoint& p : positions.points) {
        std::snprintf(line, sizeof line, "%d %d\n", p.x, p.y);
        text += line;
    }
    std::snprintf(line, sizeof line, "%d\n", positions.recSize);
    text += line;
    const int failed = platform::replaceFile(path, text);
    if (error)
        *error = failed;
    return failed == 0;
}

bool LoadCalibrationPositions(const std::string& path, CalibrationPositions& positions)
{
    std::ifstream file = platform::openReadableStream(path);
    if (!file)
        return false;
    // Asking for one byte over the limit tells a file of exactly 4096 bytes, which is accepted,
    // from a longer one without querying its size.
    std::string text(static_cast<std::size_t>(kMaxFileBytes) + 1, '\0');
    file.read(text.data(), kMaxFileBytes + 1);
    if (file.gcount() > kMaxFileBytes)
        return false;
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::istringstream in(text);
    // Parsing goes into a local copy, so a failure at the last number still leaves the caller's
    // positions untouched. Text after the fifteenth number is not looked at.
    CalibrationPositions read;
    for (PlotPoint& p : read.points)
        if (!readNumber(in, -kMaxFrameSide, kMaxFrameSide, p.x) || !readNumber(in, -kMaxFrameSide, kMaxFrameSide, p.y))
            return false;
    if (!readNumber(in, 0, kMaxFrameSide, read.recSize))
        return false;
    positions = read;
    return true;
}

} // namespace lumera
