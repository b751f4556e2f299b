// The camera settings block shared by every process and the ViewerState words inside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class SharedBlock;
}

namespace lumera {

// Word numbers of ViewerState. Word n is virtual register n.
namespace vs {
constexpr int kStamp = 0;
constexpr int kClearedWord = 10;
constexpr int kPopupSwitch = 16;
constexpr int kYuvConverterSelect = 7;
constexpr int kSizeBroadcast = 9;
constexpr int kOfferedFrames = 78;
constexpr int kRawCallbackFrames = 79;
constexpr int kPixelFormat = 128;
constexpr int kComponentOrder = 129;
constexpr int kWidth = 130;
constexpr int kHeight = 131;
constexpr int kBayerConversionSelect = 132;
constexpr int kJpegLineLayout = 139;
constexpr int kJpegLineStride = 140;
constexpr int kJpegLineCount = 141;
constexpr int kDepthEmulation = 144;
constexpr int kSetupRequest = 133;
constexpr int kViewWidth = 146;
constexpr int kViewHeight = 147;
constexpr int kFirstVisibleX = 148;
constexpr int kFirstVisibleY = 149;
constexpr int kShownWidth = 150;
constexpr int kShownHeight = 151;
constexpr int kZoomPercent = 152;
constexpr int kImageRect = 153; // 153..156: left, top, right, bottom in client pixels
constexpr int kProcessingEnabled = 158;
constexpr int kResolutionValid = 159;
constexpr int kHandOverMode = 160;
constexpr int kLengthCheck = 161;
constexpr int kDataLength = 162;
constexpr int kExpectedLength = 163;
constexpr int kDriverResCode = 170;
constexpr int kBufferCapacity = 171;
constexpr int kPipelineBusy = 172;
constexpr int kFixedSize = 174;
constexpr int kSensorRate = 177;
constexpr int kSensorFrameMs = 178;
constexpr int kProcessedRate = 179;
constexpr int kProcessedFrameMs = 180;
constexpr int kRateInterval = 181;
constexpr int kDriverCounterLast = 182;
constexpr int kProcessedAtLast = 183;
constexpr int kProcessedFrames = 184;
constexpr int kDriverSideCounter = 185;
constexpr int kDriverSideAtLast = 186;
constexpr int kIntakeBusy = 187;
constexpr int kRefusedBusy = 188;
constexpr int kPendingNotices = 189;
constexpr int kWithoutNotice = 190;
constexpr int kPointFollowsMouse = 192;
constexpr int kPointX = 193;
constexpr int kPointY = 194;
constexpr int kMagnifierRadius = 195;
constexpr int kMagnifierFactor = 196;
constexpr int kExchangeWidth = 197;
constexpr int kExchangeHeight = 198;
constexpr int kExchangeOn = 199;
constexpr int kMagnifierAllowed = 200;
constexpr int kAnalysisLineOn = 201;
constexpr int kAnalysisLineShape = 202;
constexpr int kWhitePixelsOn = 203;
constexpr int kOrientation = 208;
constexpr int kMirror = 209;
constexpr int kQuadrants = 210;
constexpr int kReverseBits = 211;
constexpr int kRawDataLayout = 216;
constexpr int kSyncMarkerLength = 217;
constexpr int kRawSampleWidth = 219;
constexpr int kLostBitRequest = 224;
constexpr int kLostBitResult = 225;
constexpr int kChannelViewOn = 226;
constexpr int kChannel = 227;
constexpr int kBitPlaneOn = 228;
constexpr int kBitSelector = 229;
constexpr int kCentrePixel = 230;
constexpr int kFrameAveraging = 232;
constexpr int kBayerWhiteBalance = 255;
constexpr int kRgbWhiteBalance = 256;
constexpr int kBayerGains = 257; // 257..260
constexpr int kSelectionStyle = 261;
constexpr int kSelectionOn = 262;
constexpr int kSelectionDrag = 263;
constexpr int kSelectionInside = 264;
constexpr int kSelection = 266; // 266..269: from x, from y, to x, to y
constexpr int kMouseX = 270;
constexpr int kMouseY = 271;
constexpr int kMeasureRgb = 272;
constexpr int kMeanRgb = 273; // 273..275
constexpr int kMeasureYuv = 276;
constexpr int kMeanYuv = 277; // 277..279
constexpr int kMeasureBayer = 280;
constexpr int kMeanBayer = 281; // 281..284
constexpr int kDecimalScale = 285;
constexpr int kMeasureSharpness = 288;
constexpr int kSharpness = 289; // 289..292
constexpr int kSharpenOn = 304;
constexpr int kSharpenGain = 305;
constexpr int kCoring = 306;
constexpr int kDenoise307 = 307;
constexpr int kDenoise308 = 308;
constexpr int kDenoise309 = 309;
constexpr int kYuvBrightness = 312;
constexpr int kYuvGain = 313;
constexpr int kYuvUWeight = 314;
constexpr int kYuvVWeight = 316;
constexpr int kOffsetsOn = 320;
constexpr int kOffsets = 321; // 321..323: R, G, B plus 256
constexpr int kContrast = 336;
constexpr int kContrastFactor = 337;
constexpr int kContrastPivot = 338;
constexpr int kNoiseFilter = 344;
constexpr int kColorMatrixOn = 384;
constexpr int kColorMatrix = 385; // 385..393
constexpr int kToneCurveOn = 512;
constexpr int kToneLutFixed = 513;
constexpr int kKnotInputs = 528; // 528..544
constexpr int kKnotOutputs = 560; // 560..576
constexpr int kToneLut = 768; // 768..1023
constexpr int kPreVerdict = 1696;
constexpr int kMidVerdict = 1697;
constexpr int kRequestPending = 1536;
constexpr int kRequestCode = 1537;
constexpr int kRequestNamingIndex = 1538;
constexpr int kRequestFailures = 1540;
constexpr int kRequestMinLength = 1541;
constexpr int kRequestSkip = 1542;
constexpr int kRequestMode = 1543;
constexpr int kMarkerSeen = 1544;
constexpr int kRequestFailMessage = 1545;
constexpr int kRequestFailed = 1546;
constexpr int kLastRequestCode = 1547;
constexpr int kRecordType = 1552;
constexpr int kRegisterLog = 1553;
constexpr int kRecordIndex = 1554;
constexpr int kRecordLimit = 1555;
constexpr int kJpegQuality = 1568;
constexpr int kOverlaysOn = 1280;
constexpr int kOverlayCount = 1281;
constexpr int kOverlayMarks = 1296; // eight words a mark
constexpr int kHistogramSource = 1792;
constexpr int kMarginColour = 2160; // 2160..2162
constexpr int kUnread2164 = 2164; // 2164..2167
constexpr int kPickerMode = 2320;
constexpr int kPickedRgb = 2321; // 2321..2323
constexpr int kPickedYuv = 2324; // 2324..2326
constexpr int kPickedLab = 2327; // 2327..2329
constexpr int kStreamOutBytes = 2181;
constexpr int kStreamOutOn = 2192;
constexpr int kStreamOutKind = 2193;
constexpr int kStreamOutBind = 2194;
constexpr int kStreamOutBound = 2196;
constexpr int kEngineVersion = 2401;
constexpr int kDriverRevision = 2403;
constexpr int kHeaderSkip = 2416;
constexpr int kEngineStamp = 2431;
constexpr int kPostmillResult = 2433;
constexpr int kDriverStarted = 2440;
constexpr int kDenoiseWidth = 408;
} // namespace vs

constexpr int kViewerStateWords = 4064;
constexpr std::size_t kViewerStateOffset = 128;
constexpr std::size_t kVCamSettingsBlockSize = 16384;
constexpr std::int32_t kEngineStampValue = 0x4C554D45; // "LUME"
constexpr std::int32_t kEngineVersionValue = 0x00100406;

// The words of ViewerState as one aligned 32-bit access each. Other processes write any word at
// any time, so every access is atomic; an index outside 0..4063 reads 0 and writes nothing.
class ViewerState {
public:
    ViewerState() = default;
    explicit ViewerState(std::int32_t* words)
        : words_(words)
    {
    }

    bool valid() const { return words_ != nullptr; }
    std::int32_t* data() const { return words_; }

    std::int32_t get(int n) const
    {
        if (!inRange(n))
            return 0;
        return std::atomic_ref<std::int32_t>(words_[n]).load(std::memory_order_relaxed);
    }
    void set(int n, std::int32_t value) const
    {
        if (inRange(n))
            std::atomic_ref<std::int32_t>(words_[n]).store(value, std::memory_order_relaxed);
    }
    // Adds without losing a concurrent update; returns the new value.
    std::int32_t add(int n, std::int32_t delta) const
    {
        if (!inRange(n))
            return 0;
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(std::atomic_ref<std::int32_t>(words_[n]).fetch_add(delta))
            + static_cast<std::uint32_t>(delta));
    }
    // Subtracts but never goes below zero; returns the new value.
    std::int32_t subtractToZero(int n, std::int32_t delta) const;
    // The busy and pending counters: above 0 the word is lowered by one, else raised by `raise`, in
    // one step; returns the value before.
    std::int32_t lowerOrRaise(int n, std::int32_t raise) const;

private:
    bool inRange(int n) const { return words_ != nullptr && n >= 0 && n < kViewerStateWords; }
    std::int32_t* words_ = nullptr;
};

// "xxxx_VCam_Register" with its first character advanced by the camera index.
std::string vcamSettingsName(int cameraIndex);

// The whole block mapped; null when it cannot be opened (or, for the second form, does not exist).
std::unique_ptr<platform::SharedBlock> OpenOrCreateVCamSettings(int cameraIndex);
std::unique_ptr<platform::SharedBlock> OpenExistingVCamSettings(int cameraIndex);
// The ViewerState inside a mapped block.
ViewerState viewerStateOf(const platform::SharedBlock& block);

// The defaults the engine writes whenever its viewer initialises.
void ApplyViewerDefaults(const ViewerState& state);

} // namespace lumera
