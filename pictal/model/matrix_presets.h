// The colour matrix dialog's three preset lists and their archive "CMat4120.icf".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictal/model/colour_matrix_model.h"
#include "pictal/model/preset_file.h"

namespace pictal {

template <typename Values>
struct NamedPreset {
    Values values{};
    std::string name;
    bool operator==(const NamedPreset&) const = default;
};

using CorrectionPreset = NamedPreset<Matrix3>;
using FinalPreset = NamedPreset<std::array<std::int32_t, 9>>;

class MatrixPresets {
public:
    static constexpr std::size_t kSlots = 12;
    static constexpr const char* kFileName = "CMat4120.icf";
    static constexpr std::size_t kCorrectionInsert = 2;
    static constexpr std::size_t kFinalInsert = 1;

    // The lists of a dialog whose archive is at `path`.
    explicit MatrixPresets(std::string path = {});

    // Colour correction (2..12 entries), RGB-to-YUV (always 2), final matrices (0..12); entry order is
    // the combo boxes' order.
    std::vector<CorrectionPreset> correction;
    std::vector<CorrectionPreset> rgbToYuv;
    std::vector<FinalPreset> final;

    // Reads the archive; a missing file, or one that cannot be read whole (cut short, a value that is
    // not finite, bytes past its end), leaves only the fixed entries. Then the fixed entries and the
    // configuration's overrides of entry 0. False when the file was there but refused (file() says why).
    bool load(const ColourMatrixModel* overrides = nullptr);
    const PresetFile& file() const { return file_; }
    // The archive as bytes, and the close's save of it (see PresetFile::save), whole: 0, or the error
    // of the failed save (the old file kept).
    std::vector<std::uint8_t> archive() const;
    int save();

    // Sets the fixed entries ("ZT Recommended", "Base Matrix", "ZTT RGB to YUV", the name of "Original
    // Sensor Value") and applies the configuration's elements of entry 0.
    void setFixedEntries(const ColourMatrixModel* overrides);
    // "Original Sensor Value": the coefficients read when the dialog opened.
    void setOriginal(const std::array<int, 9>& coefficients);

    // "Store" and "Load": a new entry at index 2 (colour correction) or 1 (final); the last slot drops out.
    void insertCorrection(const Matrix3& m, const std::string& name);
    void insertFinal(const std::array<int, 9>& coefficients, const std::string& name);

    // A final matrix's name: every coefficient as "%x " or, for a negative one, "-%x " of its magnitude.
    static std::string finalName(const std::array<int, 9>& coefficients);

private:
    PresetFile file_;
};

// A file's title as the preset names take it: the path without its folder, cut at its first '.'.
std::string PresetTitleFromPath(const std::string& path);

}  // namespace pictal
