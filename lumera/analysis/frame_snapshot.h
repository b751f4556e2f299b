// FrameSnapshot: a copy of the engine's display frame taken under its read lock, so a viewer never
// plots half of one frame and half of the next, addressed with the buffer's padded row stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumera {

class CaptureEngine;

struct FrameSnapshot {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bytes; // rows bottom-up: stored row r is image line height - 1 - r

    bool empty() const { return width <= 0 || height <= 0 || bytes.empty(); }
    // Bytes B, G, R of (column x, stored row r); the caller keeps x and r inside the frame.
    const std::uint8_t* pixel(int x, int storedRow) const
    {
        return bytes.data() + stride * static_cast<std::size_t>(storedRow) + 3 * static_cast<std::size_t>(x);
    }

    // A frame of that size in the engine's layout (rows padded to 4 bytes); all pixels 0.
    static FrameSnapshot blank(int width, int height);
    // Every pixel (R, G, B).
    void fill(int r, int g, int b);
    void setPixel(int x, int storedRow, int r, int g, int b);
};

// The display frame at the engine's current size; empty while there are no buffers.
FrameSnapshot TakeDisplaySnapshot(const CaptureEngine& engine);

} // namespace lumera
