// V4L2 pixel formats as the capture engine's frames.
#include "outside/grabline/v4l2_frame_format.h"

#include <algorithm>
#include <cstring>

namespace grabline {

namespace {

using outside::v4l2::fourcc;

// Looks up a V4L2 pixel format code in one table and turns a captured buffer into the bytes the
// capture engine takes. The table entry gives both the engine's format and the way samples are
// packed; the packing then decides the row length, the smallest buffer accepted and whether rows
// are copied or reduced sample by sample to 8 bits. Nothing is kept between calls, so the format
// passed with a buffer must be the one it was captured in.
enum class Packing { Bytes8, Yuv422, Unpacked16, Packed10, Packed12, Jpeg };

// `depth` matters only to Unpacked16, where it sets the shift; the packed layouts store the top
// bytes whole.
struct Known {
    std::uint32_t code;
    EngineFormat engine;
    Packing packing;
    int depth;  // bits per Bayer sample
};

// Codes must stay unique, as the first match wins. Letter case counts: pGAA is phase 1, pgAA phase
// 2.
constexpr Known kKnown[] = {
    {fourcc('Y', 'U', 'Y', 'V'), {0, 0}, Packing::Yuv422, 8},
    {fourcc('U', 'Y', 'V', 'Y'), {0, 3}, Packing::Yuv422, 8},
    {fourcc('Y', 'V', 'Y', 'U'), {0, 1}, Packing::Yuv422, 8},
    {fourcc('V', 'Y', 'U', 'Y'), {0, 2}, Packing::Yuv422, 8},
    {fourcc('G', 'R', 'E', 'Y'), {1, 0}, Packing::Bytes8, 8},
    {fourcc('B', 'A', '8', '1'), {1, 0}, Packing::Bytes8, 8},
    {fourcc('G', 'B', 'R', 'G'), {1, 1}, Packing::Bytes8, 8},
    {fourcc('G', 'R', 'B', 'G'), {1, 2}, Packing::Bytes8, 8},
    {fourcc('R', 'G', 'G', 'B'), {1, 3}, Packing::Bytes8, 8},
    {fourcc('B', 'G', '1', '0'), {1, 0}, Packing::Unpacked16, 10},
    {fourcc('G', 'B', '1', '0'), {1, 1}, Packing::Unpacked16, 10},
    {fourcc('B', 'A', '1', '0'), {1, 2}, Packing::Unpacked16, 10},
    {fourcc('R', 'G', '1', '0'), {1, 3}, Packing::Unpacked16, 10},
    {fourcc('B', 'G', '1', '2'), {1, 0}, Packing::Unpacked16, 12},
    {fourcc('G', 'B', '1', '2'), {1, 1}, Packing::Unpacked16, 12},
    {fourcc('B', 'A', '1', '2'), {1, 2}, Packing::Unpacked16, 12},
    {fourcc('R', 'G', '1', '2'), {1, 3}, Packing::Unpacked16, 12},
    {fourcc('p', 'B', 'A', 'A'), {1, 0}, Packing::Packed10, 10},
    {fourcc('p', 'G', 'A', 'A'), {1, 1}, Packing::Packed10, 10},
    {fourcc('p', 'g', 'A', 'A'), {1, 2}, Packing::Packed10, 10},
    {fourcc('p', 'R', 'A', 'A'), {1, 3}, Packing::Packed10, 10},
    {fourcc('p', 'B', 'C', 'C'), {1, 0}, Packing::Packed12, 12},
    {fourcc('p', 'G', 'C', 'C'), {1, 1}, Packing::Packed12, 12},
    {fourcc('p', 'g', 'C', 'C'), {1, 2}, Packing::Packed12, 12},
    {fourcc('p', 'R', 'C', 'C'), {1, 3}, Packing::Packed12, 12},
    {fourcc('M', 'J', 'P', 'G'), {6, 0}, Packing::Jpeg, 8},
    {fourcc('J', 'P', 'E', 'G'), {6, 0}, Packing::Jpeg, 8},
};

const Known* find(std::uint32_t code)
{
    for (const Known& k : kKnown)
        if (k.code == code)
            return &k;
    return nullptr;
}

// Bytes of one row as the device packs it.
std::uint64_t packedRowBytes(Packing packing, std::uint64_t width)
{
    switch (packing) {
    case Packing::Yuv422:
    case Packing::Unpacked16:
        return width * 2;
    case Packing::Packed10:
        // Rounded up to whole bytes: 6 samples need 7.5, and 33 / 4 gives 8.
        return (width * 5 + 3) / 4;
    case Packing::Packed12:
        return (width * 3 + 1) / 2;
    default:
        return width;
    }
}

// The top 8 bits of sample `x` of a row.
std::uint8_t sample8(Packing packing, int depth, const std::uint8_t* row, std::uint32_t x)
{
    switch (packing) {
    case Packing::Unpacked16: {
        const unsigned v = row[2 * x] | unsigned(row[2 * x + 1]) << 8;
        // At depth 10 the shift is 2, so 1023 gives 255. A stray bit above the depth would wrap in
        // the cast (1024 >> 2 is 256), hence the clamp.
        return std::uint8_t(std::min(v >> (depth - 8), 255u));
    }
    case Packing::Packed10:  // four samples' top bytes, then one byte of their low bits
        // Skips the low-bits byte of each earlier group: sample 6 is at 1 * 5 + 2 = byte 7.
        return row[x / 4 * 5 + x % 4];
    case Packing::Packed12:  // two samples' top bytes, then one byte of their low bits
        return row[x / 2 * 3 + x % 2];
    default:
        return row[x];
    }
}

}  // namespace

std::optional<EngineFormat> engineFormatOf(std::uint32_t code)
{
    const Known* k = find(code);
    return k ? std::optional(k->engine) : std::nullopt;
}

ConvertResult toEngineFrame(const outside::v4l2::PixFormat& format, const std::uint8_t* data,
                            std::uint32_t bytesUsed, std::vector<std::uint8_t>& out)
{
    // Cleared before any check, so that each failing return leaves `out` empty.
    out.clear();
    const Known* k = find(format.fourcc);
    if (!k || !data || format.width == 0 || format.height == 0)
        return ConvertResult::Unsupported;
    if (k->packing == Packing::Jpeg) {
        // JPEG has no row length to check against, so only this minimum size is required.
        if (bytesUsed < 4)
            return ConvertResult::Short;
        out.assign(data, data + bytesUsed);
        return ConvertResult::Done;
    }
    const std::uint64_t rowBytes = packedRowBytes(k->packing, format.width);
    // A stride shorter than one row, 0 included, counts as packed rows.
    const std::uint64_t stride = format.bytesPerLine >= rowBytes ? format.bytesPerLine : rowBytes;
    // The last row needs no padding: YUYV at 640 x 480 with stride 1344 needs 1344 * 479 + 1280 =
    // 645056 bytes, not 645120.
    if (std::uint64_t(bytesUsed) < stride * (format.height - 1) + rowBytes)
        return ConvertResult::Short;
    // YUV keeps its two bytes per pixel; the Bayer and grey formats come out as one byte per
    // sample.
    const std::uint64_t outRow = k->packing == Packing::Yuv422 ? rowBytes : format.width;
    out.resize(outRow * format.height);
    for (std::uint32_t y = 0; y < format.height; ++y) {
        const std::uint8_t* row = data + stride * y;
        std::uint8_t* dst = out.data() + outRow * y;
        if (k->packing == Packing::Yuv422 || k->packing == Packing::Bytes8) {
            // Copies only the pixels, so the stride's padding never reaches the engine.
            std::memcpy(dst, row, outRow);
            continue;
        }
        for (std::uint32_t x = 0; x < format.width; ++x)
            dst[x] = sample8(k->packing, k->depth, row, x);
    }
    return ConvertResult::Done;
}

}  // namespace grabline
