// The simulated sensor's image pipeline after the pixel array: lens shading correction, channel
// gains, gamma and the colour matrix, steered by its image-control registers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "outside/grabline/test_chart.h"

namespace grabline {

struct ImageControlSettings {
    std::array<int, 3> channelGain{ 64, 64, 64 }; // R, G, B; 64 per unit

    bool lensOn = false;
    bool lensEachGain = false; // R and B take their own gains, G the global one
    bool lensShowGain = false;
    bool lensShowDistance = false;
    int lensXCentre = 128; // 1/256 of the array width
    int lensYCentre = 128;
    int lensOffset = 0; // 1/256 of the half diagonal
    int lensGain = 0; // at the corner of a centred lens the gain is 1 + gain / 64
    int lensRedGain = 0;
    int lensBlueGain = 0;

    bool gammaOn = true;
    int gammaSlope = 0x1E; // 64 per unit beyond the last point
    std::array<int, 15> gammaPoints{ 0x27, 0x35, 0x49, 0x64, 0x6F, 0x78, 0x81, 0x89, 0x90, 0x97, 0xA4, 0xB0, 0xC5,
        0xD8, 0xE9 };

    bool matrixOn = true;
    bool chromaDoubled = false;
    // R, G, B to Y, Cb, Cr, 128 per unit, row-major.
    std::array<int, 9> matrix{ 38, 76, 14, -22, -43, 64, 64, -54, -10 };

    bool operator==(const ImageControlSettings&) const = default;
};

// The chart is drawn as the default pipeline's output; the pipeline first undoes the default gamma
// (to linear light, 12 bits), so that the default settings give the chart back unchanged.
class ImageControl {
public:
    ImageControl();

    // Rebuilds the tables only when the settings changed.
    void configure(const ImageControlSettings& settings);
    const ImageControlSettings& settings() const { return settings_; }
    // True when the settings leave every picture as it is.
    bool isIdentity() const { return identity_; }

    // Packed R, G, B, width x height, in place.
    void apply(std::uint8_t* rgb, int width, int height, const ArrayGeometry& geometry) const;

    // The output of the gamma curve for a linear level (0..4095, 16 per input step), 0..255.
    static int gammaOutput(const ImageControlSettings& settings, int linear);

    // Row by row, for pictures of few colours (a chart's): what apply gives, with the lens output of
    // each colour kept per distance from the lens centre until the settings change, so that with
    // lens shading on a pixel costs a look-up. First the picture's geometry, then the keys of each
    // distinct input row, then the rows.
    struct RowKeys {
        std::vector<std::uint32_t> at; // per pixel: its colour's place among the kept outputs
        bool complete = true; // false when some colour has none (too many colours)
        // Runs of pixels of one key (neighbours on one array column or one distance): their keys and
        // where each ends.
        std::vector<std::uint32_t> runKey;
        std::vector<std::uint32_t> runEnd;
    };
    // `form`, when given, turns each output pixel into what the rows carry instead (the same for
    // equal pixels).
    using PixelForm = std::uint32_t (*)(std::uint32_t);
    void prepareRows(const ArrayGeometry& geometry, PixelForm form = nullptr);
    void rowKeys(const std::uint8_t* rgb, std::size_t width, RowKeys& keys);
    // Output row y of the picture from its input row and that row's keys, R | G << 8 | B << 16 per
    // pixel (or its form). Rows of one input and one step give the same output.
    void applyRow(const std::uint8_t* in, const RowKeys& keys, int y, std::uint32_t* out);
    // Row y's step, 0 ... kLensSteps - 1.
    int rowStep(int y) const;

    // Steps of squared distance from the lens centre: 1024 per squared half diagonal.
    static constexpr int kLensSteps = 4096;

private:
    // The squared distances from the lens centre of the picture's columns and rows, in table steps.
    void lensAxes(const ArrayGeometry& geometry, std::vector<int>& columns, std::vector<int>& rows) const;
    // One pixel through lens, gains, gamma and matrix at squared distance q: R | G << 8 | B << 16.
    std::uint32_t lensPixel(const std::uint8_t* px, int q) const;
    void applyLens(std::uint8_t* rgb, int width, int height, const ArrayGeometry& geometry) const;
    void applyMatrix(std::uint8_t* rgb, std::size_t pixels) const;

    ImageControlSettings settings_;
    bool identity_ = true;
    bool lutIdentity_ = true;
    bool matrixIdentity_ = true;
    std::array<std::uint16_t, 256> toLinear_{}; // fixed: the inverse of the default curve
    std::array<std::uint8_t, 4096> gamma_{};
    std::array<std::array<std::uint8_t, 256>, 3> channelLut_{}; // linear, gain and gamma in one
    // By squared distance from the lens centre: the lens gain per channel (256 per unit) and the grey
    // that shows the gain or the distance.
    std::array<std::array<std::uint16_t, kLensSteps>, 3> lensGain_{};
    std::array<std::uint8_t, kLensSteps> lensGrey_{};
    std::array<int, 9> mixed_{}; // R, G, B to R, G, B, 1024 per unit

    // Row state: the axes of the prepared picture and the kept lens outputs, by colour index (a
    // grey's level, or 256 + its place among the other colours) and squared distance.
    static constexpr std::size_t kKeptColours = 64;
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;
    static constexpr std::uint32_t kNotKept = 0xFFFFFFFF;
    std::size_t rowWidth_ = 0;
    std::vector<int> columnSteps_; // below kLensSteps
    int lastColumnStep_ = 0; // the largest
    std::vector<int> rowSteps_;
    std::vector<std::uint32_t> colours_; // R | G << 8 | B << 16 of the colours that are not grey
    std::vector<std::uint32_t> kept_;
    std::vector<bool> keptUsed_; // by colour index: its outputs are in kept_
    bool keptStale_ = false;
    PixelForm form_ = nullptr;
};

} // namespace grabline
