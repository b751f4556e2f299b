// ImageProcessFiles: the image processing dialog's text files.
#include "lumera/analysis/image_process.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "ImageProc/ImgProc/colour_adjust.h"
#include "lumera/analysis/plot_geometry.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"

namespace lumera {

namespace {

// Reads `n` numbers with `read`; after the first failure every value repeats the last one read.
template <class T, std::size_t N, class Read>
void readNumbers(std::array<T, N>& out, Read read)
{
    // Value-initialised, so a file whose first number fails yields all zeros. Input "2 3 x" yields
    // 2, 3, 3, 3 and so on.
    T last{};
    bool failed = false;
    for (T& v : out) {
        // Read into a separate variable, so that a number that was parsed but then rejected does
        // not become the repeated value.
        T got{};
        if (!failed && read(got))
            last = got;
        else
            failed = true;
        v = last;
    }
}

} // namespace

bool ImageProcessFiles::ImportColorMatrix(const std::string& path, const ViewerState& s)
{
    const platform::FilePtr f = platform::openReadableFile(path);
    if (!f)
        return false;
    std::array<double, 9> values{};
    // "%lf" also accepts "nan" and "inf"; the finite test treats them as read failures, since they
    // have no integer form for the settings words.
    readNumbers(values, [&](double& v) { return std::fscanf(f.get(), "%lf", &v) == 1 && std::isfinite(v); });
    // All nine words are written together once the file was read.
    std::array<int, 9> words{};
    // A coefficient of 1.5 becomes 384 and -0.25 becomes -64.
    for (std::size_t i = 0; i < 9; ++i)
        words[i] = TruncateToInt(values[i] * kMatrixUnit);
    for (std::size_t i = 0; i < 9; ++i)
        s.set(vs::kColorMatrix + static_cast<int>(i), words[i]);
    return true;
}

bool ImageProcessFiles::ImportKnotCurve(const std::string& path, const ViewerState& s)
{
    const platform::FilePtr f = platform::openReadableFile(path);
    if (!f)
        return false;
    std::array<unsigned long, 16> values{};
    readNumbers(values, [&](unsigned long& v) { return std::fscanf(f.get(), "%lx", &v) == 1; });
    // Going through 32 unsigned bits keeps the low 32 bits even where unsigned long has 64.
    for (std::size_t i = 0; i < 16; ++i)
        s.set(vs::kKnotOutputs + static_cast<int>(i), static_cast<std::int32_t>(static_cast<std::uint32_t>(values[i])));
    // The curve has 17 knots but the file supplies 16 outputs. The last output and all the inputs
    // come from the current settings words, so the outputs must be stored above before they are
    // read back here.
    std::array<int, 17> inputs{}, outputs{};
    for (int i = 0; i < 17; ++i) {
        inputs[static_cast<std::size_t>(i)] = s.get(vs::kKnotInputs + i);
        outputs[static_cast<std::size_t>(i)] = s.get(vs::kKnotOutputs + i);
    }
    std::array<int, 256> table{};
    imgproc::BuildKnotCurveLut(table.data(), inputs.data(), outputs.data());
    for (int i = 0; i < 256; ++i)
        s.set(vs::kToneLut + i, table[static_cast<std::size_t>(i)]);
    return true;
}

bool ImageProcessFiles::ImportCurveTable(const std::string& path, const ViewerState& s)
{
    const platform::FilePtr f = platform::openReadableFile(path);
    if (!f)
        return false;
    std::array<long, 256> values{};
    readNumbers(values, [&](long& v) { return std::fscanf(f.get(), "%ld", &v) == 1; });
    // The mask wraps values outside a byte: 256 becomes 0 and -1 becomes 255.
    for (int i = 0; i < 256; ++i)
        s.set(vs::kToneLut + i, static_cast<std::int32_t>(values[static_cast<std::size_t>(i)] & 0xFF));
    return true;
}

bool ImageProcessFiles::ExportCurveTable(const std::string& path, const ViewerState& s, int* error)
{
    platform::ReplacingFile file(path);
    // Without a stream the writing is skipped, but commit() still runs, and its result alone
    // decides success: zero means saved, anything else goes to the caller as the error.
    if (std::FILE* out = file.stream()) {
        for (int i = 0; i < 256; ++i) {
            std::fprintf(out, "%d,", s.get(vs::kToneLut + i));
            if (i % 16 == 15)
                std::fputs("\n", out);
        }
    }
    const int failed = file.commit();
    if (error)
        *error = failed;
    return failed == 0;
}

} // namespace lumera
