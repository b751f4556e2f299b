// The virtual camera's frame pipeline: raw preparation, conversion by pixel mode, effects.
#include "vispera/vcam_frame_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "ImageProc/ImgProc/bayer_demosaic.h"
#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "ImageProc/ImgProc/pixel_formats.h"
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"

namespace vispera {

// Turns one raw camera frame into a packed B G R picture, in a fixed order: pre plug-in, steps on
// the raw bytes, conversion by pixel mode, effects on the picture, post plug-in. The settings are
// record words loaded at the step that needs them, so a change by another process can take effect
// in the middle of a frame. Most converters write the rows already flipped, and ProcessVCamFrame
// swaps rows afterwards only where that was not done. Raw and RGB buffers are both changed in
// place, and the scratch vectors are members, so one pipeline object handles one frame at a time.
std::int32_t loadWord(const std::int32_t* record, int n)
{
    // atomic_ref needs a non-const object, hence the cast; the load itself writes nothing. Relaxed
    // order keeps a single word whole but promises nothing between words, so a group such as the
    // matrix can be read half old and half new.
    return std::atomic_ref(const_cast<std::int32_t&>(record[n])).load(std::memory_order_relaxed);
}

void storeWord(std::int32_t* record, int n, std::int32_t value)
{
    std::atomic_ref(record[n]).store(value, std::memory_order_relaxed);
}

namespace {

// Fixed reach on each side of the centre pixel: 195 + 1 + 195 makes a square of 391 pixels before
// it is clipped to the picture.
constexpr int kMagnifierHalfSize = 195;

std::uint8_t clamp8(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Arguments come as red, green, blue but are stored blue first, the byte order the whole picture
// uses.
void put(std::uint8_t* p, int r, int g, int b)
{
    p[0] = clamp8(b);
    p[1] = clamp8(g);
    p[2] = clamp8(r);
}

// Converters write raw row y to picture row y, or to row h - 1 - y when `flip` (the vertical flip
// done on the way, so the picture is not swapped over again afterwards).
std::uint8_t* outRow(std::uint8_t* rgb, int w, int h, int y, bool flip)
{
    // With h = 480 and flip set, raw row 0 lands in picture row 479 and raw row 479 in row 0. The
    // size_t cast comes before the multiplications, so large pictures do not overflow int.
    return rgb + std::size_t(flip ? h - 1 - y : y) * w * 3;
}

// A converter of the image library one row at a time (rows of `rawRow` bytes), so that the picture
// keeps packed rows in either row order.
template <class RowFn> void byRows(const std::uint8_t* raw, std::size_t rawRow, std::uint8_t* rgb, int w, int h,
                                   bool flip, RowFn row)
{
    for (int y = 0; y < h; ++y)
        row(raw + rawRow * y, outRow(rgb, w, h, y, flip));
}

// Variant C is the library's reference converter; A and B its 1/64 forms (A with the finer blue
// factor). The siting is per row: a last odd pixel is left as it was.
void convertYuv(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, int order, int variant, bool flip)
{
    using Converter = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);
    const Converter convert = variant == 0   ? imgproc::Yuv422ToRgb24C
                              : variant == 1 ? imgproc::Yuv422ToRgb24MmxFineBlue
                                             : imgproc::Yuv422ToRgb24Mmx;
    // Two pixels share their colour values in 4:2:2, so only whole pairs are converted: a width of
    // 641 converts 640, and a width of 1 converts nothing.
    const int even = w & ~1;
    if (even == 0)
        return;
    // The raw step uses the full width, not `even`: at width 641 a row still takes 1282 bytes
    // although 1280 are converted. Stepping by `even` would shift each later row.
    byRows(raw, std::size_t(w) * 2, rgb, w, h, flip,
           [&](const std::uint8_t* s, std::uint8_t* d) { convert(s, d, even, 1, order); });
}

// Without `bilinear` the mosaic is shown as grey, one byte per pixel, and `order` plays no part.
void convertBayer(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, int order, bool bilinear, bool flip)
{
    if (!bilinear) {
        byRows(raw, std::size_t(w), rgb, w, h, flip,
               [&](const std::uint8_t* s, std::uint8_t* d) { imgproc::GreyToRgb24Mmx(s, d, w, 1); });
        return;
    }
    // Interpolation needs the neighbouring rows, so the picture goes through in one call instead
    // of row by row. A flip is done by starting at the last picture row with a negative step,
    // which is why the row length is signed.
    const std::ptrdiff_t row = std::ptrdiff_t(w) * 3;
    // The order is split into its two bits: order 2 passes 1 and 0, order 1 passes 0 and 1.
    imgproc::BayerToRgb24BilinearRows(raw, outRow(rgb, w, h, 0, flip), flip ? -row : row, w, h, (order >> 1) & 1,
                                      order & 1);
}

// Two-byte pixels row by row through `pixel`(source bytes, destination pixel).
template <class Pixel> void convertTwoByte(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, bool flip, Pixel pixel)
{
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = raw + std::size_t(y) * w * 2;
        std::uint8_t* dst = outRow(rgb, w, h, y, flip);
        for (int x = 0; x < w; ++x)
            pixel(src + 2 * x, dst + 3 * x);
    }
}

void convertRgb565(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, bool flip)
{
    byRows(raw, std::size_t(w) * 2, rgb, w, h, flip,
           [&](const std::uint8_t* s, std::uint8_t* d) { imgproc::Rgb565ToRgb24(s, d, w, 1, 0); });
}

// Each two-byte pixel holds green and one other colour, red and blue taking turns; the missing
// colour is borrowed from the pixel to the left. For order 0 a first pair of bytes 50 200, 60 30
// gives R 200 G 50 B 30 and then R 200 G 60 B 30. A last odd pixel is left as it was.
void convertRgb422(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, int order, bool flip)
{
    const int g = order < 2 ? 0 : 1;  // the green byte of each pixel
    const int c = 1 - g;
    const bool evenIsRed = order == 0 || order == 2;
    const int pairs = w / 2;
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src = raw + std::size_t(row) * w * 2;
        std::uint8_t* dst = outRow(rgb, w, h, row, flip);
        for (int p = 0; p < pairs; ++p) {
            const std::uint8_t* even = src + 4 * p;
            const std::uint8_t* odd = even + 2;
            // The left neighbour of an even pixel is the odd pixel of the pair before. Pair 0 has
            // none and uses its own odd pixel, which keeps the read inside the row.
            const std::uint8_t* prevOdd = src + 4 * (p > 0 ? p - 1 : 0) + 2;
            const int evenOwn = even[c], evenOther = prevOdd[c];
            const int oddOwn = odd[c], oddOther = even[c];
            if (evenIsRed) {
                put(dst + 6 * p, evenOwn, even[g], evenOther);
                put(dst + 6 * p + 3, oddOther, odd[g], oddOwn);
            } else {
                put(dst + 6 * p, evenOther, even[g], evenOwn);
                put(dst + 6 * p + 3, oddOwn, odd[g], oddOther);
            }
        }
    }
}

// Low byte first unless the order is 0.
void convertRgb555(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, int order, bool flip)
{
    byRows(raw, std::size_t(w) * 2, rgb, w, h, flip,
           [&](const std::uint8_t* s, std::uint8_t* d) { imgproc::Rgb555ToRgb24(s, d, w, 1, order); });
}

// Each colour has four bits, moved to the upper half of its byte, so the brightest value is 240
// and not 255. For order 0 the bytes 0x0A 0x5C give R 160, G 80, B 192. The default case is order
// 3, since the caller lets only 0 to 3 through.
void convertRgb444(const std::uint8_t* raw, std::uint8_t* rgb, int w, int h, int order, bool flip)
{
    convertTwoByte(raw, rgb, w, h, flip, [order](const std::uint8_t* s, std::uint8_t* d) {
        const int b0 = s[0], b1 = s[1];
        int r, g, b;
        switch (order) {
        case 0: r = b0 & 15, g = b1 >> 4, b = b1 & 15; break;
        case 1: r = b1 & 15, g = b0 & 15, b = b0 >> 4; break;
        case 2: r = b1 >> 4, g = b1 & 15, b = b0 >> 4; break;
        default: r = b0 >> 4, g = b1 & 15, b = b1 >> 4; break;
        }
        put(d, r << 4, g << 4, b << 4);
    });
}

// The JPEG up to its first end marker; the RGB buffer is left as it was unless the whole picture
// decodes at the frame's size.
void convertJpeg(const std::uint8_t* raw, std::size_t available, std::uint8_t* rgb, std::size_t rgbCapacity, int w,
                 int h, std::vector<std::uint8_t>& decoded)
{
    // A JPEG starts with FF D8, and four bytes is the least that can hold a start and an end
    // marker.
    if (available < 4 || raw[0] != 0xFF || raw[1] != 0xD8)
        return;
    // The search for the end marker stops at the raw buffer's end or at the size of the
    // uncompressed picture, whichever comes first. Without a marker in that range the frame is
    // dropped.
    const std::size_t limit = std::min(available, std::size_t(w) * h * 3);
    std::size_t length = 0;
    for (std::size_t i = 2; i + 1 < limit; ++i)
        if (raw[i] == 0xFF && raw[i + 1] == 0xD9) {
            length = i + 2;
            break;
        }
    if (length == 0 || length > std::size_t(INT32_MAX))
        return;
    // The size in the JPEG is compared before decoding, because the decode buffer and the row copy
    // are both laid out for w x h.
    int jw = 0, jh = 0;
    if (!imgproc::GetJpegImageSize(nullptr, raw, jw, jh, int(length)) || jw != w || jh != h)
        return;
    decoded.resize(std::size_t(w) * h * 4 + 4 * std::size_t(h));
    if (!imgproc::DecodeJpegBufferIjl(decoded.data(), decoded.size(), raw, int(length)))
        return;
    // Decoded rows are padded to a multiple of four bytes while the picture is packed: at width
    // 642 a row holds 1926 bytes and the next begins after 1928. Hence the copy row by row.
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    const std::size_t row = std::size_t(w) * 3;
    if (row * h > rgbCapacity)
        return;
    for (int y = 0; y < h; ++y)
        std::memcpy(rgb + row * y, decoded.data() + stride * y, row);
}

}  // namespace

// Missing buffers, an empty size or too small an RGB buffer end the call before either plug-in
// runs. A mode without a converter leaves the RGB buffer as it was, and the effects then work on
// what it holds.
void VCamFramePipeline::ProcessVCamFrame(const VCamFrame& f)
{
    std::int32_t* rec = f.record;
    const int w = f.width, h = f.height;
    if (!rec || !f.raw || !f.rgb || w <= 0 || h <= 0)
        return;
    const std::size_t pixels = std::size_t(w) * h;
    const std::size_t rgbBytes = pixels * 3;
    if (rgbBytes > f.rgbCapacity)
        return;
    std::uint8_t* raw = f.raw;
    std::uint8_t* rgb = f.rgb;
    // Read anew at each use, since the pre plug-in or another process may have changed the word. A
    // negative length counts as 0, and one beyond the raw buffer is cut to its capacity.
    const auto dataLength = [&] {
        return std::min<std::size_t>(std::size_t(std::max(loadWord(rec, word::kDataLength), 0)), f.rawCapacity);
    };

    // Runs before the words below are loaded, so settings it changes in the record apply to this
    // same frame.
    if (pre_)
        pre_(rec, raw);

    // Finds the bits that are the same in all data bytes: if each byte is even, bit 0 is counted 0
    // times and bit 0 of the mask is set. With no data both tests hold for all eight bits and the
    // mask is 255. Clearing the request makes this run once per request.
    if (loadWord(rec, word::kBitUsageRequest) != 0) {
        const std::size_t n = dataLength();
        std::size_t counts[8] = {};
        for (std::size_t i = 0; i < n; ++i)
            for (int b = 0; b < 8; ++b)
                counts[b] += (raw[i] >> b) & 1;
        int mask = 0;
        for (int b = 0; b < 8; ++b)
            if (counts[b] == 0 || counts[b] == n)
                mask |= 1 << b;
        storeWord(rec, word::kBitUsage, mask);
        storeWord(rec, word::kBitUsageRequest, 0);
    }
    // Drops every fifth byte and closes the gaps in place: of 10 bytes, those at 4 and 9 go and 8
    // remain. `out` never passes `i`, so no byte is overwritten before it is read. The length word
    // is not changed.
    if (loadWord(rec, word::kStrip10Bit) != 0) {
        const std::size_t n = dataLength();
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (i % 5 != 4)
                raw[out++] = raw[i];
    }
    if (loadWord(rec, word::kBitReverse) != 0) {
        const std::size_t n = dataLength();
        // Reverses the bits by swapping halves, then pairs, then single bits: 0x12 becomes 0x21,
        // 0x84 and finally 0x48.
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t v = raw[i];
            v = std::uint8_t((v & 0xF0) >> 4 | (v & 0x0F) << 4);
            v = std::uint8_t((v & 0xCC) >> 2 | (v & 0x33) << 2);
            v = std::uint8_t((v & 0xAA) >> 1 | (v & 0x55) << 1);
            raw[i] = v;
        }
    }

    const int mode = loadWord(rec, word::kPixelFormat);
    const int order = loadWord(rec, word::kOrder) & 3;
    // The converters read whole pictures, so the size needed is compared with the buffer's
    // capacity, not with the length of the data received.
    const std::size_t twoBytes = pixels * 2;
    // The effects up to the flip treat every pixel alike, so the converters may flip as they go.
    const bool flip = loadWord(rec, word::kNoFlip) != 1;
    // Set only by converters that flip on the way. Modes 6 and 102 leave it false and get their
    // flip from the row swap further down.
    bool flipped = false;
    switch (mode) {
    case 0:
        if (twoBytes <= f.rawCapacity) {
            const int v = loadWord(rec, word::kYuvVariant);
            convertYuv(raw, rgb, w, h, order, v == 1 ? 1 : v == 2 ? 2 : 0, flip);
            flipped = flip;
        }
        break;
    case 1:
        if (pixels <= f.rawCapacity) {
            convertBayer(raw, rgb, w, h, order, loadWord(rec, word::kBilinear) == 1, flip);
            flipped = flip;
        }
        break;
    case 2:
        if (twoBytes <= f.rawCapacity) {
            convertRgb565(raw, rgb, w, h, flip);
            flipped = flip;
        }
        break;
    case 3:
        if (twoBytes <= f.rawCapacity) {
            convertRgb422(raw, rgb, w, h, order, flip);
            flipped = flip;
        }
        break;
    case 4:
        if (twoBytes <= f.rawCapacity) {
            // The order goes in unmasked: masking would turn 4 into 0 and so choose the other byte
            // order.
            convertRgb555(raw, rgb, w, h, loadWord(rec, word::kOrder), flip);
            flipped = flip;
        }
        break;
    case 5: {
        const int order5 = loadWord(rec, word::kOrder);
        // Here an order outside 0 to 3 means no conversion, whereas the masked orders above wrap
        // round, 5 becoming 1.
        if (twoBytes <= f.rawCapacity && order5 >= 0 && order5 <= 3) {
            convertRgb444(raw, rgb, w, h, order5, flip);
            flipped = flip;
        }
        break;
    }
    case 6:
        // Gets the buffer's capacity instead of the data length, because the end marker decides
        // where the JPEG stops.
        convertJpeg(raw, f.rawCapacity, rgb, f.rgbCapacity, w, h, jpeg_);
        break;
    case 102:
        // The raw bytes are already the picture. A short frame replaces only the beginning and
        // leaves the rest of the RGB buffer as it was.
        std::memcpy(rgb, raw, std::min(dataLength(), rgbBytes));
        break;
    default:
        break;
    }

    // Factors are in 1/128, so 128 keeps a colour: a red factor of 256 alone turns red 100 into
    // 25600 >> 7 = 200, and red 200 into 400, cut to 255. Sums are 64 bits wide because the words
    // may hold any 32-bit value.
    if (loadWord(rec, word::kColourMatrix) == 1) {
        std::int64_t m[9];
        for (int i = 0; i < 9; ++i)
            m[i] = loadWord(rec, word::kMatrix0 + i);
        auto apply = [](std::int64_t v) { return std::uint8_t(std::clamp<std::int64_t>(v >> 7, 0, 255)); };
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = rgb + 3 * i;
            const std::int64_t b = p[0], g = p[1], r = p[2];
            p[2] = apply(m[0] * r + m[1] * g + m[2] * b);
            p[1] = apply(m[3] * r + m[4] * g + m[5] * b);
            p[0] = apply(m[6] * r + m[7] * g + m[8] * b);
        }
    }
    // The table is copied once, so all pixels of the frame go through the same values. One table
    // serves all three colours, and only the low byte of each word counts.
    if (loadWord(rec, word::kToneTable) == 1) {
        std::uint8_t table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = std::uint8_t(loadWord(rec, word::kTone0 + v) & 0xFF);
        for (std::size_t i = 0; i < rgbBytes; ++i)
            rgb[i] = table[rgb[i]];
    }
    // Raises each colour's mean towards the brightest one: means of 100, 50 and 40 give gains of
    // 1, 2 and 2.5, the last cut to 2. The floor of 0.0001 avoids a division by zero for a colour
    // whose mean is 0.
    if (loadWord(rec, word::kWhiteBalance) == 1) {
        std::uint64_t sum[3] = {};
        for (std::size_t i = 0; i < rgbBytes; ++i)
            sum[i % 3] += rgb[i];
        double gain[3];
        double mean[3];
        for (int c = 0; c < 3; ++c)
            mean[c] = double(sum[c] / pixels);
        const double top = std::max({mean[0], mean[1], mean[2]});
        for (int c = 0; c < 3; ++c)
            gain[c] = std::clamp(top / std::max(mean[c], 0.0001), 0.5, 2.0);
        for (std::size_t i = 0; i < rgbBytes; ++i)
            rgb[i] = std::uint8_t(std::min(int(gain[i % 3] * rgb[i]), 255));
    }

    const std::size_t row = std::size_t(w) * 3;
    if (flip && !flipped) {
        rows_.resize(row);
        // Swaps outer rows inwards; with an odd height the middle row stays where it is.
        for (int y = 0; y < h / 2; ++y) {
            std::uint8_t* a = rgb + row * y;
            std::uint8_t* b = rgb + row * (h - 1 - y);
            std::memcpy(rows_.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, rows_.data(), row);
        }
    }
    if (loadWord(rec, word::kMirror) == 1) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* r = rgb + row * y;
            // Swaps whole three-byte pixels so that the colours keep their order. At width 5,
            // pixels 0 and 4, then 1 and 3 change places, and 2 stays.
            for (int x = 0; x < w / 2; ++x)
                std::swap_ranges(r + 3 * x, r + 3 * x + 3, r + 3 * (w - 1 - x));
        }
    }
    // Sorts pixels by even or odd column and row into four quarter pictures: at 640 x 480 the
    // pixel at (5, 2) moves to (322, 1). It comes after flip and mirror, so even and odd are
    // counted in the turned picture. Starting from a full copy keeps a last odd row or column.
    if (loadWord(rec, word::kQuadrants) != 0) {
        scratch_.assign(rgb, rgb + rgbBytes);
        const int hw = w / 2, hh = h / 2;
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx)
                for (int r = 0; r < hh; ++r)
                    for (int c = 0; c < hw; ++c)
                        std::memcpy(scratch_.data() + (std::size_t(qy * hh + r) * w + qx * hw + c) * 3,
                                    rgb + (std::size_t(2 * r + qy) * w + 2 * c + qx) * 3, 3);
        std::memcpy(rgb, scratch_.data(), rgbBytes);
    }
    if (loadWord(rec, word::kOneChannel) != 0) {
        const int channel = loadWord(rec, word::kChannel);
        if (channel >= 1 && channel <= 3)
            for (std::size_t i = 0; i < pixels; ++i) {
                std::uint8_t* p = rgb + 3 * i;
                // Channel 1 is red at byte 2, 2 is green at byte 1, 3 is blue at byte 0. Other
                // numbers leave the picture alone.
                const std::uint8_t v = p[3 - channel];
                p[0] = p[1] = p[2] = v;
            }
    }
    // Shows the lowest bit of green as black or white. After the one-channel step green holds the
    // chosen channel, so it is that channel's bit which is seen.
    if (loadWord(rec, word::kBitPlane) != 0)
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = rgb + 3 * i;
            const std::uint8_t v = (p[1] & 1) ? 255 : 0;
            p[0] = p[1] = p[2] = v;
        }
    if (loadWord(rec, word::kCentreWhite) != 0)
        std::memset(rgb + (std::size_t(h / 2) * w + w / 2) * 3, 255, 3);

    switch (loadWord(rec, word::kDepthEffect)) {
    case 1:
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = rgb + 3 * i;
            // Grey weighted 6 green, 3 red, 1 blue: R 200, G 100, B 50 gives 1250 / 10 = 125.
            const std::uint8_t v = std::uint8_t((6 * p[1] + 3 * p[2] + p[0]) / 10);
            p[0] = p[1] = p[2] = v;
        }
        break;
    case 2:
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = rgb + 3 * i;
            p[0] &= 0xF8;
            p[1] &= 0xFC;
            p[2] &= 0xF8;
        }
        break;
    case 4:
    case 5:
    case 7: {
        const int depth = loadWord(rec, word::kDepthEffect);
        // The masks keep the upper 5, 4 or 6 bits of each byte for effects 4, 5 and 7.
        const std::uint8_t mask = depth == 4 ? 0xF8 : depth == 5 ? 0xF0 : 0xFC;
        for (std::size_t i = 0; i < rgbBytes; ++i)
            rgb[i] &= mask;
        break;
    }
    default:
        break;
    }

    // Enlarges by two to the power of the shift. With shift 3 and x = 300 the reach is 24, so
    // sources start at 276; the window's middle column, v = 195, reads 276 + 24 = 300, the centre
    // again.
    if (loadWord(rec, word::kMagnifier) != 0) {
        const int x = std::clamp(loadWord(rec, word::kMagnifierX), 0, w - 1);
        const int y = std::clamp(loadWord(rec, word::kMagnifierY), 0, h - 1);
        const int shift = std::clamp(loadWord(rec, word::kMagnifierShift), 0, 15);
        const int top = std::max(y - kMagnifierHalfSize, 0), bottom = std::min(y + kMagnifierHalfSize, h - 1);
        const int left = std::max(x - kMagnifierHalfSize, 0), right = std::min(x + kMagnifierHalfSize, w - 1);
        // Sources and targets overlap, so the window is read from a copy. Only the window is
        // copied and the rest of the scratch is stale, which is why sources are clamped to it.
        scratch_.resize(rgbBytes);
        for (int r = top; r <= bottom; ++r)
            std::memcpy(scratch_.data() + (std::size_t(r) * w + left) * 3, rgb + (std::size_t(r) * w + left) * 3,
                        std::size_t(right - left + 1) * 3);
        const int reach = kMagnifierHalfSize >> shift;
        const int x0 = std::clamp(x - reach, 0, w - 1), y0 = std::clamp(y - reach, 0, h - 1);
        for (int u = 0; u <= bottom - top; ++u) {
            // Sources stay inside the copied rectangle.
            const int sy = std::clamp(y0 + (u >> shift), top, bottom);
            for (int v = 0; v <= right - left; ++v) {
                const int sx = std::clamp(x0 + (v >> shift), left, right);
                std::memcpy(rgb + (std::size_t(top + u) * w + left + v) * 3,
                            scratch_.data() + (std::size_t(sy) * w + sx) * 3, 3);
            }
        }
    }

    // Last of all, so the plug-in gets the picture with all effects done, and nothing here changes
    // its result.
    if (post_)
        post_(rec, rgb);
}

}  // namespace vispera
