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

private:
    void applyLens(std::uint8_t* rgb, int width, int height, const ArrayGeometry& geometry) const;
    void applyMatrix(std::uint8_t* rgb, std::size_t pixels) const;

    ImageControlSettings settings_;
    bool identity_ = true;
    bool lutIdentity_ = true;
    bool matrixIdentity_ = true;
    std::array<std::uint16_t, 256> toLinear_{}; // fixed: the inverse of the default curve
    std::array<std::uint8_t, 4096> gamma_{};
    std::array<std::array<std::uint8_t, 256>, 3> channelLut_{}; // linear, gain and gamma in one
    // By squared distance from the lens centre (1024 per squared half diagonal): the lens gain per
    // channel (256 per unit) and the grey that shows the gain or the distance.
    static constexpr int kLensSteps = 4096;
    std::array<std::array<std::uint16_t, kLensSteps>, 3> lensGain_{};
    std::array<std::uint8_t, kLensSteps> lensGrey_{};
    std::array<int, 9> mixed_{}; // R, G, B to R, G, B, 1024 per unit
};

} // namespace grabline
