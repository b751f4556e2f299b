// A small BMP writer for debugging.
#include "ImageProc/ImgProc/bmp_debug.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/core/file_replace.h"

namespace imgproc {

namespace {

// Writes a packed image as an uncompressed 24-bit BMP. WriteDebugBmp checks the size, builds the
// 54-byte header with put16 and put32, which store the low byte first on any CPU, and then sends
// the rows in padded blocks to a ReplacingFile. A failed write ends the output early, and the
// result of commit() is what the caller gets.
constexpr std::size_t kBlock = 32766;

void put16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

int WriteDebugBmp(const std::uint8_t* image, int w, int h)
{
    if (!image || w <= 0 || h <= 0)
        return EINVAL;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(w);
    // BMP rows end on a multiple of 4 bytes: w = 5 gives 15 bytes, padded to 16.
    const std::size_t padded = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    const std::size_t imageBytes = padded * static_cast<std::size_t>(h);
    if (imageBytes > 0xFFFFFFFFu - 54)
        return EINVAL; // beyond what the header can state
    // Fields not set below stay 0, which for the compression field means uncompressed.
    std::uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<std::uint32_t>(54 + imageBytes));
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, static_cast<std::uint32_t>(w));
    // A positive height means that the bottom row comes first, so the loop below has to run from h
    // - 1 down.
    put32(header + 22, static_cast<std::uint32_t>(h));
    put16(header + 26, 1);
    put16(header + 28, 24);
    platform::ReplacingFile file("aa.bmp");
    if (!file.write(header, sizeof header))
        return file.commit();
    // Whole rows go out through a block of at most 32766 bytes (a row longer than that alone).
    const std::size_t rowsPerBlock = padded <= kBlock ? kBlock / padded : 1;
    std::vector<std::uint8_t> block(rowsPerBlock * padded, 0);
    for (int y = h - 1; y >= 0;) {
        std::size_t used = 0;
        for (std::size_t r = 0; r < rowsPerBlock && y >= 0; ++r, --y) {
            std::memcpy(block.data() + used, image + rowBytes * static_cast<std::size_t>(y), rowBytes);
            std::memset(block.data() + used + rowBytes, 0, padded - rowBytes);
            used += padded;
        }
        if (!file.write(block.data(), used))
            break;
    }
    return file.commit();
}

} // namespace imgproc
