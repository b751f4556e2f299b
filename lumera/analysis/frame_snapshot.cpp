// FrameSnapshot: copies of the display frame for the analysis viewers.
#include "lumera/analysis/frame_snapshot.h"

#include <cstring>

#include "lumera/capture_engine.h"
#include "lumera/pipeline_routines.h"

namespace lumera {

// Builds bottom-up 24-bit frames and copies the engine's display frame into one. blank() fixes the
// size, stride and zeroed bytes that setPixel and the snapshot copy rely on, and returns an empty
// frame for a size that is not positive.
FrameSnapshot FrameSnapshot::blank(int width, int height)
{
    FrameSnapshot f;
    if (width <= 0 || height <= 0)
        return f;
    f.width = width;
    f.height = height;
    f.stride = rgb24Stride(width);
    f.bytes.assign(f.stride * static_cast<std::size_t>(height), 0);
    return f;
}

void FrameSnapshot::fill(int r, int g, int b)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(x, y, r, g, b);
}

void FrameSnapshot::setPixel(int x, int storedRow, int r, int g, int b)
{
    // No bounds check here: x and storedRow must lie inside the frame. At width 5 a row takes 16
    // bytes, so x = 2 in row 1 starts at byte 22.
    std::uint8_t* p = bytes.data() + stride * static_cast<std::size_t>(storedRow) + 3 * static_cast<std::size_t>(x);
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
}

FrameSnapshot TakeDisplaySnapshot(const CaptureEngine& engine)
{
    const FrameBuffers& buffers = engine.buffers();
    // Held until the function returns, so it covers both reading the size and copying.
    const auto lock = buffers.lockForReading();
    FrameSnapshot f = FrameSnapshot::blank(engine.frameWidth(), engine.frameHeight());
    // The capacity test keeps memcpy from reading beyond the display buffer.
    if (f.empty() || !buffers.allocated() || f.bytes.size() > buffers.capacity())
        return {};
    std::memcpy(f.bytes.data(), buffers.display(), f.bytes.size());
    return f;
}

} // namespace lumera
