// The engine's own frame routines: frame-size rules, JPEG frame unpacking and RGB24 adjustments.
#include "lumera/pipeline_routines.h"

#include <algorithm>
#include <cstring>

#include "ImageProc/ImgProc/bayer_block_kernel.h"
#include "ImageProc/ImgProc/colour_adjust.h"
#include "ImageProc/ImgProc/colour_science.h"

namespace lumera {

namespace {

// Works on captured frames and RGB24 images in buffers the caller owns and keeps no state of its
// own; settings come in as arguments or through ViewerState. The size rules turn a format and a
// picture size into a byte count, and the driver code is then looked up from such a count. The
// JPEG helpers find the end of a stream, squeeze out line padding or split off side data, checking
// offsets found in the frame before using them. The colour steps visit pixels through forEachPixel
// or pass the image on to the imgproc library.
std::uint8_t clampByte(std::int64_t v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

std::uint32_t readBe24(const std::uint8_t* p)
{
    return (std::uint32_t{ p[0] } << 16) | (std::uint32_t{ p[1] } << 8) | p[2];
}

// Stores byte by byte, so the layout is the same on any host and p needs no alignment.
void writeLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Calls f(pixel) for every pixel of an RGB24 image with padded rows.
template <typename F> void forEachPixel(std::uint8_t* image, int width, int height, F&& f)
{
    if (!image || width <= 0 || height <= 0)
        return;
    // Rows are addressed through the stride, so padding is neither changed nor counted: at width 5
    // a row takes 16 bytes and f sees the first 15.
    const std::size_t stride = rgb24Stride(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, p += 3)
            f(p);
    }
}

} // namespace

// Format 1 has one byte per pixel and unlisted formats have two, so 640 x 480 gives 307200 or
// 614400. The listed formats give 0 because their length does not follow from the picture size.
std::int64_t ExpectedFrameLength(int format, int width, int height)
{
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    switch (format) {
    case 1:
        return pixels;
    case 6:
    case 7:
    case 8:
    case 16:
    case 103:
    case 120:
        return 0;
    default:
        return pixels * 2;
    }
}

// Differs from ExpectedFrameLength on purpose-relevant formats: 1 and 8 both count two bytes per
// pixel here. A 0 leads DriverResCodeForBytes to its fixed default.
std::int64_t RawSizeForResCode(int format, int width, int height)
{
    switch (format) {
    case 6:
    case 7:
    case 16:
    case 103:
    case 120:
        return 0;
    default:
        return static_cast<std::int64_t>(width) * height * 2;
    }
}

// Takes the first row whose limit is not below n, so the rows must stay in ascending order. 614400
// still selects the second row and 614401 the third; anything above the last limit gets the final
// code.
std::uint32_t DriverResCodeForBytes(std::int64_t n)
{
    struct Row {
        std::int64_t upTo;
        std::uint32_t code;
    };
    static constexpr Row rows[] = {
        { 202752, 0x01220160 },
        { 614400, 0x01E20280 },
        { 1572864, 0x03020400 },
        { 2621440, 0x04020500 },
        { 3840000, 0x04B20640 },
        { 6291456, 0x06020800 },
        { 7990272, 0x04CA0CC0 },
        { 9179648, 0x05240DA0 },
        { 12224000, 0x05EC0FC0 },
        { 18399232, 0x07D011F8 },
    };
    if (n == 0)
        return 0x04B20640;
    for (const Row& row : rows)
        if (n <= row.upTo)
            return row.code;
    return 0x09601388;
}

// Returns the offset just past the first FF D9 found from byte 2 on, so FF D8 FF D9 gives 4.
// Without a start marker the result is -1; when the scan runs out it is minus the position
// reached. The cap of 5000000 bytes keeps both within int.
int JpegStreamLength(const std::uint8_t* frame, std::size_t available, int width, int height)
{
    if (!frame || available < 2 || width <= 0 || height <= 0)
        return -1;
    std::int64_t limit = std::min<std::int64_t>(static_cast<std::int64_t>(width) * height * 3, 5000000);
    if (frame[0] != 0xFF || frame[1] != 0xD8)
        return -1;
    // The marker's second byte must lie inside the frame too.
    const std::int64_t scanEnd = std::min<std::int64_t>(limit, static_cast<std::int64_t>(available) - 1);
    for (std::int64_t i = 2;; ++i) {
        if (i >= scanEnd)
            return static_cast<int>(-i);
        if (frame[i] == 0xFF && frame[i + 1] == 0xD9)
            return static_cast<int>(i + 2);
    }
}

// The frame is read from its end: a flag byte at L - 6, a check byte at L - 5, and in the last
// three bytes the offset T of a table of 3-byte packet offsets. The packets named there go to the
// side area and the stretches between them are joined in the JPEG area.
int UnpackJpegWithSideData(const std::uint8_t* frame, std::size_t length, std::uint8_t* work,
    std::size_t workCapacity, int width, int height, std::uint32_t masterInitCode)
{
    if (!work || workCapacity < kSideJpegOffset)
        return -1;
    // Cleared before any check of the frame, so a rejected frame does not leave the code of an
    // earlier one behind; it is written again only on success.
    writeLe32(work + 28, 0);
    const std::int64_t frameBytes = static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0) * 3;
    const std::int64_t L = static_cast<std::int64_t>(length);
    if (!frame || L > frameBytes || L < 8)
        return -1;
    const std::uint8_t flags = frame[L - 6];
    if ((flags & 3) != 1 || (frame[L - 5] & 3) != 0)
        return -1;
    // The table must start right after an end marker and before the trailer. This ties T to the
    // stream, so a random number in the last bytes is unlikely to pass as an offset.
    const std::int64_t T = readBe24(frame + L - 3);
    if (T < 2 || T > L - 6 || frame[T - 2] != 0xFF || frame[T - 1] != 0xD9)
        return -1;
    const std::int64_t limit = frameBytes - 128;
    // Offsets beyond the table or the frame count as the end of the table.
    auto offsetAt = [&](int k) -> std::int64_t {
        const std::int64_t at = T + 3 * static_cast<std::int64_t>(k);
        if (at + 3 > L)
            return 0;
        return std::min<std::int64_t>(readBe24(frame + at), limit);
    };
    std::uint8_t* jpeg = work + kSideJpegOffset;
    const std::int64_t jpegRoom = static_cast<std::int64_t>(workCapacity - kSideJpegOffset);
    std::int64_t j = 0;
    // Cuts the range to the frame and treats an empty one as done. False means only that the JPEG
    // area is full, which ends the unpacking with -1.
    auto appendJpeg = [&](std::int64_t from, std::int64_t to) -> bool {
        from = std::max<std::int64_t>(from, 0);
        to = std::min(to, L);
        if (to <= from)
            return true;
        if (j + (to - from) > jpegRoom)
            return false;
        std::memcpy(jpeg + j, frame + from, static_cast<std::size_t>(to - from));
        j += to - from;
        return true;
    };

    std::int64_t q = offsetAt(0);
    if (!appendJpeg(0, q))
        return -1;
    std::int64_t side = 0;
    // At most 240 packets of 640 bytes make 153600, and 64 + 153600 is exactly kSideJpegOffset, so
    // side data cannot run into the JPEG area.
    const std::int64_t sideRoom = std::min<std::int64_t>(frameBytes, kSidePacketMax * kSidePacketBytes);
    std::int64_t lastN = 0;
    std::int64_t restFrom = 2;
    int packets = 0;
    while (packets < kSidePacketMax && q != 0) {
        if (q < 0 || q + 5 > L)
            break;
        // The packet length is big-endian and counts 2 bytes more than n: 02 82 is 642 and gives
        // 640, the most a packet may hold. The next line also keeps the copy inside the frame.
        std::int64_t n = 256 * frame[q + 3] + frame[q + 4] - 2;
        n = std::clamp<std::int64_t>(n, 0, kSidePacketBytes);
        n = std::min(n, L - (q + 4));
        // Once the side area is full the packet's bytes are dropped, yet it is still counted and
        // stepped over, so the JPEG data after it stays in place.
        const std::int64_t take = std::min(n, sideRoom - side);
        if (take > 0) {
            std::memcpy(work + kSideDataOffset + side, frame + q + 4, static_cast<std::size_t>(take));
            side += take;
        }
        lastN = n;
        ++packets;
        restFrom = q + n + 6;
        const std::int64_t next = offsetAt(packets);
        // A next offset of 0 ends the table; the stretch after the last packet is then left to the
        // copy behind the loop.
        if (next != 0 && next - restFrom > 0 && !appendJpeg(restFrom, next))
            return -1;
        q = next;
    }
    if (restFrom < L && !appendJpeg(restFrom, L))
        return -1;

    // The header is filled in last, when sizes and counts are final. It lies in the 64 bytes ahead
    // of the side data.
    writeLe32(work + 0, static_cast<std::uint32_t>(kSideDataOffset));
    writeLe32(work + 4, static_cast<std::uint32_t>(kSideJpegOffset));
    writeLe32(work + 8, static_cast<std::uint32_t>(lastN));
    writeLe32(work + 12, static_cast<std::uint32_t>(packets));
    writeLe32(work + 16, (flags & 0x0C) ? 1u : 0u);
    writeLe32(work + 28, masterInitCode);
    writeLe32(work + 32, static_cast<std::uint32_t>(j));
    writeLe32(work + 40, static_cast<std::uint32_t>(width));
    writeLe32(work + 44, static_cast<std::uint32_t>(height));
    return 1;
}

namespace {

// Moves line data to the front; `useful(line)` gives where the line's data starts and its count.
template <typename F>
void compactLines(std::uint8_t* frame, std::size_t available, int stride, int lines, int limit, F&& useful)
{
    if (!frame || stride <= 0 || lines <= 0)
        return;
    std::int64_t total = 0;
    for (int i = 0; i < lines; ++i) {
        const std::int64_t lineStart = static_cast<std::int64_t>(i) * stride;
        if (lineStart + stride > static_cast<std::int64_t>(available))
            return;
        auto [from, count] = useful(frame + lineStart);
        // The count comes from the line itself, so it is cut to what the line can hold: with a
        // stride of 8 and data from byte 2, a stated 9 becomes 6.
        count = std::clamp<std::int64_t>(count, 0, stride - from);
        // A line that would pass the limit is left out whole and ends the work; lines already
        // moved stay moved.
        if (total + count > limit)
            return;
        // Source and target may overlap, hence memmove. No line yields more than one stride, so
        // the write position never overtakes a line still to be read.
        std::memmove(frame + total, frame + lineStart + from, static_cast<std::size_t>(count));
        total += count;
    }
}

} // namespace

// Each line starts with a big-endian count, followed by its data. The stride check keeps both
// count bytes inside the line and the room after them from going negative.
void CompactJpegLinesLengthFirst(std::uint8_t* frame, std::size_t available, int stride, int lines, int limit)
{
    if (stride < 2)
        return;
    compactLines(frame, available, stride, lines, limit, [](const std::uint8_t* line) {
        return std::pair<std::int64_t, std::int64_t>(2, (line[0] << 8) | line[1]);
    });
}

void CompactJpegLinesLengthLast(std::uint8_t* frame, std::size_t available, int stride, int lines, int limit)
{
    if (stride < 2)
        return;
    compactLines(frame, available, stride, lines, limit, [stride](const std::uint8_t* line) {
        return std::pair<std::int64_t, std::int64_t>(0, (line[stride - 2] << 8) | line[stride - 1]);
    });
}

// Padding is removed in pairs of FF from the line's end, so an end marker FF D9 survives. A line
// ending in 12 FF FF FF loses two bytes and keeps one FF.
void CompactJpegLinesTrimPadding(std::uint8_t* frame, std::size_t available, int stride, int lines, int limit)
{
    compactLines(frame, available, stride, lines, limit, [stride](const std::uint8_t* line) {
        std::int64_t n = stride;
        while (n >= 2 && line[n - 2] == 0xFF && line[n - 1] == 0xFF)
            n -= 2;
        return std::pair<std::int64_t, std::int64_t>(0, n);
    });
}

void BayerSharpenStage(std::uint8_t* frame, std::uint8_t* out, int width, int height, const ViewerState& s)
{
    if (!frame || !out || width < 2 || height < 2)
        return;
    const std::size_t w = static_cast<std::size_t>(width);
    std::size_t k = 0;
    for (std::size_t y = 0; y + 1 < static_cast<std::size_t>(height); y += 2)
        for (std::size_t x = 0; x + 1 < w; x += 2) {
            // Each cell is stored as lower left, upper left, upper right, lower right. In a 4 x 2
            // frame the first cell takes bytes 4, 0, 1, 5. An odd last row or column has no full
            // cell and is not regrouped.
            out[k++] = frame[(y + 1) * w + x];
            out[k++] = frame[y * w + x];
            out[k++] = frame[y * w + x + 1];
            out[k++] = frame[(y + 1) * w + x + 1];
        }
    std::memcpy(frame, out, k);
    const int on = s.get(vs::kSharpenOn);
    const int gain = s.get(vs::kSharpenGain);
    const int coring = s.get(vs::kCoring);
    // Must come before the demosaic call, which takes no sharpening arguments. Gain is held to
    // 0..7 and coring to 0..8, and switching sharpening off sends a gain of 0.
    imgproc::BayerDemosaicSetSharpening(
        on == 0 || gain <= 0 ? 0 : std::min(gain, 7), coring <= 0 ? 0 : std::min(coring, 8));
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    imgproc::BayerDemosaicSharpen(
        width, height, frame, static_cast<int>(pixels), out, static_cast<int>(pixels * 3), 0);
}

void BuildToneLut(const ViewerState& s)
{
    int x[17];
    int y[17];
    for (int k = 0; k < 17; ++k) {
        x[k] = s.get(vs::kKnotInputs + k);
        y[k] = s.get(vs::kKnotOutputs + k);
    }
    int lut[256];
    imgproc::BuildKnotCurveLut(lut, x, y);
    for (int v = 0; v < 256; ++v)
        s.set(vs::kToneLut + v, lut[v]);
}

// lut must hold 256 entries. Each is narrowed to its low byte, not clamped, so 256 would act as 0;
// values have to be in 0..255 beforehand.
void ApplyToneLut(std::uint8_t* image, int width, int height, const std::int32_t* lut)
{
    if (!lut)
        return;
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(lut[i]);
    forEachPixel(image, width, height, [&](std::uint8_t* p) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    });
}

void AddChannelOffsets(std::uint8_t* image, int width, int height, int r, int g, int b)
{
    // The same per-channel saturating offsets as the library's packed form.
    imgproc::AddChannelOffsetsMmx(image, width, height, r, g, b);
}

namespace {

// Gain relative to "unchanged" in 1/256 units: 256 gives 0, and 0 or less gives -256, which pulls
// each value onto the pivot instead of inverting the contrast.
std::int64_t contrastGain(int factor)
{
    return std::max<std::int64_t>(static_cast<std::int64_t>(factor) - 256, -256);
}

} // namespace

// Adds the scaled distance from the pivot. With factor 384 and pivot 128 the gain is 128, so 200
// becomes 200 + 36 = 236 and 100 becomes 100 - 14 = 86.
void ContrastAroundPivot(std::uint8_t* image, int width, int height, int factor, int pivot)
{
    const std::int64_t k = contrastGain(factor);
    forEachPixel(image, width, height, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = clampByte(p[c] + (((p[c] - static_cast<std::int64_t>(pivot)) * k) >> 8));
    });
}

// The sum is taken in its own pass before the contrast changes the image. The mean is rounded
// down, and an empty or null image gives 0.
int ContrastAroundPivotMeasured(std::uint8_t* image, int width, int height, int factor, int pivot)
{
    std::int64_t sum = 0;
    forEachPixel(image, width, height, [&](std::uint8_t* p) { sum += p[1]; });
    ContrastAroundPivot(image, width, height, factor, pivot);
    const std::int64_t count = std::max<std::int64_t>(static_cast<std::int64_t>(width) * height, 1);
    return static_cast<int>(sum / count);
}

void ApplyColorMatrixFixed(std::uint8_t* image, const std::int32_t* m, int width, int height)
{
    // The library's packed form has the same arithmetic: 1/256 units, floor, clamp per channel.
    imgproc::ApplyColorMatrixMmx(image, m, width, height);
}

} // namespace lumera
