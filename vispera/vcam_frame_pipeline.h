// ProcessVCamFrame: one raw camera frame into the RGB24 picture the virtual camera delivers,
// steered by the words of the camera's ViewerState record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vispera {

using PlugInPreProcessingFn = void (*)(std::int32_t* settings, std::uint8_t* frame);
using PlugInPostProcessingFn = void (*)(std::int32_t* settings, std::uint8_t* processed);

// Record words the pipeline reads (meaning in the virtual camera).
namespace word {
inline constexpr int kSampleSize = 4;
inline constexpr int kDebugStop0 = 96;  // 96..102
inline constexpr int kOutputSize = 112;
inline constexpr int kPixelFormat = 128;
inline constexpr int kOrder = 129;
inline constexpr int kWidth = 130;
inline constexpr int kHeight = 131;
inline constexpr int kBilinear = 132;
inline constexpr int kDepthEffect = 144;
inline constexpr int kDefaultWidth = 146;
inline constexpr int kDefaultHeight = 147;
inline constexpr int kNoHeader = 160;
inline constexpr int kCheckLength = 161;
inline constexpr int kDataLength = 162;
inline constexpr int kExpectedLength = 163;
inline constexpr int kRefused = 164;
inline constexpr int kRgbLength = 166;
inline constexpr int kRawProbePos = 168;
inline constexpr int kRawProbe = 169;
inline constexpr int kRgbProbePos = 170;
inline constexpr int kRgbProbe = 171;
inline constexpr int kFrameRate = 176;
inline constexpr int kFrameCount = 184;
inline constexpr int kMagnifier = 192;
inline constexpr int kMagnifierX = 193;
inline constexpr int kMagnifierY = 194;
inline constexpr int kMagnifierHalf = 195;
inline constexpr int kMagnifierShift = 196;
inline constexpr int kNoFlip = 208;
inline constexpr int kMirror = 209;
inline constexpr int kQuadrants = 210;
inline constexpr int kBitReverse = 211;
inline constexpr int kStrip10Bit = 216;
inline constexpr int kBitUsageRequest = 224;
inline constexpr int kBitUsage = 225;
inline constexpr int kOneChannel = 226;
inline constexpr int kChannel = 227;
inline constexpr int kBitPlane = 228;
inline constexpr int kCentreWhite = 230;
inline constexpr int kPageState = 247;
inline constexpr int kYuvVariant = 248;
inline constexpr int kWhiteBalance = 256;
inline constexpr int kColourMatrix = 384;
inline constexpr int kMatrix0 = 385;
inline constexpr int kToneTable = 512;
inline constexpr int kTone0 = 592;
}  // namespace word

// Reads and writes of record words: other processes write them at any time.
std::int32_t loadWord(const std::int32_t* record, int n);
void storeWord(std::int32_t* record, int n, std::int32_t value);

struct VCamFrame {
    std::int32_t* record = nullptr;  // the camera block + 128
    int width = 0;
    int height = 0;
    std::uint8_t* raw = nullptr;      // the frame after its header
    std::size_t rawCapacity = 0;      // bytes the raw buffer holds from `raw` on
    std::uint8_t* rgb = nullptr;      // width x height x 3 bytes, B G R, rows without gaps
    std::size_t rgbCapacity = 0;
};

// Keeps the scratch rows and pictures of the flip, quadrant split, magnifier and JPEG decoder, so
// frames of a size already seen allocate nothing.
class VCamFramePipeline {
public:
    void setPlugIn(PlugInPreProcessingFn pre, PlugInPostProcessingFn post)
    {
        pre_ = pre;
        post_ = post;
    }

    // Lengths and positions taken from the record are limited to the buffers; a frame whose
    // picture does not fit the RGB buffer is not converted.
    void ProcessVCamFrame(const VCamFrame& frame);

private:
    PlugInPreProcessingFn pre_ = nullptr;
    PlugInPostProcessingFn post_ = nullptr;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> rows_;
    std::vector<std::uint8_t> jpeg_;
};

}  // namespace vispera
