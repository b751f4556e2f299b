// Stand-in for the image plug-in Postmill.
#include "outside/postmill/postmill.h"

#include <algorithm>
#include <atomic>

namespace {

// Expands 8-bit grey frames into an image of three equal bytes a pixel, steered by a settings
// array of 32-bit words. Format, size, data length and capacity are read from it, and the plug-in
// answers through a verdict word. The processed image is written only when the format and the size
// checks pass.
constexpr int kFormatWord = 128;
constexpr int kWidthWord = 130;
constexpr int kHeightWord = 131;
constexpr int kDataLengthWord = 162;
constexpr int kCapacityWord = 171;
constexpr int kPreVerdictWord = 1696;
constexpr int kMidVerdictWord = 1697;

std::int32_t word(std::int32_t* settings, int n)
{
    return std::atomic_ref<std::int32_t>(settings[n]).load(std::memory_order_relaxed);
}

void setWord(std::int32_t* settings, int n, std::int32_t value)
{
    std::atomic_ref<std::int32_t>(settings[n]).store(value, std::memory_order_relaxed);
}

} // namespace

void PostmillInit()
{
}

void PostmillClose()
{
}

void PlugInPreProcessing(std::int32_t* settings, std::uint8_t*)
{
    if (settings)
        setWord(settings, kPreVerdictWord, 0);
}

void PlugInMidProcessing(std::int32_t* settings, std::uint8_t* frame, std::uint8_t* processed)
{
    if (!settings)
        return;
    if (word(settings, kFormatWord) != postmill::kGreyFormat || !frame || !processed) {
        setWord(settings, kMidVerdictWord, postmill::kDropVerdict);
        return;
    }
    // The verdict is set before the size checks, so a grey frame of unusable size is kept with its
    // processed image untouched.
    setWord(settings, kMidVerdictWord, 0);
    const std::int64_t w = word(settings, kWidthWord);
    const std::int64_t h = word(settings, kHeightWord);
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15, rounded up to 16.
    const std::int64_t stride = (w * 3 + 3) & ~std::int64_t{ 3 };
    // Stay inside the frame's data and the engine's buffer.
    if (w <= 0 || h <= 0 || stride * h > word(settings, kCapacityWord))
        return;
    // Pixels beyond the supplied data become black: 4 x 4 with data length 10 blackens pixels 10
    // to 15.
    const std::int64_t samples = std::min<std::int64_t>(w * h, word(settings, kDataLengthWord));
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t i = y * w + x;
            const std::uint8_t v = i < samples ? frame[i] : 0;
            std::uint8_t* px = processed + y * stride + x * 3;
            px[0] = px[1] = px[2] = v;
        }
}

void PlugInPostProcessing(std::int32_t*, std::uint8_t*)
{
}
