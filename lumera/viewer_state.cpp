// The camera settings block: name, opening and the defaults of its ViewerState words.
#include "lumera/viewer_state.h"

#include <algorithm>
#include <array>

#include "platform/core/shared_block.h"

namespace lumera {

namespace {

// Replaces the word by next(old) in one atomic step; returns old.
template <typename F> std::int32_t updateWord(std::int32_t& target, F&& next)
{
    // The word lies in memory that other processes write too, so a mutex of this process could not
    // protect it; the atomic access works on the word itself.
    std::atomic_ref<std::int32_t> word(target);
    std::int32_t old = word.load(std::memory_order_relaxed);
    // A failed exchange loads the current value into old, so next is worked out again from fresh
    // data. It may therefore run several times and must have no side effects.
    while (!word.compare_exchange_weak(old, next(old))) { }
    return old;
}

std::int32_t lowered(std::int32_t value, std::int32_t delta)
{
    // The difference is taken in 64 bits so that it cannot overflow before the floor of 0 is
    // applied: 5 lowered by 8 gives -3, hence 0.
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{ value } - delta, 0));
}

} // namespace

std::int32_t ViewerState::subtractToZero(int n, std::int32_t delta) const
{
    if (!inRange(n))
        return 0;
    // updateWord returns the old value, so the same rule is applied to it once more to get the new
    // one. Reading the word again could pick up another process's later change.
    return lowered(updateWord(words_[n], [delta](std::int32_t old) { return lowered(old, delta); }), delta);
}

std::int32_t ViewerState::lowerOrRaise(int n, std::int32_t raise) const
{
    if (!inRange(n))
        return 0;
    // The value before tells the caller which way it went: a word of 2 becomes 1 and returns 2,
    // while 0 with a raise of 3 becomes 3 and returns 0. The sum is unsigned because signed
    // overflow would be undefined.
    return updateWord(words_[n], [raise](std::int32_t old) {
        return old > 0
            ? old - 1
            : static_cast<std::int32_t>(static_cast<std::uint32_t>(old) + static_cast<std::uint32_t>(raise));
    });
}

std::string vcamSettingsName(int cameraIndex)
{
    std::string name = "xxxx_VCam_Register";
    // Index 0 keeps the leading x, 1 makes it y and 2 makes it z, so each camera gets its own
    // block and processes using the same index meet in the same one.
    name[0] = static_cast<char>(name[0] + cameraIndex);
    return name;
}

std::unique_ptr<platform::SharedBlock> OpenExistingVCamSettings(int cameraIndex)
{
    auto block = platform::SharedBlock::openExisting(vcamSettingsName(cameraIndex));
    // The words fill the block exactly to its end, 128 + 4064 x 4 = 16384 bytes, so in a smaller
    // block the range check of ViewerState would let accesses run past the mapping.
    if (block && block->size() < kVCamSettingsBlockSize)
        return nullptr;
    return block;
}

std::unique_ptr<platform::SharedBlock> OpenOrCreateVCamSettings(int cameraIndex)
{
    if (auto block = OpenExistingVCamSettings(cameraIndex))
        return block;
    // Another process may create the block after the attempt above has failed, so this call must
    // also accept one that exists by now.
    return platform::SharedBlock::createOrOpen(vcamSettingsName(cameraIndex), kVCamSettingsBlockSize);
}

ViewerState viewerStateOf(const platform::SharedBlock& block)
{
    // The result is a bare pointer into the mapping and owns nothing; the block must outlive every
    // ViewerState made from it.
    return ViewerState(
        reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(block.data()) + kViewerStateOffset));
}

namespace {
constexpr std::array<std::int32_t, 9> kDefaultMatrix = { 358, -179, 76, -125, 384, 2, -76, -128, 460 };
// Inputs and outputs pair up by index: at index 4, input 32 goes with output 69. Changing the
// length or order of one list means changing the other.
constexpr std::array<std::int32_t, 17> kDefaultKnotInputs
    = { 0, 4, 8, 16, 32, 40, 48, 56, 64, 72, 80, 96, 112, 144, 176, 208, 255 };
constexpr std::array<std::int32_t, 17> kDefaultKnotOutputs
    = { 0, 8, 21, 36, 69, 85, 106, 120, 135, 150, 163, 180, 195, 214, 230, 242, 255 };
} // namespace

void ApplyViewerDefaults(const ViewerState& s)
{
    s.set(vs::kClearedWord, 0);
    // Clearing comes before the defaults below, most of which lie in this range and would
    // otherwise be wiped. Words outside it keep their values unless they are set by name here.
    for (int n = 128; n <= 2303; ++n)
        s.set(n, 0);
    s.set(vs::kViewWidth, 640);
    s.set(vs::kViewHeight, 480);
    for (int i = 0; i < 4; ++i)
        s.set(vs::kBayerGains + i, 64);
    s.set(vs::kMagnifierAllowed, 1);
    s.set(vs::kPointFollowsMouse, 0);
    s.set(vs::kMagnifierFactor, 3);
    s.set(vs::kPointX, 100);
    s.set(vs::kPointY, 100);
    s.set(vs::kRateInterval, 768);
    s.set(vs::kYuvBrightness, 256);
    s.set(vs::kYuvGain, 100);
    s.set(vs::kYuvUWeight, 178);
    s.set(vs::kYuvVWeight, 140);
    s.set(vs::kMagnifierRadius, 100);
    s.set(vs::kResolutionValid, 1);
    s.set(vs::kProcessingEnabled, 1);
    s.set(vs::kHandOverMode, 1);
    for (int i = 0; i < 3; ++i)
        s.set(vs::kMarginColour + i, 128);
    s.set(vs::kDepthEmulation, 0);
    s.set(vs::kStamp, 16);
    s.set(vs::kRequestNamingIndex, -1);
    s.set(vs::kRecordType, -1);
    s.set(vs::kRecordIndex, 0);
    s.set(vs::kRecordLimit, 65535);
    s.set(vs::kRegisterLog, 1);
    s.set(vs::kUnread2164, 0);
    s.set(vs::kUnread2164 + 1, 0);
    s.set(vs::kUnread2164 + 2, 65536);
    s.set(vs::kUnread2164 + 3, 65536);
    s.set(vs::kOffsetsOn, 0);
    // These words hold the offset plus 256, so 256 means no shift.
    for (int i = 0; i < 3; ++i)
        s.set(vs::kOffsets + i, 256);
    s.set(vs::kContrast, 0);
    s.set(vs::kContrastFactor, 512);
    s.set(vs::kContrastPivot, 128);
    s.set(vs::kJpegQuality, 80);
    for (int i = 0; i < 9; ++i)
        s.set(vs::kColorMatrix + i, kDefaultMatrix[i]);
    for (int i = 0; i < 17; ++i) {
        s.set(vs::kKnotInputs + i, kDefaultKnotInputs[i]);
        s.set(vs::kKnotOutputs + i, kDefaultKnotOutputs[i]);
    }
    s.set(vs::kEngineStamp, kEngineStampValue);
}

} // namespace lumera
