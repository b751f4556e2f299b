// The virtual camera's frame callback.
#include "vispera/sample_grabber.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vispera {

// Turns each raw camera frame into an RGB picture and wakes the thread that waits for it. BufferCB
// reads its settings from the shared word record, copies the frame into the raw buffer, runs the
// pipeline towards the RGB buffer, then fills the published sample and sets the event. The event
// stays set until reset is called, so a wait that begins after the frame returns at once. Seven
// debug words in the record can each cut this path short at one stage.
void FrameEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
}

void FrameEvent::reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool FrameEvent::wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return set_; });
}

namespace {
bool stopAt(const std::int32_t* rec, int n)
{
    // Only the value 9 stops; any other value lets the frame go on.
    return loadWord(rec, n) == 9;
}
}  // namespace

HRESULT CSampleGrabberCB::BufferCB(double, std::uint8_t* buffer, long length)
{
    std::int32_t* rec = state_.record.load();
    if (!state_.ready.load() || !rec || stopAt(rec, word::kDebugStop0))
        return S_OK;
    if (!buffer)
        return E_POINTER;

    // The size words come from other processes: a size no sensor has is not a frame.
    const int w = loadWord(rec, word::kWidth);
    const int h = loadWord(rec, word::kHeight);
    // The limit also bounds the buffer sizes computed from these words below.
    if (w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide)
        return S_OK;
    state_.width = w;
    state_.height = h;
    const std::size_t pixels = std::size_t(w) * h;
    // Format 1 has one byte per pixel, the others two: 2048 x 1536 expects 3145728 or 6291456
    // bytes.
    const std::size_t expected = loadWord(rec, word::kPixelFormat) == 1 ? pixels : pixels * 2;
    storeWord(rec, word::kExpectedLength, std::int32_t(expected));
    if (stopAt(rec, word::kDebugStop0 + 1))
        return S_OK;

    const std::size_t rgbLength = pixels * 3;
    storeWord(rec, word::kRgbLength, std::int32_t(rgbLength));
    try {
        // The buffers only grow, so frames of a steady size allocate nothing. The extra 1024 bytes
        // cover the 512-byte header with room to spare.
        if (state_.raw.size() < expected + kFrameHeaderBytes)
            state_.raw.assign(expected + 1024, 0);
        if (state_.rgb.size() < rgbLength)
            state_.rgb.assign(rgbLength + 8, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (stopAt(rec, word::kDebugStop0 + 2))
        return S_OK;

    // Never reads past the delivered length or writes more than one frame with its header; a
    // negative length copies nothing.
    const std::size_t copied = std::min(expected + kFrameHeaderBytes, std::size_t(std::max(length, 0L)));
    std::memcpy(state_.raw.data(), buffer, copied);
    if (stopAt(rec, word::kDebugStop0 + 3))
        return S_OK;

    VCamFrame frame{rec, w, h, state_.raw.data(), state_.raw.size(), state_.rgb.data(), state_.rgb.size()};
    // Without a header the picture starts at the first raw byte; otherwise the first 512 bytes are
    // skipped.
    if (loadWord(rec, word::kNoHeader) != 0) {
        storeWord(rec, word::kDataLength, std::int32_t(expected));
        pipeline_.ProcessVCamFrame(frame);
    } else {
        std::int32_t headerLength = 0;
        std::memcpy(&headerLength, state_.raw.data(), sizeof headerLength);
        storeWord(rec, word::kDataLength, headerLength);
        if (loadWord(rec, word::kCheckLength) != 0 && headerLength != std::int32_t(expected)) {
            // A refused frame misses only the pipeline; the steps below still count and signal it.
            storeWord(rec, word::kRefused, loadWord(rec, word::kRefused) + 1);
        } else {
            frame.raw += kFrameHeaderBytes;
            // Shrinks together with the pointer's advance, so the pipeline's bound still ends at
            // the end of the buffer.
            frame.rawCapacity -= kFrameHeaderBytes;
            pipeline_.ProcessVCamFrame(frame);
        }
    }
    if (stopAt(rec, word::kDebugStop0 + 4))
        return S_OK;

    // Probes outside their buffers keep their last value.
    const std::int32_t rawPos = loadWord(rec, word::kRawProbePos);
    // The position counts from the start of the raw buffer, so with a header the first picture
    // byte is at 512.
    if (rawPos >= 0 && std::size_t(rawPos) < state_.raw.size())
        storeWord(rec, word::kRawProbe, state_.raw[rawPos]);
    const std::int32_t rgbPos = loadWord(rec, word::kRgbProbePos);
    // Checked against this frame's length, because the buffer may still be larger from an earlier,
    // bigger frame.
    if (rgbPos >= 0 && std::size_t(rgbPos) < rgbLength)
        storeWord(rec, word::kRgbProbe, state_.rgb[rgbPos]);
    storeWord(rec, word::kFrameCount, loadWord(rec, word::kFrameCount) + 1);
    // Signalled under the publishing lock: a sample published after this frame waits for the next.
    std::lock_guard lock(state_.publishMutex);
    storeWord(rec, word::kOutputSize, std::int32_t(state_.publishedSize));
    const bool copy = !stopAt(rec, word::kDebugStop0 + 5);
    // The published buffer may have been sized for another frame size, so the shorter length wins.
    if (copy && state_.published)
        std::memcpy(state_.published, state_.rgb.data(), std::min(state_.publishedSize, rgbLength));
    // A 9 in stop word 5 skips the copy but still signals; a 9 in word 6 alone copies and holds
    // the signal back.
    if (!copy || !stopAt(rec, word::kDebugStop0 + 6))
        state_.frameEvent.set();
    return S_OK;
}

}  // namespace vispera
